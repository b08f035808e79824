#include <cmath>

#include "core/levels/level_format.h"
#include "core/text/symbol_text.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tool/response_cache.h"
#include "native/src/tools/market_climate/market_climate.h"
#include "toolkit/controls/scrollable.h"

namespace kova::tools::market_climate {

std::string signed_pct_text(double pct) {
  return std::string(pct >= 0 || std::isnan(pct) ? "+" : "-") + format_fixed(std::fabs(pct), 2) + "%";
}

ui::Color regime_color(std::string_view label) {
  if (label == "calm") return shell_colors::kTeal;
  if (label == "stressed" || label == "panic") return shell_colors::kRed;
  return shell_colors::kAmber;
}

namespace market_climate_view_detail {

using Text = ui::Text<PaneMsg>;

Text cell(std::string_view text, float size, ui::Color color, float width = 0) {
  Text t = bidi_text<PaneMsg>(text).size(size).color(color);
  if (width > 0) t.width(ui::Length::fixed(width));
  return t;
}

ToolElement content(const news::ClimateModel& m, bool ar) {
  ui::Column<PaneMsg> col;
  col.spacing(5).width(ui::Length::fill());
  col.push(ui::Row<PaneMsg>()
               .spacing(10)
               .align(ui::Alignment::Center)
               .push(cell(to_upper_text(m.label), 16, regime_color(m.label)))
               .push(cell(m.shape, 12, shell_colors::kMuted)));
  for (const std::string& reason : m.reasons) col.push(cell(reason, 12, shell_colors::kMuted));
  for (const news::IndexTapeEntry& e : m.tape) {
    ui::Row<PaneMsg> row;
    row.spacing(8)
        .push(cell(e.name, 13, shell_colors::kLight, 64))
        .push(cell(format_fixed(e.level, 2), 13, shell_colors::kLight, 90))
        .push(cell(signed_pct_text(e.change_pct), 13,
                   e.change_pct >= 0 ? shell_colors::kTeal : shell_colors::kRed));
    if (e.prev_close) {
      row.push(cell(std::string(ar ? "مقابل" : "vs") + " " + format_fixed(*e.prev_close, 2) + " " +
                        e.prev_close_date,
                    11, shell_colors::kMuted));
    }
    col.push(std::move(row));
  }
  col.push(ui::Row<PaneMsg>()
               .spacing(8)
               .push(cell("", 11, shell_colors::kMuted, 64))
               .push(cell(ar ? "الإغلاق" : "Close", 11, shell_colors::kMuted, 90))
               .push(cell(ar ? "اليوم" : "Day", 11, shell_colors::kMuted, 70))
               .push(cell(ar ? "مئين السنة" : "Year pct", 11, shell_colors::kMuted)));
  for (const news::VolIndexRow& r : m.vol_indices) {
    // Falling volatility is the good direction.
    col.push(ui::Row<PaneMsg>()
                 .spacing(8)
                 .push(cell(r.name, 12, shell_colors::kSoft, 64))
                 .push(cell(format_fixed(r.close, 2), 12, shell_colors::kLight, 90))
                 .push(cell(signed_pct_text(r.change_1d_pct), 12,
                            r.change_1d_pct <= 0 ? shell_colors::kTeal : shell_colors::kRed, 70))
                 .push(cell(format_fixed(r.pct_252, 0), 12, shell_colors::kMuted)));
  }
  return ui::Scrollable<PaneMsg>(std::move(col)).width(ui::Length::fill()).height(ui::Length::fill());
}

}  // namespace market_climate_view_detail

ToolElement view(const ViewCtx& ctx) {
  const ModelLookup<news::ClimateModel> answer = typed_answer<news::ClimateModel>(ctx, kClimatePath);
  if (!answer.ready()) {
    return muted_note_or_loading<PaneMsg>(
        answer.failed() ? std::optional<std::string_view>(answer.error) : std::nullopt, is_arabic(ctx.lang));
  }
  return market_climate_view_detail::content(*answer.model, is_arabic(ctx.lang));
}

}  // namespace kova::tools::market_climate
