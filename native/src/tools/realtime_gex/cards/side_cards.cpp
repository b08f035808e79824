#include "native/src/tools/realtime_gex/cards/side_cards.h"

#include <cmath>

#include <fmt/format.h>

#include "core/family/price_basis.h"
#include "core/levels/levels_answer.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/realtime_gex/cards/chart_controls.h"
#include "toolkit/widget/space.h"

namespace kova::tools::realtime_gex {

namespace {

ui::Text<PaneMsg> side_text(std::string_view text, float size, ui::Color colour) {
  return bidi_text<PaneMsg>(text).size(size).color(colour);
}

std::string price_or_dash(std::optional<double> x) { return x ? format_price_adaptive(*x) : "\xE2\x80\x93"; }

}  // namespace

ToolElement gex_side_card(std::string_view title, std::string_view caption, ToolElement body) {
  ui::Row<PaneMsg> header;
  header.push(side_text(title, 11, shell_colors::kSoft).wrapping(ui::Wrapping::None))
      .push(ui::Space<PaneMsg>::with_width(ui::Length::fill()))
      .push(side_text(caption, 11, shell_colors::kMuted).wrapping(ui::Wrapping::None));
  header.width(ui::Length::fill());
  ui::Column<PaneMsg> col;
  col.push(std::move(header)).push(std::move(body));
  col.spacing(6).width(ui::Length::fill());
  return ui::Container<PaneMsg>(std::move(col)).padding(8).width(ui::Length::fill()).style(card_container_style);
}

std::string gex_joined_labels(const std::vector<std::string>& labels) {
  std::string out;
  for (const std::string& l : labels) {
    if (!out.empty()) out += " · ";
    out += l;
  }
  return out;
}

std::string level_chip_label(const charts::LevelBucket& bucket) {
  const std::string joined = gex_joined_labels(bucket.labels);
  return bucket.note ? *bucket.note + "·" + joined : joined;
}

ToolElement gex_levels_card(const SideCardInputs& in) {
  const bool ar = in.lang == Lang::ar;
  ui::Column<PaneMsg> body;
  body.spacing(3).width(ui::Length::fill());
  const auto bucket_row = [&](const charts::LevelBucket& b, bool far) {
    ui::Row<PaneMsg> row;
    row.push(side_text(b.dashed ? "┄┄" : "━━", 12, b.color).width(ui::Length::fixed(34)).wrapping(ui::Wrapping::None))
        .push(side_text(level_chip_label(b), 12, shell_colors::kLight).width(ui::Length::fill()))
        .push(side_text(format_price_adaptive(b.price) + (far ? " ↕" : ""), 12, b.color)
                  .wrapping(ui::Wrapping::None));
    row.width(ui::Length::fill()).align(ui::Alignment::Center);
    body.push(std::move(row));
  };
  for (const charts::LevelBucket& b : in.buckets.near) bucket_row(b, false);
  for (const charts::LevelBucket& b : in.buckets.far) bucket_row(b, true);
  if (!in.buckets.far.empty())
    body.push(side_text(ar ? "↕ أبعد من 3 % عن السعر: علامة على حافة الرسم"
                           : "↕ more than 3 % from the price: an edge chip on the chart",
                        10, shell_colors::kMuted));
  if (in.level_set) {
    const LevelGroup& set = *in.level_set;
    if (set.call_oi_max || set.put_oi_max)
      body.push(gex_label_value_row(ar ? "أكبر فائدة ش / ب" : "Most OI C / P",
                                    price_or_dash(set.call_oi_max) + " / " + price_or_dash(set.put_oi_max),
                                    shell_colors::kMuted));
    const bool gamma_walls = in.walls_rule && *in.walls_rule == "gamma";
    std::string_view legend;
    if (gamma_walls) {
      legend = ar ? "الجدران: أكبر جاما شراء عند السعر أو فوقه · أكبر جاما بيع عند السعر أو تحته · الانقلاب = جاما صفر "
                    "(ZG) · GF = ضربة أكبر جاما"
                  : "Walls: largest call gamma at or above the price · largest put gamma at or below · Flip = zero "
                    "gamma (ZG) · GF = strike of largest gamma";
    } else {
      legend = ar ? "الجدران: أكبر فائدة مفتوحة (شراء / بيع)، على أي جانب من السعر · الانقلاب = جاما صفر (ZG) · GF = "
                    "ضربة أكبر جاما"
                  : "Walls: most open interest (calls / puts), either side of the price · Flip = zero gamma (ZG) · "
                    "GF = strike of largest gamma";
    }
    body.push(side_text(legend, 10, shell_colors::kMuted));
  } else if (in.level_message) {
    body.push(side_text(*in.level_message, 11, shell_colors::kMuted));
  }
  return gex_side_card(ar ? "المستويات" : "LEVELS", in.level_set ? in.source_name : "", std::move(body));
}

ToolElement gex_regime_card(const SideCardInputs& in) {
  const bool ar = in.lang == Lang::ar;
  ui::Column<PaneMsg> body;
  body.spacing(4).width(ui::Length::fill());
  if (in.regime) {
    const std::string_view badge = *in.regime == "negative" ? "\xE2\x88\x92γ NEGATIVE GAMMA" : "+γ POSITIVE GAMMA";
    body.push(ui::Container<PaneMsg>(side_text(badge, 12, in.regime_colour).wrapping(ui::Wrapping::None))
                  .padding(ui::Padding{2, 6}));
    body.push(gex_label_value_row(ar ? "صافي جاما /1%" : "Net GEX /1%", in.net_gex_text, in.regime_colour));
  } else {
    body.push(side_text(ar ? "الحالة غير متاحة." : "Regime unavailable.", 11, shell_colors::kMuted));
  }
  if (in.iv) {
    const RegimeFigures& f = *in.iv;
    body.push(gex_label_value_row(ar ? "ترتيب IV" : "IV rank", value_or_dash(f.iv_rank, 0), shell_colors::kLight));
    body.push(gex_label_value_row(
        "ATM IV", fmt::format("{}%   RV {}", value_or_dash(f.iv, 2), value_or_dash(f.rv_intraday, 1)),
        shell_colors::kLight));
    body.push(gex_label_value_row(ar ? "المحقق" : "Realized",
                                  fmt::format("HV10 {}  HV20 {}  HV30 {}", value_or_dash(f.hv10, 1),
                                              value_or_dash(f.hv20, 1), value_or_dash(f.hv30, 1)),
                                  shell_colors::kLight));
  }
  return gex_side_card(ar ? "الحالة" : "REGIME", in.symbol, std::move(body));
}

ToolElement gex_side_column(SideCardInputs in) {
  ui::Column<PaneMsg> col;
  col.push(gex_levels_card(in)).push(gex_regime_card(in));
  if (pane_view::param_text(in.params, "bigflow") != "off" && in.big_flow)
    if (std::optional<ToolElement> card = in.big_flow()) col.push(std::move(*card));
  if (pane_view::param_text(in.params, "drift") != "off" && in.net_drift)
    if (std::optional<ToolElement> card = in.net_drift()) col.push(std::move(*card));
  if (in.followed_traders) col.push(std::move(*in.followed_traders));
  col.spacing(8).width(ui::Length::fill());
  return col;
}

}  // namespace kova::tools::realtime_gex
