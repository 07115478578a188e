#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/platform/Platform.h"
#include "game/tools/Cmh.h"

using namespace engine;
using game::Cmh;

namespace {

class Recorder : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    folder = (std::filesystem::temp_directory_path() / ("quiver-shots-" + std::to_string(::getpid())) / "a" / "b")
                 .string();
    SceneObject* o = engine().createObject("Recorder");
    recorder = o->addComponent<Cmh>();
    recorder->folder = folder;
  }
  void TearDown() override {
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path().parent_path());
  }
  std::vector<std::string> captured() const {
    std::vector<std::string> out;
    for (const auto& c : Platform::current().captures()) out.push_back(c.path);
    return out;
  }
  std::string shot(uint64_t frame) const { return Cmh::fileName(folder, frame); }

  std::string folder;
  Cmh* recorder = nullptr;
};

TEST(CmhNames, FrameCountsHaveAtLeastFourDigits) {
  EXPECT_EQ(Cmh::fileName("ScreenshotFolder", 7), "ScreenshotFolder/0007 shot.png");
  EXPECT_EQ(Cmh::fileName("ScreenshotFolder", 12345), "ScreenshotFolder/12345 shot.png");
}

TEST_F(Recorder, CapturesAtOnceThenEveryTwoSecondsOfGameTime) {
  step();
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << "made with its parents at start";
  step(6);
  recorder->sC();  // between frames 6 and 7: named after the coming frame
  EXPECT_EQ(captured(), (std::vector<std::string>{shot(7)}));
  step(121);
  ASSERT_EQ(captured().size(), 2u);
  // 2 s at 60 frames a second, give or take the rounding of the summed frame times.
  EXPECT_TRUE(captured()[1] == shot(7 + 119) || captured()[1] == shot(7 + 120)) << captured()[1];

  engine().setTimeScale(0);
  step(300);
  EXPECT_EQ(captured().size(), 2u) << "a paused game takes no periodic pictures";
  engine().setTimeScale(1);
  recorder->stop();
  step(300);
  EXPECT_EQ(captured().size(), 2u);
}

}  // namespace
