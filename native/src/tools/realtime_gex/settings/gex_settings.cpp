#include "native/src/tools/realtime_gex/settings/gex_settings.h"

#include <array>

#include "native/src/charts/level_road.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/realtime_gex/model/gex_settings.h"
#include "toolkit/controls/button.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/row.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kChipLine = ui::Color::rgb8(42, 46, 57);

std::string_view stored_or(const PaneParams& params, std::string_view key, std::string_view fallback) {
  const std::string_view v = pane_view::param_text(params, key);
  return v.empty() ? fallback : v;
}

PaneMsg set_param(std::string_view key, std::string_view value) {
  return PaneMsg{PaneMsg::SetParam{std::string(key), std::string(value)}};
}

std::string_view pick(Lang lang, std::string_view en, std::string_view ar) {
  return lang == Lang::ar && !ar.empty() ? ar : en;
}

constexpr std::array<std::string_view, 7> kLevelCodes = {"GF", "ZG", "CW", "PW", "VGF", "VMAX", "VMIN"};
constexpr std::array<std::string_view, 6> kLaneNames = {"gex", "dex", "vex", "cex", "oi", "vol"};

std::vector<std::string> split_commas(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    out.emplace_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

std::string join_or_none(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& p : pieces) {
    if (!out.empty()) out += ',';
    out += p;
  }
  return out.empty() ? "none" : out;
}

// The lane names the `lanes` text holds, in their fixed order.
std::vector<std::string_view> lanes_named(const PaneParams& params) {
  std::vector<std::string_view> out;
  for (LaneKind k : parse_lane_list(pane_view::param_text(params, "lanes")))
    out.push_back(lane_kind_key(k));
  return out;
}

const std::vector<ChipOption> kOnOff = {{"on", "On", "تشغيل"}, {"off", "Off", "إيقاف"}};

ToolElement choice_row(const PaneParams& params, Lang lang, std::string_view en, std::string_view ar,
                       std::string_view key, std::string_view fallback, const std::vector<ChipOption>& options) {
  return gex_setting_row(pick(lang, en, ar), gex_choice_chips(params, key, fallback, options, lang));
}

std::vector<ToolElement> just(ToolElement e) {
  std::vector<ToolElement> v;
  v.push_back(std::move(e));
  return v;
}

ToolElement wrapping_row(std::vector<ToolElement> items, float spacing) {
  ui::Row<PaneMsg> row;
  for (ToolElement& e : items) row.push(std::move(e));
  row.spacing(spacing).align(ui::Alignment::Center);
  return ui::WrappingRow<PaneMsg>(std::move(row));
}

}  // namespace

ToolElement gex_chip(std::string_view label, bool chosen, PaneMsg message) {
  const float radius = ui::current_theme().radius_small > 0 ? 999 : 0;
  ui::Button<PaneMsg> b{bidi_text<PaneMsg>(label)
                            .size(11)
                            .color(chosen ? shell_colors::kWhiteText : shell_colors::kMuted)
                            .wrapping(ui::Wrapping::None)};
  b.padding(ui::Padding{2, 8})
      .style([chosen, radius](const ui::Theme&, ui::ButtonStatus) {
        ui::ButtonStyle s;
        if (chosen) {
          s.background = ui::Background{kChipLine};
          s.border = ui::Border{ui::kTransparent, 0, ui::Radius{radius}};
        } else {
          s.border = ui::Border{kChipLine, 1, ui::Radius{radius}};
        }
        return s;
      })
      .on_press(std::move(message));
  return b;
}

std::vector<ToolElement> gex_choice_chips(const PaneParams& params, std::string_view key,
                                          std::string_view fallback, const std::vector<ChipOption>& options,
                                          Lang lang) {
  const std::string_view current = stored_or(params, key, fallback);
  std::vector<ToolElement> chips;
  for (const ChipOption& o : options)
    chips.push_back(gex_chip(pick(lang, o.label_en, o.label_ar), o.value == current, set_param(key, o.value)));
  return chips;
}

ToolElement gex_setting_row(std::string_view label, std::vector<ToolElement> chips) {
  ui::Row<PaneMsg> row;
  row.push(bidi_text<PaneMsg>(label).size(10).color(shell_colors::kMuted).wrapping(ui::Wrapping::None));
  for (ToolElement& c : chips) row.push(std::move(c));
  row.spacing(3).align(ui::Alignment::Center);
  return row;
}

ToolElement titled_card_section(std::string_view title, std::vector<ToolElement> rows) {
  return ui::Container<PaneMsg>(accent_label_row(title, std::move(rows)))
      .width(ui::Length::fill())
      .style(card_container_style);
}

