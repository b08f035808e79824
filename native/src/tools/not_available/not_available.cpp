#include "native/src/tools/not_available/not_available.h"

#include "native/src/shell/text_widgets.h"
#include "native/src/tools/not_available/entry_rules.h"

namespace kova::tools::not_available {

namespace {

class NotAvailableTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  bool edge_to_edge(const ReadParams& params) const override {
    if (entry().has(kToolEdgeToEdge)) return true;
    if (entry().has(kToolEdgeBySrc)) {
      const std::string_view src = params.param("src");
      return src.empty() || src == "stream";
    }
    return false;
  }
  std::vector<ReadRequest> reads(const ReadParams&) const override { return {}; }
  ParsedAnswer parse_answer(const ReadRequest& request,
                            const boost::json::value& body) const override {
    if (entry().has(kToolMakesNoRequest)) return std::string(kMakesNoRequest);
    return Tool::parse_answer(request, body);
  }
  ToolElement view(const ViewCtx& ctx) const override {
    return not_available::view(ctx, title(ctx.lang));
  }
  uint64_t replan_ms() const override { return entry_replan_ms(id()); }
  bool follows_chain() const override { return entry_follows_chain(id()); }
  ParamPairs chain_params(const ChainChoice& choice) const override {
    return entry_chain_params(id(), choice);
  }
  bool follows_alerts() const override { return entry_follows_alerts(id()); }
  bool shows_alerts() const override { return entry_shows_alerts(id()); }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) {
  return std::make_unique<NotAvailableTool>(entry);
}

ToolElement view(const ViewCtx& ctx, std::string_view title) {
  ui::Column<PaneMsg> col;
  col.spacing(6).align(ui::Alignment::Center);
  col.push(text_auto_direction<PaneMsg>(title).size(14).color(shell_colors::kLight));
  col.push(bidi_text<PaneMsg>(is_arabic(ctx.lang) ? kNotAvailableAr : kNotAvailableEn)
               .size(13)
               .color(shell_colors::kMuted));
  return ui::Container<PaneMsg>(std::move(col))
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .center();
}

}  // namespace kova::tools::not_available
