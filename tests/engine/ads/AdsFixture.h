#pragma once
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"

namespace testing_support {

// Runs a function once, from its frame tick, as game code would.
class RunOnce : public engine::Component {
  QUIVER_COMPONENT(RunOnce)
 public:
  std::function<void()> fn;
  static void describe(engine::TypeBuilder<RunOnce>&) {}
  void update() override {
    if (!fn) return;
    auto f = std::move(fn);
    fn = nullptr;
    f();
  }
};

// Ad services with short, round timings on a 0.1 s frame: loads take 0.5 s, an
// interstitial's close shows after 0.3 s, a video runs 1 s and may be skipped
// after 0.4 s.
class AdsFixture : public EngineFixture {
 protected:
  AdsFixture() {
    setFrameTime(0.1f);
    engine::Settings::set("ads.fill", 1);
    engine::Settings::set("ads.loadSeconds", 0.5);
    engine::Settings::set("ads.interstitialCloseSeconds", 0.3);
    engine::Settings::set("ads.videoSeconds", 1.0);
    engine::Settings::set("ads.skipAfterSeconds", 0.4);
    caller_ = engine().createObject("Caller")->addComponent<RunOnce>();
  }

  // Runs `fn` during the next frame's ticks and returns that frame's number.
  // The caller object is made first, so it ticks before any service.
  uint64_t inFrame(std::function<void()> fn) {
    caller_->fn = std::move(fn);
    uint64_t frame = engine().time().frameCount;
    step();
    return frame;
  }

  template <class T>
  T* addService(const std::string& name = T::kTypeName) {
    return engine().createObject(name)->template addComponent<T>();
  }

  // "operation where outcome" of every record of one service, in order.
  std::vector<std::string> records(const std::string& service) const {
    std::vector<std::string> out;
    for (const auto& r : engine::Platform::current().ads())
      if (r.service == service) out.push_back(r.operation + " " + r.where + " " + r.outcome);
    return out;
  }
  bool recorded(const std::string& service, const std::string& entry) const {
    for (const auto& r : records(service))
      if (r == entry) return true;
    return false;
  }
  // The frame of the first record of that entry (-1 when none).
  long frameOf(const std::string& service, const std::string& entry) const {
    for (const auto& r : engine::Platform::current().ads())
      if (r.service == service && r.operation + " " + r.where + " " + r.outcome == entry)
        return static_cast<long>(r.frame);
    return -1;
  }

  RunOnce* caller_ = nullptr;
};

}  // namespace testing_support
