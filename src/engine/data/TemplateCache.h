#pragma once
// The templates read so far, by name, for the loader (engine/data/Loader.h).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine {

class TemplateData;

// Templates that were read and passed their trial build, kept until the
// assets change (Assets::clearCache, Assets::setRoot: a new generation), and
// those whose trial build is under way.
class TemplateCache {
 public:
  static TemplateCache& instance();

  // The template named `name`: a kept one, else one under check (a template
  // whose fields name its own template, such as an enemy that spawns more of
  // itself, gets the data still under check), else null.
  std::shared_ptr<const TemplateData> find(const std::string& name);
  // Keeps a template that passed its check.
  void add(const std::string& name, std::shared_ptr<const TemplateData> data);
  // Around a template's trial build.
  void beginCheck(const std::string& name, std::shared_ptr<const TemplateData> data);
  void endCheck(const std::string& name);

 private:
  // Forgets the kept templates once the assets changed.
  void follow();

  uint64_t generation_ = 0;
  bool valid_ = false;
  std::map<std::string, std::shared_ptr<const TemplateData>> ready_;
  std::map<std::string, std::shared_ptr<const TemplateData>> checking_;
};

}  // namespace engine
