#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/platform/ads/AdService.h"

namespace engine {

enum class VideoResult { Failed, Skipped, Finished };
// "failed", "skipped", "finished"
const char* videoResultName(VideoResult result);

// Rewarded videos. Every ShowRewardedVideo request gets exactly one result:
// failed (nothing loaded, fill 0, or another card up),
// skipped (the skip control was pressed) or finished (the video played to its
// end and was closed). Results are delivered in this service's frame tick, in
// the frame after the one in which the outcome was decided, never inside the
// request. A service destroyed with results owed (the run ends, or its object
// is destroyed) records them as dropped and calls no handler.
class RewardedVideoService : public AdService {
  QUIVER_COMPONENT(RewardedVideoService)
 public:
  using ResultHandler = std::function<void(VideoResult)>;
  // The placement a default-video show is recorded under.
  static constexpr const char* kDefaultPlacement = "defaultVideo";

  // The serving instance, or null when there is none.
  static RewardedVideoService* current();
  // The serving instance, made on a new top-level object kept across scene
  // loads when there is none.
  static RewardedVideoService& instance();

  // With `owner`, the handler is called only if that component still exists
  // when the result comes (a scene may be reloaded while a video is up).
  void ShowRewardedVideo(const std::string& placement, ResultHandler onResult, Component* owner = nullptr);
  // A video is loaded and no card is up.
  bool IsDefaultVideoReady();
  // Shows the default video with no result handler (its outcome is recorded).
  void ShowDefaultVideo();

  // The placement whose video is up ("" when none).
  const std::string& showingPlacement() const { return placement_; }
  int resultsOwed() const { return static_cast<int>(owed_.size()) + (showing() ? 1 : 0); }

  const char* serviceName() const override { return "RewardedVideo"; }
  static void describe(TypeBuilder<RewardedVideoService>& t);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  struct Owed {
    std::string placement;
    ResultHandler handler;
    VideoResult result = VideoResult::Failed;
    uint64_t readyFrame = 0;
  };
  void show(const std::string& placement, ResultHandler onResult);
  void owe(const std::string& placement, ResultHandler handler, VideoResult result);
  void deliver(Owed& owed);
  void cardEnded(AdCard::Ending ending) override;

  AdLoad load_;
  std::string placement_;
  ResultHandler handler_;
  std::vector<Owed> owed_;
  int lastReadyAnswer_ = -1;  // the last readiness answer recorded (-1: none yet)
};

}  // namespace engine
