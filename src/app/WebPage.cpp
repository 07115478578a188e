#include "app/WebPage.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "app/App.h"

namespace app {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode(const std::string& item) {
  std::string out;
  for (size_t i = 0; i < item.size(); ++i) {
    const char c = item[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < item.size() && hexDigit(item[i + 1]) >= 0 && hexDigit(item[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(item[i + 1]) * 16 + hexDigit(item[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

bool names(const std::vector<std::string>& args, const std::string& flag) {
  for (const std::string& a : args)
    if (a == flag || a.rfind(flag + "=", 0) == 0) return true;
  return false;
}

}  // namespace

std::vector<std::string> argumentsFromQuery(const std::string& query) {
  std::vector<std::string> out;
  size_t start = !query.empty() && query[0] == '?' ? 1 : 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    if (end > start) out.push_back(decode(query.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> pageArguments() {
  const char* query = emscripten_run_script_string("window.location.search");
  std::vector<std::string> args = argumentsFromQuery(query ? query : "");
  if (!names(args, "--assets")) args.push_back("--assets=/assets");
  if (!names(args, "--data-dir")) args.push_back("--data-dir=/data");
  // The window starts as large as the page (the canvas fills it).
  if (!names(args, "--screen"))
    args.push_back("--screen=" + std::to_string(EM_ASM_INT({ return Math.max(1, window.innerWidth | 0); })) + "x" +
                   std::to_string(EM_ASM_INT({ return Math.max(1, window.innerHeight | 0); })));
  return args;
}

namespace {
int gExitStatus = -1;  // -1 while the run goes on (or before it starts)
}  // namespace

void setPageExitStatus(int status) { gExitStatus = status; }

}  // namespace app

// The page's quiver.status(): the run's exit status once it has ended, else -1.
extern "C" EMSCRIPTEN_KEEPALIVE int quiver_status() { return app::gExitStatus; }

// The page's quiver.dump(): the state dump as --dump-state writes it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quiver_dump() {
  static std::string text;
  text = app::currentStateDump();
  return text.c_str();
}

// The page's quiver.locate(path): where a UI object is drawn.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quiver_locate(const char* path) {
  static std::string text;
  text = app::locateOnPage(path ? path : "");
  return text.c_str();
}
