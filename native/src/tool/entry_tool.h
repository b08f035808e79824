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
  std::string_view title(bool arabic) const override {
    return arabic ? entry_->title_ar : entry_->title_en;
  }
  std::string_view description(bool arabic) const override {
    return arabic ? entry_->description_ar : entry_->description_en;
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
