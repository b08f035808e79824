#include <array>

#include "native/src/tool/registry.h"
#include "native/src/tool/tool.h"
#include "native/src/tools/not_available.h"

namespace kova {

namespace registry_detail {

// Serves a registry entry whose tool is not built yet: the entry's own
// identity and texts, every default operation, the fixed parse error of the
// device-only tools, the entry's margin rule, and the shared view that says
// the tool is not available yet.
class EntryTool final : public Tool {
 public:
  explicit EntryTool(const ToolEntry* e) : e_(e) {}
  std::string_view id() const override { return e_->id; }
  std::string_view group() const override { return e_->group; }
  std::string_view title(bool arabic) const override {
    return arabic ? e_->title_ar : e_->title_en;
  }
  std::string_view description(bool arabic) const override {
    return arabic ? e_->description_ar : e_->description_en;
  }
  bool takes_symbol() const override { return e_->takes_symbol; }
  bool edge_to_edge(const ReadParams& params) const override {
    if (e_->has(kToolEdgeToEdge)) return true;
    if (e_->has(kToolEdgeBySrc)) {
      const std::string_view src = params.param("src");
      return src.empty() || src == "stream";
    }
    return false;
  }
  std::vector<ReadRequest> reads(const ReadParams&) const override { return {}; }
  ParsedAnswer parse_answer(const ReadRequest& request,
                            const boost::json::value& body) const override {
    if (e_->has(kToolMakesNoRequest)) return std::string(kMakesNoRequest);
    return Tool::parse_answer(request, body);
  }
  ToolElement view(const ViewCtx& ctx) const override {
    return not_available_view(ctx, title(ctx.arabic));
  }

 private:
  const ToolEntry* e_;
};

template <size_t... I>
std::array<EntryTool, sizeof...(I)> make_entry_tools(std::index_sequence<I...>) {
  return {EntryTool(&tool_entries()[I])...};
}

const std::array<EntryTool, kToolCount>& entry_tools() {
  static const auto tools = make_entry_tools(std::make_index_sequence<kToolCount>{});
  return tools;
}

std::array<ToolRef, kToolCount> make_refs() {
  std::array<ToolRef, kToolCount> refs{};
  const auto& tools = entry_tools();
  for (size_t i = 0; i < kToolCount; ++i) refs[i] = ToolRef{&tools[i]};
  return refs;
}

const std::array<ToolRef, kToolCount>& refs() {
  static const auto r = make_refs();
  return r;
}

}  // namespace registry_detail

const std::span<const ToolRef> TOOLS = registry_detail::refs();  // NOLINT

std::optional<ToolRef> tool_by_id(std::string_view id) {
  static constexpr std::pair<std::string_view, std::string_view> kOldIds[] = {
      {"news", "news-feed"},         {"gamma", "gamma-levels"},         {"drift", "net-drift"},
      {"climate", "market-climate"}, {"calendar", "economic-calendar"},
  };
  for (const auto& [old_id, current] : kOldIds)
    if (id == old_id) {
      id = current;
      break;
    }
  for (const ToolRef& t : registry_detail::refs())
    if (t.id() == id) return t;
  return std::nullopt;
}

}  // namespace kova
