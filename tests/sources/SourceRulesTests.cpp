// Library traps the installed releases let through and later ones refuse:
// names from nlohmann-json's internal `detail` namespace (its classes change
// shape between releases), and glm's experimental `gtx/` headers included
// without GLM_ENABLE_EXPERIMENTAL defined first (glm 1.0 stops the build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Finding {
  size_t line;  // from 1
  std::string what;
};

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The traps in one file's text, by line.
std::vector<Finding> findTraps(const std::string& text) {
  // "detail" as a namespace inside a name that starts with "nlohmann" (the
  // versioned inline namespace and the macros included) or ends in "json"
  // (the library's types and their aliases), or as a folder of its headers.
  // Written so that this text does not match itself.
  static const std::regex jsonInternal(R"((\bnlohmann\w*|\w*json)\s*::\s*(\w+\s*::\s*)*detail\b|nlohmann[/]detail/)",
                                       std::regex::icase);
  static const std::regex gtxInclude(R"(^\s*#\s*include\s*[<"]glm/gtx/)");
  static const std::regex experimental(R"(^\s*#\s*define\s+GLM_ENABLE_EXPERIMENTAL\b)");
  std::vector<Finding> out;
  bool defined = false;
  std::istringstream in(text);
  std::string line;
  for (size_t n = 1; std::getline(in, line); ++n) {
    if (lowered(line).find("detail") != std::string::npos && std::regex_search(line, jsonInternal))
      out.push_back({n, "a name from nlohmann-json's internal detail namespace"});
    if (line.find("GLM_ENABLE_EXPERIMENTAL") != std::string::npos && std::regex_search(line, experimental))
      defined = true;
    if (line.find("glm/gtx/") != std::string::npos && std::regex_search(line, gtxInclude) && !defined)
      out.push_back({n, "a glm gtx/ header without GLM_ENABLE_EXPERIMENTAL defined before it"});
  }
  return out;
}

std::vector<size_t> linesOf(const std::vector<Finding>& findings) {
  std::vector<size_t> lines;
  for (const Finding& f : findings) lines.push_back(f.line);
  return lines;
}

TEST(SourceRules, NoJsonLibraryInternalsAndNoExperimentalGlmWithoutItsDefine) {
  // The rules first, on samples. "%" keeps a sample from matching here, in
  // this file's own text; it is taken out before the sample is checked.
  struct Sample {
    const char* text;
    std::vector<size_t> lines;  // where traps are found
  };
  const Sample samples[] = {
      {"bool parse_error(std::size_t, const std::string&, const nlohmann::%detail::exception& e) override;", {1}},
      {"nlohmann::%detail::json_sax_dom_parser<Json> dom_;", {1}},
      {"using Json = nlohmann::json;\nJson::%detail::value_t kind;", {2}},
      {"namespace nd = nlohmann::json_abi_v3_11_2:: %detail;", {1}},
      {"NLOHMANN_JSON_NAMESPACE::%detail::input_format_t f;", {1}},
      {"#include <nlohmann/%detail/input/lexer.hpp>", {1}},
      {"bool parse_error(std::size_t, const std::string&, const Json::exception& e) override;", {}},
      {"return engine::detail::summary(j) + detail::typeError(\"a number\", j);", {}},
      {"#include <glm/gtx/quaternion.hpp>", {1}},
      {"  #  include \"glm/gtx/norm.hpp\"", {1}},
      {"#include <glm/gtx/norm.hpp>\n#define GLM_ENABLE_EXPERIMENTAL\n#include <glm/gtx/quaternion.hpp>", {1}},
      {"#ifndef GLM_ENABLE_EXPERIMENTAL\n#define GLM_ENABLE_EXPERIMENTAL\n#endif\n#include <glm/gtx/quaternion.hpp>",
       {}},
      {"#include <glm/gtc/quaternion.hpp>\n// glm/gtx/quaternion.hpp has rotation()", {}},
  };
  for (const Sample& s : samples) {
    std::string text = s.text;
    std::erase(text, '%');
    SCOPED_TRACE(text);
    EXPECT_EQ(linesOf(findTraps(text)), s.lines);
  }

  // Then every source file of the tree.
  const fs::path root = QUIVER_SOURCE_ROOT;
  const std::vector<std::string> kinds = {".h", ".hpp", ".cpp", ".cc", ".inl"};
  size_t files = 0;
  std::string found;
  for (const char* folder : {"src", "tests", "bench", "fuzz"}) {
    ASSERT_TRUE(fs::is_directory(root / folder)) << (root / folder);
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (std::find(kinds.begin(), kinds.end(), ext) == kinds.end()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      ++files;
      for (const Finding& f : findTraps(text.str()))
        found += fs::relative(entry.path(), root).string() + ":" + std::to_string(f.line) + ": " + f.what + "\n";
    }
  }
  EXPECT_GT(files, 100u) << "the tree was not found where the build says it is";
  EXPECT_EQ(found, "");
}

}  // namespace
