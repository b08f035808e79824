#pragma once
// The base of every registered tool: identity and texts come from the tool's
// registry entry, so a tool's folder never repeats them.
#include "native/src/tool/registry.h"
#include "native/src/tool/tool.h"

namespace kova {

class EntryTool : public Tool {
 public:
  explicit EntryTool(const ToolEntry& entry) : entry_(&entry) {}
  std::string_view id() const override { return entry_->id; }
  std::string_view group() const override { return entry_->group; }
  std::string_view title(Lang lang) const override {
    return pick(lang, entry_->title_en, entry_->title_ar);
  }
  std::string_view description(Lang lang) const override {
    return pick(lang, entry_->description_en, entry_->description_ar);
  }
  bool takes_symbol() const override { return entry_->takes_symbol; }

 protected:
  const ToolEntry& entry() const { return *entry_; }

 private:
  const ToolEntry* entry_;
};

// How the registry builds a tool from its entry.
using ToolMaker = std::unique_ptr<Tool> (*)(const ToolEntry& entry);

}  // namespace kova
