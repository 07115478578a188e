/*
 * Keeps templates by name in two maps: ready_, emptied when the asset generation changes, and
 * checking_, whose entries last from beginCheck to endCheck. Lookups and changes run follow()
 * first, so find() returns no kept template from older assets.
 */
#include "engine/data/TemplateCache.h"

#include "engine/data/Assets.h"
#include "engine/data/Loader.h"

namespace engine {

TemplateCache& TemplateCache::instance() {
  static TemplateCache cache;
  return cache;
}

void TemplateCache::follow() {
  if (!valid_ || generation_ != Assets::generation()) {
    // checking_ stays, so a trial build under way still finds its own template.
    ready_.clear();
    generation_ = Assets::generation();
    valid_ = true;
  }
}

std::shared_ptr<const TemplateData> TemplateCache::find(const std::string& name) {
  follow();
  if (auto it = ready_.find(name); it != ready_.end()) return it->second;
  if (auto it = checking_.find(name); it != checking_.end()) return it->second;
  return nullptr;
}

void TemplateCache::add(const std::string& name, std::shared_ptr<const TemplateData> data) {
  follow();
  ready_[name] = std::move(data);
}

void TemplateCache::beginCheck(const std::string& name, std::shared_ptr<const TemplateData> data) {
  follow();
  checking_[name] = std::move(data);
}

void TemplateCache::endCheck(const std::string& name) {
  follow();
  checking_.erase(name);
}

}  // namespace engine