std::pair<bool, std::string> level_list_toggle(const PaneParams& params, std::string_view code) {
  std::vector<std::string> list;
  const std::string_view stored = stored_or(params, "lat", "");
  if (stored.empty()) {
    list.assign(kLevelCodes.begin(), kLevelCodes.end());
  } else {
    for (std::string& p : split_commas(stored))
      if (!p.empty()) list.push_back(std::move(p));
  }
  const bool chosen = std::find(list.begin(), list.end(), code) != list.end();
  if (chosen) {
    std::erase(list, std::string(code));
  } else {
    list.emplace_back(code);
  }
  return {chosen, join_or_none(list)};
}

std::pair<bool, std::string> lane_list_toggle(const PaneParams& params, std::string_view lane) {
  const std::vector<std::string_view> now = lanes_named(params);
  const bool chosen = std::find(now.begin(), now.end(), lane) != now.end();
  std::vector<std::string> next;
  for (std::string_view name : kLaneNames) {
    const bool present = std::find(now.begin(), now.end(), name) != now.end();
    if (name == lane ? !chosen : present) next.emplace_back(name);
  }
  return {chosen, join_or_none(next)};
}

std::string_view off_toggle_next(const PaneParams& params, std::string_view key) {
  return pane_view::param_text(params, key) == "off" ? "on" : "off";
}

namespace {

std::vector<ToolElement> lanes_rows(const PaneParams& params, Lang lang) {
  std::vector<ToolElement> rows;
  {
    std::vector<ToolElement> chips;
    const auto off_toggle_chip = [&](std::string_view label, std::string_view key) {
      const std::string_view next = off_toggle_next(params, key);
      chips.push_back(gex_chip(label, next == "off", set_param(key, next)));
    };
    const auto on_toggle_chip = [&](std::string_view label, std::string_view key, std::string_view fallback) {
      OnOffToggle t = toggle_on_off_param(params, key, fallback);
      chips.push_back(gex_chip(label, t.is_on, std::move(t.message)));
    };
    off_toggle_chip("ZQF", "zqf");
    on_toggle_chip("Greeks", "greeks", "on");
    on_toggle_chip("IV", "ivlane", "off");
    static constexpr std::array<std::string_view, 6> kLaneLabels = {"GEX", "DEX", "VEX", "CEX", "OI", "Vol"};
    for (size_t i = 0; i < kLaneNames.size(); ++i) {
      auto [chosen, value] = lane_list_toggle(params, kLaneNames[i]);
      chips.push_back(gex_chip(kLaneLabels[i], chosen, set_param("lanes", value)));
    }
    rows.push_back(gex_setting_row(pick(lang, "Profiles", "البروفايلات"), std::move(chips)));
  }
  rows.push_back(choice_row(params, lang, "Style", "النمط", "pstyle", "mirror",
                            {{"ladder", "Ladder"}, {"mirror", "Mirror"}, {"slim", "Slim"}}));
  rows.push_back(choice_row(params, lang, "Greek", "اليونانيات", "greek", "delta",
                            {{"delta", "Delta"}, {"gamma", "Gamma"}, {"vega", "Vega"}, {"charm", "Charm"},
                             {"vanna", "Vanna"}}));
  rows.push_back(choice_row(params, lang, "Weight", "الترجيح", "gweight", "flow", {{"flow", "Flow"}, {"oi", "OI"}}));
  rows.push_back(choice_row(params, lang, "IV lane", "مسار IV", "ivmetric", "ratio",
                            {{"ratio", "IV / RV"}, {"gap", "IV − RV"}, {"z", "IV move z"}}));
  rows.push_back(choice_row(params, lang, "IV pulse", "نبض التقلب", "pulse", "off",
                            {{"off", "Off"}, {"low", "Low"}, {"med", "Med"}, {"high", "High"}}));
  rows.push_back(choice_row(params, lang, "IV pane", "لوحة IV", "ivscale", "abs",
                            {{"abs", "IV & RV"}, {"iv", "IV"}, {"rv", "RV"}, {"pct", "from open %", "% من الافتتاح"},
                             {"z", "z"}}));
  rows.push_back(choice_row(params, lang, "Flow", "التدفق", "flow", "netd",
                            {{"netd", "Net $"}, {"net", "Net"}, {"delta", "Delta"}, {"vol", "Vol"}, {"prem", "Prem"}}));
  rows.push_back(choice_row(params, lang, "Data", "البيانات", "rdata", "accum", {{"accum", "Accum"}, {"5min", "5min"}}));
  rows.push_back(choice_row(params, lang, "Labels", "التسميات", "labels", "l", {{"l", "L"}, {"m", "M"}, {"r", "R"}}));
  rows.push_back(choice_row(params, lang, "Values", "القيم", "vals", "on", {{"on", "On"}, {"off", "Off"}}));
  rows.push_back(choice_row(params, lang, "Size", "الحجم", "psize", "m", {{"s", "S"}, {"m", "M"}, {"l", "L"}}));
  rows.push_back(choice_row(params, lang, "Bars", "الأشرطة", "bars", "r", {{"l", "L"}, {"r", "R"}}));
  rows.push_back(choice_row(params, lang, "Events", "الأحداث", "events", "essential",
                            {{"essential", "Essential", "الأساسية"}, {"all", "All", "الكل"}, {"off", "Off", "إيقاف"}}));
  {
    std::vector<ToolElement> chips;
    const std::pair<std::string_view, std::pair<std::string_view, std::string_view>> panels[] = {
        {"drift", {"Net Drift", "صافي الانجراف"}}, {"bigflow", {"Big flow", "التدفق الكبير"}},
        {"trades", {"Trades", "الصفقات"}}};
    for (const auto& [key, labels] : panels) {
      const std::string_view next = off_toggle_next(params, key);
      chips.push_back(gex_chip(pick(lang, labels.first, labels.second), next == "off", set_param(key, next)));
    }
    rows.push_back(gex_setting_row(pick(lang, "Panels", "اللوحات"), std::move(chips)));
  }
  return rows;
}

}  // namespace

