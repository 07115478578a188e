#include "engine/platform/ads/RewardedVideoService.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

namespace {
Handle<RewardedVideoService> gRewardedServing;
}

const char* videoResultName(VideoResult result) {
  switch (result) {
    case VideoResult::Failed: return "failed";
    case VideoResult::Skipped: return "skipped";
    case VideoResult::Finished: return "finished";
  }
  // Reached only by a value outside the enum.
  return "failed";
}

RewardedVideoService* RewardedVideoService::current() { return servingIn(gRewardedServing); }

RewardedVideoService& RewardedVideoService::instance() { return serveOrMake(gRewardedServing); }

void RewardedVideoService::describe(TypeBuilder<RewardedVideoService>& t) {
  using S = RewardedVideoService;
  // Computed here and not through IsDefaultVideoReady, which would add a record and change the
  // last answer.
  t.property<bool>("ready", [](const S& s) { return s.load_.loaded() && !s.showing(); }, nullptr);
  t.property<bool>("loading", [](const S& s) { return s.load_.loading(); }, nullptr);
  t.property<std::string>("showing", [](const S& s) { return s.placement_; }, nullptr);
  t.property<int>("resultsOwed", [](const S& s) { return s.resultsOwed(); }, nullptr);
  t.property<int>("loadsStarted", [](const S& s) { return s.loadsStarted(); }, nullptr);
  t.op("ShowDefaultVideo", &S::ShowDefaultVideo);
  t.op("CloseAd", &S::CloseAd);
  t.op("SkipAd", &S::SkipAd);
}

void RewardedVideoService::awake() { claimSlot(gRewardedServing, this); }

void RewardedVideoService::start() {
  if (!duplicate_) loadAhead(load_);
}

void RewardedVideoService::ShowRewardedVideo(const std::string& placement, ResultHandler onResult,
                                             Component* owner) {
  if (owner && onResult) {
    // The owner is looked up when the result arrives, not now. removed() also covers a component
    // taken off an object that still lives.
    onResult = [h = Handle<Component>(owner), f = std::move(onResult), placement](VideoResult r) {
      if (Component* c = h.get(); c && !c->object().isDestroyed() && !c->removed()) return f(r);
      Log::info("ads: the " + placement + " result has no one to take it; its owner is gone");
    };
  }
  if (duplicate_) {
    // This copy is going away; the serving one takes the request.
    if (auto* s = current()) return s->ShowRewardedVideo(placement, std::move(onResult));
  }
  // A request always owes a result, even one asked without a handler.
  if (!onResult) onResult = [](VideoResult) {};
  show(placement, std::move(onResult));
}

void RewardedVideoService::ShowDefaultVideo() {
  if (duplicate_) {
    if (auto* s = current()) return s->ShowDefaultVideo();
  }
  show(kDefaultPlacement, nullptr);
}

void RewardedVideoService::show(const std::string& placement, ResultHandler onResult) {
  const char* op = onResult ? "ShowRewardedVideo" : "ShowDefaultVideo";
  if (placement.empty()) {
    Log::warning(std::string("ads: ") + op + " needs a placement name");
    record(op, placement, "failed: no placement");
    return owe(placement, std::move(onResult), VideoResult::Failed);
  }
  if (duplicate_ || showing()) {
    record(op, placement, "failed: a card is up");
    return owe(placement, std::move(onResult), VideoResult::Failed);
  }
  if (!load_.loaded()) {
    record(op, placement, load_.loading() ? "failed: still loading" : "failed: nothing loaded");
    owe(placement, std::move(onResult), VideoResult::Failed);
    return loadAhead(load_);
  }
  load_ = AdLoad{};
  placement_ = placement;
  handler_ = std::move(onResult);
  showCard(AdCard::Kind::Video, static_cast<bool>(handler_));
  record(op, placement, "shown");
}

bool RewardedVideoService::IsDefaultVideoReady() {
  if (duplicate_) {
    auto* s = current();
    return s && s->IsDefaultVideoReady();
  }
  bool ready = load_.loaded() && !showing();
  // Callers poll every frame: only a changed answer is worth a record.
  if (lastReadyAnswer_ != static_cast<int>(ready)) {
    // The starting value -1 equals neither 0 nor 1, so the first answer is recorded whichever it
    // is.
    lastReadyAnswer_ = ready;
    record("IsDefaultVideoReady", kDefaultPlacement, ready ? "true" : "false");
  }
  return ready;
}

void RewardedVideoService::owe(const std::string& placement, ResultHandler handler, VideoResult result) {
  owed_.push_back({placement, std::move(handler), result, engine().earliestFrame()});
}

void RewardedVideoService::deliver(Owed& owed) {
  // Recorded before the handler runs, so the result comes ahead of whatever the handler causes to
  // be recorded.
  record("Result", owed.placement, videoResultName(owed.result));
  if (owed.handler) owed.handler(owed.result);
}

void RewardedVideoService::update() {
  if (duplicate_) return;
  tickCard();
  finishLoad(load_, "");

  // Handlers may ask for more videos; those wait for a later frame.
  uint64_t frame = engine().time().frameCount;
  // Due entries leave owed_ before any handler runs: a handler that asks for a video can push onto
  // owed_, which would invalidate iterators held by a loop over it. Requests due together keep
  // their order.
  std::vector<Owed> due;
  for (auto it = owed_.begin(); it != owed_.end();) {
    if (it->readyFrame <= frame) {
      due.push_back(std::move(*it));
      it = owed_.erase(it);
    } else {
      ++it;
    }
  }
  for (Owed& o : due) deliver(o);
}

void RewardedVideoService::cardEnded(AdCard::Ending ending) {
  // Close shows only once the video has played to its end.
  VideoResult result = ending == AdCard::Ending::Skipped ? VideoResult::Skipped : VideoResult::Finished;
  std::string placement = std::move(placement_);
  placement_.clear();
  record(ending == AdCard::Ending::Skipped ? "Skip" : "Close", placement,
         ending == AdCard::Ending::Skipped ? "skipped" : "closed");
  // While the card was up, resultsOwed counted this result through showing(); from here it counts
  // as an entry, so one video still owes one result.
  owe(placement, std::move(handler_), result);
  // A moved-from function has unspecified content, so it is set to null explicitly.
  handler_ = nullptr;
  loadAhead(load_);
}

void RewardedVideoService::onDestroy() {
  // No frame will tick this service again, and at shutdown the handlers'
  // owners may be gone: results still owed are recorded as dropped, not called.
  if (showing()) owed_.push_back({placement_, nullptr, VideoResult::Failed, 0});
  for (const Owed& o : owed_) record("Result", o.placement, "dropped: service destroyed");
  if (!owed_.empty()) {
    // At the run's orderly end a video still up (the player left during it)
    // is no fault; while the run goes on, dropped results are.
    const std::string text = "ads: RewardedVideoService on " + object().path() + " destroyed with " +
                             std::to_string(owed_.size()) + " result(s) owed; they are dropped";
    if (Platform::current().runEnding()) Log::info(text);
    else Log::warning(text);
  }
  owed_.clear();
  placement_.clear();
  handler_ = nullptr;
  AdService::onDestroy();
  if (gRewardedServing.get() == this) gRewardedServing.reset();
}

}  // namespace engine
