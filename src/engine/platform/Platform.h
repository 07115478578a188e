#pragma once
// The operating system as the game sees it: web addresses, quitting, screen
// captures, folders, and the record of ad requests. Everything asked for is
// recorded (the state dump shows it; the most recent 10,000 of each kind are
// kept, with the number dropped); what really happens depends on the
// backend the app chose: a window run opens web addresses, headless and
// offscreen runs only record them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/RecentRecords.h"
#include "engine/core/System.h"

namespace engine {

struct CaptureRequest {
  uint64_t frame = 0;  // the frame after whose drawing it is written
  std::string path;
};

struct UrlRequest {
  uint64_t frame = 0;
  std::string url;
  bool opened = false;  // handed to the system browser
};

struct AdRecord {
  uint64_t frame = 0;
  std::string service;    // "LocationInterstitial", "PreloadingInterstitial", "RewardedVideo"
  std::string operation;  // "Show", "Prepare", "Load", ...
  std::string where;      // location or placement ("" when none)
  std::string outcome;    // "shown", "not loaded", "finished", ...
};

class Platform : public System {
 public:
  using Json = nlohmann::json;

  // The current engine's platform; a process-wide one when the engine has none.
  static Platform& current();

  // Whether openURL really starts the system browser (a window run) or only
  // records (the default: headless, offscreen, tests).
  void setOpensUrls(bool open) { opensUrls_ = open; }
  bool opensUrls() const { return opensUrls_; }
  // Records the address and, when enabled, opens it through SDL (never a
  // shell). Only http and https addresses are opened; anything else is
  // recorded and refused with a warning.
  // A web address that cannot be opened (no browser) is reported to the
  // notice handler, for the player to see.
  void openURL(const std::string& url);
  // Opens a web address for openURL (SDL's by default; tests stand in a browser).
  void setUrlOpener(std::function<bool(const std::string& url, std::string& error)> opener) {
    opener_ = std::move(opener);
  }
  // Whoever shows the player a notice the platform reports (the program
  // shows it over everything for a while); without one it is only logged.
  void setNoticeHandler(std::function<void(const std::string& text)> handler) { noticeHandler_ = std::move(handler); }
  const RecentRecords<UrlRequest>& urls() const { return urls_; }

  // Asks the run to end after the current frame (the app saves the store and
  // writes its dumps).
  void quit();
  // A quit was asked by the game, or SIGINT / SIGTERM arrived.
  bool quitRequested() const;
  bool quitAsked() const { return quitFrame_ >= 0; }
  // Forgets the quit asked for (a web page, which cannot end, has gone back to
  // its menu instead): the next quit() is asked and recorded again.
  void clearQuit() { quitFrame_ = -1; }
  // Turns SIGINT and SIGTERM into a quit request that quitRequested() sees. A
  // second signal of the same kind ends the process at once, for a hung loop.
  static void installTerminationHandlers();
  static bool terminationRequested();
  static void clearTerminationRequest();  // tests
  // The run is ending in order (the app says so once its frame loop is
  // done): what is destroyed from now on goes as planned, not by a fault.
  void setRunEnding() { runEnding_ = true; }
  bool runEnding() const { return runEnding_; }

  // A screen capture of this frame to a PNG file at `path`, written after the
  // frame is drawn. One file per path per frame: a later request for the same
  // path in the same frame replaces the earlier one.
  void requestCapture(const std::string& path);
  // The requests waiting to be written (taken by the renderer after drawing).
  std::vector<CaptureRequest> takeCapturesForFrame();
  // Whether a capture waits for this frame's drawing.
  bool capturesWaiting() const { return !pending_.empty(); }
  // Every request ever made, as recorded (last-wins applied per frame and path).
  const RecentRecords<CaptureRequest>& captures() const { return captures_; }

  // Creates a folder with its parents; true if it exists as a folder
  // afterwards. Never throws: a folder that cannot be made or examined (a
  // loop of links, no permission, a name too long, a file in the way) gives
  // false and a warning, or, with `why`, no warning and the reason there.
  bool createFolders(const std::string& path, std::string* why = nullptr);

  // The folder the saved state lives in, where the game may write files of its
  // own (set by the program; "" when it has none).
  void setDataFolder(std::string folder) { dataFolder_ = std::move(folder); }
  const std::string& dataFolder() const { return dataFolder_; }

  // Stamped with the current frame.
  void recordAd(const std::string& service, const std::string& operation, const std::string& where,
                const std::string& outcome);
  const RecentRecords<AdRecord>& ads() const { return ads_; }

  // The state dump's "platform" object:
  // {"urls": [{"frame", "url", "opened"}], "quit": bool, "quitFrame": n|null,
  //  "captures": [{"frame", "path"}], "ads": [{"frame", "service", "operation", "where", "outcome"}],
  //  "urlsDropped", "capturesDropped", "adsDropped": the older records no longer kept}
  Json toJson() const;

 private:
  bool opensUrls_ = false;
  bool runEnding_ = false;
  std::function<bool(const std::string&, std::string&)> opener_;
  std::function<void(const std::string&)> noticeHandler_;
  std::string dataFolder_;
  int64_t quitFrame_ = -1;
  RecentRecords<UrlRequest> urls_;
  RecentRecords<CaptureRequest> captures_;
  std::vector<CaptureRequest> pending_;  // this frame's, taken every frame
  RecentRecords<AdRecord> ads_;
};

}  // namespace engine