ToolElement gex_lanes_settings(const PaneParams& params, Lang lang) {
  ui::Row<PaneMsg> block;
  for (ToolElement& r : lanes_rows(params, lang)) block.push(std::move(r));
  block.spacing(12).align(ui::Alignment::Center);
  return block;
}

ToolElement gex_settings_panel(const ViewCtx& ctx) {
  const PaneParams& params = pane_view::view_params(ctx);
  const Lang lang = ctx.lang;
  std::vector<ToolElement> sections;

  sections.push_back(titled_card_section(
      pick(lang, "LEVELS SOURCE", "مصدر المستويات"),
      just(wrapping_row(charts::level_source_pickers_for_view(ctx, ctx.wall_s() * 1000), 6))));
  // The lanes block's rows wrap onto further lines in the panel.
  sections.push_back(
      titled_card_section(pick(lang, "RAIL", "الشريط"), just(wrapping_row(lanes_rows(params, lang), 12))));
  {
    const std::vector<ChipOption> pulse = {
        {"off", "Off", "إيقاف"}, {"low", "Low", "منخفض"}, {"med", "Medium", "متوسط"}, {"high", "High", "مرتفع"}};
    std::vector<ToolElement> rows;
    rows.push_back(choice_row(params, lang, "Net flow profile", "ملف صافي التدفق", "zqf", "on", kOnOff));
    rows.push_back(choice_row(params, lang, "Greeks profile", "ملف اليونانيات", "greeks", "on", kOnOff));
    rows.push_back(choice_row(params, lang, "Strike IV lane", "مسار IV للضربات", "ivlane", "off", kOnOff));
    rows.push_back(choice_row(params, lang, "Strike lane metric", "مقياس المسار", "ivmetric", "ratio",
                              {{"ratio", "IV / RV"}, {"gap", "IV − RV"}, {"z", "IV move (z)"}}));
    rows.push_back(choice_row(params, lang, "IV pulse", "نبض التقلب", "pulse", "off", pulse));
    rows.push_back(choice_row(params, lang, "Big-flow panel", "لوحة التدفق الكبير", "bigflow", "on", kOnOff));
    rows.push_back(choice_row(params, lang, "Net Drift panel", "لوحة صافي الانجراف", "drift", "on", kOnOff));
    rows.push_back(choice_row(params, lang, "Regime backdrop", "خلفية النظام", "backdrop", "on", kOnOff));
    rows.push_back(choice_row(params, lang, "IV tracker pane", "لوحة تتبع IV", "ivpane", "on", kOnOff));
    rows.push_back(choice_row(params, lang, "Spike flags on price", "علامات القفزات على السعر", "ivflags", "off", kOnOff));
    rows.push_back(choice_row(params, lang, "Event lines on chart", "خطوط الأحداث", "events", "essential",
                              {{"essential", "Essential", "الأساسية"}, {"all", "All", "الكل"}, {"off", "Off", "إيقاف"}}));
    rows.push_back(choice_row(params, lang, "Tape speed", "سرعة الشريط", "tapespeed", "normal",
                              {{"fast", "Fast", "سريع"},
                               {"normal", "Normal", "عادي"},
                               {"slow", "Slow", "بطيء"},
                               {"static", "Static", "ثابت"},
                               {"off", "Off", "إيقاف"}}));
    rows.push_back(choice_row(params, lang, "Followed trades", "صفقات المتابَعين", "trades", "on", kOnOff));
    sections.push_back(titled_card_section(pick(lang, "LAYERS", "الطبقات"), std::move(rows)));
  }
  {
    std::vector<ToolElement> rows;
    rows.push_back(choice_row(params, lang, "Dual price labels", "سعران على التسمية", "dual", "off", kOnOff));
    rows.push_back(choice_row(params, lang, "Labels", "التسميات", "labels", "l", {{"l", "L"}, {"m", "M"}, {"r", "R"}}));
    sections.push_back(titled_card_section(pick(lang, "LEVELS", "المستويات"), std::move(rows)));
  }
  {
    const std::vector<ChipOption> notify = {
        {"100000", "100K"}, {"250000", "250K"}, {"500000", "500K"}, {"1000000", "1M"}};
    std::vector<ToolElement> rows;
    rows.push_back(choice_row(params, lang, "Alert on price touch", "تنبيه عند لمس السعر", "lalerts", "off", kOnOff));
    {
      std::vector<ToolElement> chips;
      for (std::string_view code : kLevelCodes) {
        auto [chosen, value] = level_list_toggle(params, code);
        chips.push_back(gex_chip(code, chosen, set_param("lat", value)));
      }
      rows.push_back(gex_setting_row(pick(lang, "Levels", "المستويات"), std::move(chips)));
    }
    rows.push_back(choice_row(params, lang, "Big flow alerts", "تنبيهات التدفق الكبير", "falerts", "on", kOnOff));
    rows.push_back(choice_row(params, lang, "Min premium", "أدنى علاوة", "fa_min", "50000",
                              {{"25000", "25K"}, {"50000", "50K"}, {"100000", "100K"}, {"250000", "250K"}}));
    rows.push_back(choice_row(params, lang, "Min volume", "أدنى حجم", "fa_vol", "0",
                              {{"0", "0"}, {"10", "10"}, {"50", "50"}, {"100", "100"}}));
    rows.push_back(choice_row(params, lang, "Min vol / OI", "أدنى حجم / فائدة", "fa_voloi", "0",
                              {{"0", "0"}, {"0.5", "0.5"}, {"1", "1"}, {"2", "2"}}));
    rows.push_back(choice_row(params, lang, "Sensitivity (z)", "الحساسية (z)", "fa_z", "2.5",
                              {{"0", "Off", "إيقاف"}, {"2", "2"}, {"2.5", "2.5"}, {"3", "3"}}));
    rows.push_back(choice_row(params, lang, "Always alert ≥", "نبّه دائماً ≥", "fa_always", "1000000",
                              {{"500000", "500K"}, {"1000000", "1M"}, {"2000000", "2M"}, {"5000000", "5M"}}));
    rows.push_back(choice_row(params, lang, "Include spreads", "تضمين السبريد", "fa_spr", "on", kOnOff));
    rows.push_back(choice_row(params, lang, "Card only ≥", "البطاقة فقط ≥", "fa_notify", "250000", notify));
    rows.push_back(choice_row(params, lang, "Alert on live IV spike", "تنبيه قفزة التقلب", "ivalert", "off", kOnOff));
    rows.push_back(choice_row(params, lang, "Event pop-ups", "نوافذ الأحداث", "popups", "on", kOnOff));
    sections.push_back(titled_card_section(pick(lang, "ALERTS", "التنبيهات"), std::move(rows)));

    std::vector<ToolElement> sounds;
    sounds.push_back(choice_row(params, lang, "Big flow sound", "صوت التدفق الكبير", "fa_sound", "on", kOnOff));
    sounds.push_back(choice_row(params, lang, "Sound only ≥", "الصوت فقط ≥", "fa_soundmin", "250000", notify));
    sounds.push_back(choice_row(params, lang, "Touch sound", "صوت اللمس", "lsound", "on", kOnOff));
    sounds.push_back(choice_row(params, lang, "NEWS RISK alarm", "إنذار مخاطر الأخبار", "nrsound", "on", kOnOff));
    sections.push_back(titled_card_section(pick(lang, "SOUNDS", "الأصوات"), std::move(sounds)));
  }
  ui::Column<PaneMsg> panel;
  for (ToolElement& s : sections) panel.push(std::move(s));
  panel.spacing(8).width(ui::Length::fill());
  return panel;
}

ToolElement gex_rail_toggle(const PaneParams& params) {
  const bool shown = off_toggle_next(params, "rail") == "off";
  return gex_chip(shown ? "✕ KOVA" : "▸ KOVA", shown, set_param("rail", shown ? "off" : "on"));
}

}  // namespace kova::tools::realtime_gex
