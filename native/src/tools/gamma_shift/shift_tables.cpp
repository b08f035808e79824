#include "native/src/tools/gamma_shift/shift_tables.h"

#include <cmath>

#include <fmt/format.h>

#include "native/src/tools/gamma_shift/gamma_shift.h"

namespace kova::tools::gamma_shift {

namespace shift_tables_detail {

constexpr ui::Color kBlue = ui::Color::rgb8(66, 165, 245);
constexpr ui::Color kAmber = ui::Color::rgb8(255, 183, 77);
constexpr ui::Color kSummary = ui::Color::rgb8(178, 181, 190);

constexpr ShiftLevelLook kShiftLooks[kShiftLevelKeys] = {
    {"Spot", "السعر الحالي", kShiftLight, false},
    {"Gamma Flip", "انقلاب جاما", kBlue, false},
    {"VMAX", "VMAX", kAmber, false},
    {"Max gamma", "أعلى جاما", kShiftUp, false},
    {"VMIN", "VMIN", kAmber, true},
    {"VGF", "VGF", kBlue, true},
    {"Call wall", "جدار الشراء", kShiftUp, true},
    {"Put wall", "جدار البيع", kShiftDown, true},
    {"Min gamma", "أدنى جاما", kShiftDown, false},
    {"Net GEX (bn)", "صافي جاما (مليار)", kSummary, false},
    {"Gamma peak", "قمة جاما", kSummary, false},
    {"Zero gamma", "صفر جاما", kSummary, false},
    {"Call wall (OI)", "جدار الشراء (OI)", kSummary, false},
    {"Put wall (OI)", "جدار البيع (OI)", kSummary, false},
};

TableColumn shift_col(bool ar, const char* en, const char* arabic, float width) {
  return TableColumn{ar ? arabic : en, width};
}

std::string level_label(size_t n, bool ar) {
  const ShiftLevelLook& look = shift_level_look(n);
  return ar ? look.ar : look.en;
}

}  // namespace shift_tables_detail

const ShiftLevelLook& shift_level_look(size_t n) {
  return shift_tables_detail::kShiftLooks[n < kShiftLevelKeys ? n : 0];
}

ui::Color shift_change_colour(std::optional<double> c) {
  if (!c || !std::isfinite(*c) || *c == 0) return kShiftGrey;
  return *c > 0 ? kShiftUp : kShiftDown;
}

std::optional<OpenPaneRequest> shift_strike_link(std::string_view symbol, size_t key, std::optional<double> strike) {
  if (!strike || !std::isfinite(*strike) || *strike <= 0) return std::nullopt;
  switch (static_cast<ShiftLevelKey>(key)) {
    case ShiftLevelKey::vmax:
    case ShiftLevelKey::max_gamma:
    case ShiftLevelKey::vmin:
    case ShiftLevelKey::vgf:
    case ShiftLevelKey::min_gamma:
    case ShiftLevelKey::gamma_peak:
      return contract_link_ref(symbol, *strike, "", "");
    case ShiftLevelKey::call_wall:
    case ShiftLevelKey::cw_oi:
      return contract_link_ref(symbol, *strike, "", "C");
    case ShiftLevelKey::put_wall:
    case ShiftLevelKey::pw_oi:
      return contract_link_ref(symbol, *strike, "", "P");
    default:
      return std::nullopt;
  }
}

ShiftTable shift_levels_table(const GammaShiftAnswer& a, std::string_view symbol, bool ar) {
  namespace d = shift_tables_detail;
  ShiftTable t;
  t.columns = {d::shift_col(ar, "Level", "المستوى", 150),     d::shift_col(ar, "Open", "الافتتاح", 84),
               d::shift_col(ar, "Now", "الآن", 84),           d::shift_col(ar, "Change", "التغيّر", 84),
               d::shift_col(ar, "High", "الأعلى", 84),        d::shift_col(ar, "Low", "الأدنى", 84),
               d::shift_col(ar, "Moves", "التحركات", 64),     d::shift_col(ar, "Last move (ET)", "آخر تحرك", 0)};
  for (size_t n = 0; n < kShiftLevelKeys; ++n) {
    const ShiftRow& r = a.rows[n];
    ColouredRow row;
    row.cells = {
        {d::level_label(n, ar), shift_level_look(n).colour},
        {level_value_text(r.open, n), kShiftLight},
        {level_value_text(r.now, n), kShiftLight},
        {signed_change_text(r.change, n), shift_change_colour(r.change)},
        {level_value_text(r.high, n), kShiftLight},
        {level_value_text(r.low, n), kShiftLight},
        {r.moves ? fmt::format("{}", *r.moves) : std::string(), kShiftLight},
        {r.last_move, kShiftGrey},
    };
    row.link = shift_strike_link(symbol, n, r.now);
    t.rows.push_back(std::move(row));
  }
  return t;
}

ShiftTable level_moves_table(const GammaShiftAnswer& a, std::string_view symbol, bool ar) {
  namespace d = shift_tables_detail;
  ShiftTable t;
  t.empty_text = ar ? "لم ينتقل أي مستوى إلى سعر تنفيذ آخر في هذه الجلسة." : "No level changed strike this session.";
  t.columns = {d::shift_col(ar, "Time (ET)", "الوقت", 70), d::shift_col(ar, "Level", "المستوى", 130),
               d::shift_col(ar, "From", "من", 80), d::shift_col(ar, "To", "إلى", 80),
               d::shift_col(ar, "Change", "التغيّر", 0)};
  const size_t shown = std::min<size_t>(a.moves.size(), 40);
  for (size_t i = 0; i < shown; ++i) {
    const GammaLevelMove& m = a.moves[a.moves.size() - 1 - i];
    const size_t n = static_cast<size_t>(m.level);
    ColouredRow row;
    row.cells = {
        {m.time, kShiftGrey},
        {d::level_label(n, ar), shift_level_look(n).colour},
        {level_value_text(m.from, n), kShiftLight},
        {level_value_text(m.to, n), kShiftLight},
        {signed_change_text(m.change, n), shift_change_colour(m.change)},
    };
    row.link = shift_strike_link(symbol, n, m.to);
    t.rows.push_back(std::move(row));
  }
  return t;
}

ShiftTable by_session_table(const GammaShiftAnswer& a, bool ar) {
  namespace d = shift_tables_detail;
  ShiftTable t;
  t.plain = true;
  t.columns = {d::shift_col(ar, "Session", "الجلسة", 130)};
  for (const char* c : {"Spot", "GF", "VMAX", "MaxG", "VMIN", "VGF", "CW", "PW", "MinG"})
    t.columns.push_back(std::string_view(c) == "Spot" ? d::shift_col(ar, "Spot", "السعر", 104) : TableColumn{c, 104});
  t.columns.push_back(TableColumn{"Net GEX", 0});
  for (auto it = a.by_session.rbegin(); it != a.by_session.rend(); ++it) {
    ColouredRow row;
    row.cells.push_back({fmt::format("{} \u00b7 {}", it->session, it->points), kShiftLight});
    for (size_t n = 0; n < it->close.size(); ++n) {
      const std::optional<double> c = it->change[n];
      if (c && std::isfinite(*c) && *c != 0)
        row.cells.push_back({fmt::format("{} ({})", level_value_text(it->close[n], n), signed_change_text(c, n)),
                             shift_change_colour(c)});
      else
        row.cells.push_back({level_value_text(it->close[n], n), kShiftLight});
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

ShiftTable shift_table_for_tab(const GammaShiftAnswer& a, std::string_view tab, std::string_view symbol, bool ar) {
  if (tab == "sessions") return by_session_table(a, ar);
  if (tab == "moves") return level_moves_table(a, symbol, ar);
  return shift_levels_table(a, symbol, ar);
}

ToolElement coloured_table(const std::vector<TableColumn>& columns, std::vector<ColouredRow> rows) {
  ui::Row<PaneMsg> header;
  header.spacing(8).width(ui::Length::fill());
  for (const TableColumn& c : columns)
    header.push(ui::Container<PaneMsg>(text_label_str<PaneMsg>(c.title).size(11).color(kShiftGrey))
                    .width(c.width > 0 ? ui::Length::fixed(c.width) : ui::Length::fill()));
  ui::Column<PaneMsg> body;
  body.spacing(4).width(ui::Length::fill());
  for (ColouredRow& r : rows) {
    ui::Row<PaneMsg> cells;
    cells.spacing(8).width(ui::Length::fill());
    for (size_t i = 0; i < columns.size() && i < r.cells.size(); ++i)
      cells.push(table_cell<PaneMsg>(r.cells[i], columns[i].width));
    if (!r.link) {
      body.push(std::move(cells));
      continue;
    }
    body.push(ui::Button<PaneMsg>(ToolElement(std::move(cells)))
                  .on_press(PaneMsg{PaneMsg::Open{std::move(*r.link)}})
                  .padding(ui::Padding(0))
                  .width(ui::Length::fill())
                  .style(table_row_button_style));
  }
  return ui::Column<PaneMsg>()
      .spacing(6)
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .push(std::move(header))
      .push(ui::Scrollable<PaneMsg>(ToolElement(std::move(body)))
                .width(ui::Length::fill())
                .height(ui::Length::fill())
                .direction(ui::ScrollDirection::vertical_bar(ui::Scrollbar{10, 0, 10})));
}

ToolElement shift_table_element(ShiftTable table) {
  if (table.rows.empty() && !table.empty_text.empty())
    return bidi_text<PaneMsg>(table.empty_text).size(13).color(kShiftGrey);
  if (table.plain) {
    std::vector<std::vector<TableCell>> rows;
    rows.reserve(table.rows.size());
    for (ColouredRow& r : table.rows) rows.push_back(std::move(r.cells));
    return text_table<PaneMsg>(table.columns, rows);
  }
  return coloured_table(table.columns, std::move(table.rows));
}

}  // namespace kova::tools::gamma_shift
