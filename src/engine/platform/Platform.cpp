/*
 * Carries out or records what the game asks of the operating system. Address, capture and ad
 * requests are stamped with the engine's current frame and kept in records that toJson turns into
 * the state dump. Quitting has two sources, a frame number held by the object and a process-wide
 * flag set by signals, and quitRequested joins them. Captures also go to a pending list, which
 * takeCapturesForFrame has to empty each frame.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// A signal handler may interrupt any instruction, so it does no more than set this flag; volatile
// sig_atomic_t is a type the language lets it write.
volatile std::sig_atomic_t g_terminate = 0;

extern "C" void onTerminationSignal(int) { g_terminate = 1; }

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// An address the browser may be handed: http(s), no spaces or control
// characters (which a desktop helper could read as a second argument).
bool openableUrl(const std::string& url) {
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!startsWith(lower, "https://") && !startsWith(lower, "http://")) return false;
  // Bytes above 0x7f pass, so an address with UTF-8 letters in it is accepted.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

void eraseAt(std::vector<CaptureRequest>& list, size_t i) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(i)); }
void eraseAt(RecentRecords<CaptureRequest>& list, size_t i) { list.eraseAt(i); }

// Requests come in frame order, so only the last ones can be of this frame.
template <typename List>
void upsert(List& list, const CaptureRequest& r) {
  // Walking backwards keeps the lower indices valid after an erase. With a and b recorded in this
  // frame, a second request for a leaves b, a.
  for (size_t i = list.size(); i-- > 0 && list[i].frame == r.frame;)
    if (list[i].path == r.path) eraseAt(list, i);
  list.push_back(r);
}
// Whether the program SDL opens web addresses with is on the PATH (Linux).
bool browserOpenerFound() {
#ifdef __linux__
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    // A missing colon gives npos, which min cuts to the length. For "/a:/b" the ends are 2 and 5,
    // and start then becomes 6, past the length of 5, which stops the loop.
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    std::error_code ec;
    if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "xdg-open", ec)) return true;
    start = end + 1;
  }
  return false;
#else
  return true;
#endif
}

}  // namespace

Platform& Platform::current() {
  if (Engine::exists())
    if (auto* p = Engine::current().system<Platform>()) return *p;
  static Platform fallback;
  return fallback;
}

void Platform::openURL(const std::string& url) {
  UrlRequest r{Engine::currentFrame(), url, false};
  if (!openableUrl(url)) {
    Log::warning("platform: not opening \"" + url + "\": only http and https addresses are opened");
  } else if (opensUrls_) {
    std::string error;
    // An opener that was set replaces SDL, so the search for xdg-open is skipped as well.
    if (opener_) {
      r.opened = opener_(url, error);
    } else if (!browserOpenerFound()) {
      // SDL hands the address to xdg-open and reports success whether or not it exists.
      error = "no xdg-open to start a web browser with";
    } else {
      r.opened = SDL_OpenURL(url.c_str()) == 0;
      if (!r.opened) error = SDL_GetError();
    }
    if (!r.opened) {
      Log::warning("platform: could not open " + url + ": " + error);
      if (noticeHandler_) noticeHandler_("The web page could not be opened: no browser found.");
    }
  }
  // Reached on every path, so refused, failed and merely recorded addresses are kept too, with
  // opened left false.
  urls_.push_back(std::move(r));
}

void Platform::quit() {
  // The first request fixes the frame; later ones change nothing until clearQuit sets it negative
  // again.
  if (quitFrame_ < 0) quitFrame_ = static_cast<int64_t>(Engine::currentFrame());
}

bool Platform::quitRequested() const { return quitAsked() || terminationRequested(); }

void Platform::installTerminationHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // the next one of a kind takes the default action
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool Platform::terminationRequested() { return g_terminate != 0; }
void Platform::clearTerminationRequest() { g_terminate = 0; }

void Platform::requestCapture(const std::string& path) {
  if (path.empty()) {
    Log::warning("platform: a screen capture needs a file path");
    return;
  }
  const CaptureRequest r{Engine::currentFrame(), path};
  // The record keeps the request for the dump, while the pending copy lives until it is taken.
  // Both drop an earlier request for the same path in the same frame.
  upsert(captures_, r);
  upsert(pending_, r);
}

std::vector<CaptureRequest> Platform::takeCapturesForFrame() {
  std::vector<CaptureRequest> out;
  out.swap(pending_);
  return out;
}

bool Platform::createFolders(const std::string& path, std::string* why) {
  std::string error;
  if (path.empty()) {
    error = "cannot create a folder with an empty path";
  } else {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    std::error_code look;
    // Whether the folder exists now decides the result, not ec, so a folder that was already there
    // counts as success.
    if (std::filesystem::is_directory(path, look)) return true;
    // When creating reported no error, the reason comes from the look at the path; with neither,
    // the message ends after the path.
    if (!ec) ec = look;
    error = "cannot create the folder " + path + (ec ? ": " + ec.message() : std::string());
  }
  if (why) *why = error;
  else Log::warning("platform: " + error);
  return false;
}

void Platform::recordAd(const std::string& service, const std::string& operation, const std::string& where,
                        const std::string& outcome) {
  ads_.push_back({Engine::currentFrame(), service, operation, where, outcome});
}

Platform::Json Platform::toJson() const {
  Json urls = Json::array();
  for (auto& u : urls_) urls.push_back({{"frame", u.frame}, {"url", u.url}, {"opened", u.opened}});
  Json caps = Json::array();
  for (auto& c : captures_) caps.push_back({{"frame", c.frame}, {"path", c.path}});
  Json ads = Json::array();
  for (auto& a : ads_)
    ads.push_back({{"frame", a.frame},
                   {"service", a.service},
                   {"operation", a.operation},
                   {"where", a.where},
                   {"outcome", a.outcome}});
  return {{"urls", urls},
          {"quit", quitAsked()},
          {"quitFrame", quitAsked() ? Json(quitFrame_) : Json(nullptr)},
          {"captures", caps},
          {"ads", ads},
          {"urlsDropped", urls_.dropped()},
          {"capturesDropped", captures_.dropped()},
          {"adsDropped", ads_.dropped()}};
}

}  // namespace engine
