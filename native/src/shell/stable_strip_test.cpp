#include <gtest/gtest.h>

#include "native/src/shell/shell_test_support.h"
#include "native/src/shell/stable_strip.h"
#include "native/src/shell/tool_widgets.h"
#include "toolkit/theme/theme.h"

namespace kova {
namespace {

using shell_testing::desk_state;
using shell_testing::ViewDriver;

// A copy of the first message of kind T (the list is often a temporary).
template <class T>
std::optional<T> strip_msg_of(const std::vector<ShellMsg>& msgs) {
  for (const ShellMsg& m : msgs)
    if (auto* t = std::get_if<T>(&m)) return *t;
  return std::nullopt;
}

ShellState strip_state(bool ar) {
  ShellState s = desk_state(ar);
  s.windows[1].panes[2].tool = tool_by_id("flow-matrix");
  s.windows[1].panes[2].chain_tool = true;
  s.stable.underlyings = "SPX, QQQ";
  s.stable.expiry = "0dte,1dte";
  return s;
}

TEST(StableStrip, FetchClockInNewYork) {
  struct Case {
    int64_t ms;
    const char* want;
  };
  const Case cases[] = {
      {1736996400000, "22:00:00"},  // 2025-01-16 03:00:00 UTC, the evening before
      {1752721200000, "23:00:00"},  // 2025-07-17 03:00:00 UTC
      {1736996400999, "22:00:00"},
      {0, "19:00:00"},
      {-1, "18:59:59"},              // before 1970: the second before
      {-86400000LL * 400, "19:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(stable_fetch_clock(c.ms), c.want) << c.ms;
}

TEST(StableStrip, StatusTextsErrorFirstThenResult) {
  StableStripState s;
  StableStatusTexts t = stable_status_texts(s, false);
  EXPECT_EQ(t.kind, StableStatusTexts::Kind::not_fetched);
  EXPECT_EQ(t.text, "not fetched yet");
  EXPECT_EQ(stable_status_texts(s, true).text, "لم تُجلب بعد");

  s.last = StableFetchResult{1736996400000, 12345, 9876, true, {{"SPX", 10000}, {"QQQ", 2345}}};
  t = stable_status_texts(s, false);
  EXPECT_EQ(t.kind, StableStatusTexts::Kind::fetched);
  EXPECT_EQ(t.time_count, "22:00:00 NY · 12,345");
  EXPECT_EQ(t.count_word, "contracts · still filling");
  EXPECT_EQ(t.tooltip,
            "SPX 10,000 · QQQ 2,345 · 9,876 with open interest\nContract list + open interest (this morning). Live "
            "prices and greeks are computed on this device, not by this fetch.");
  const StableStatusTexts ar = stable_status_texts(s, true);
  EXPECT_EQ(ar.count_word, "عقداً · ما زال يكتمل");
  EXPECT_EQ(ar.tooltip.substr(0, ar.tooltip.find('\n')), "SPX 10,000 · QQQ 2,345 · 9,876 بفائدة مفتوحة");

  s.error = "Too many requests, retrying shortly.";
  t = stable_status_texts(s, false);
  EXPECT_EQ(t.kind, StableStatusTexts::Kind::error);
  EXPECT_EQ(t.text, "Too many requests, retrying shortly.");
  EXPECT_EQ(t.tooltip.find("SPX"), std::string::npos) << "a failure hides the last good result";
}

TEST(StableStrip, ShownOnlyWithAChainToolAndShrinksThePaneArea) {
  ui::theme_for_look(ui::Look{});
  ShellState plain = desk_state(false);
  EXPECT_FALSE(stable_chain_strip(plain, plain.windows[1]));
  ViewDriver none(app_view(plain, 1), {1360, 860});
  EXPECT_FALSE(none.text("STABLE CHAIN"));

  ShellState s = strip_state(false);
  s.windows[1].maximised = 2;  // its only chain pane maximised still shows it
  EXPECT_TRUE(window_shows_stable_strip(s.windows[1]));
  EXPECT_EQ(pane_area_size(s, 1, s.windows[1]).height, 860 - 44 - 26 - 34);
  ViewDriver d(app_view(s, 1), {1360, 860});
  const auto title = d.text("STABLE CHAIN");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->color, shell_colors::kSoft);
  EXPECT_EQ(title->size, 10);
  EXPECT_NEAR(title->box.center().y, 44 + 33 / 2.0, 2);
  EXPECT_NEAR(title->box.x, 12, 1);
  // The input takes the field id; the chips: only "0+1" selected (white).
  const auto field = d.bounds_of("stable.underlyings");
  ASSERT_TRUE(field);
  EXPECT_FLOAT_EQ(field->width, 140);
  EXPECT_EQ(d.text("0+1")->color, shell_colors::kWhiteText);
  EXPECT_EQ(d.text("0DTE")->color, shell_colors::kMuted);
  EXPECT_EQ(d.text("1DTE")->color, shell_colors::kMuted);
  EXPECT_EQ(d.text("±20")->color, shell_colors::kWhiteText);
  EXPECT_TRUE(d.text("not fetched yet"));
  EXPECT_TRUE(d.text("On Fetch")) << "every 0 selects On Fetch";
  EXPECT_EQ(d.text("contracts + OI · not ZQF 2 · live values on this device")->size, 9);

  const auto chip = strip_msg_of<shell_msg::StableStrip>(d.click_text("Weekly"));
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->verb, "expiry");
  EXPECT_EQ(chip->argument, "weekly");
  ViewDriver again(app_view(s, 1), {1360, 860});
  const auto selected = strip_msg_of<shell_msg::StableStrip>(again.click_text("0+1"));
  ASSERT_TRUE(selected) << "a selected chip sends again";
  ViewDriver fetch(app_view(s, 1), {1360, 860});
  const auto f = strip_msg_of<shell_msg::StableStrip>(fetch.click_text("Fetch"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->verb, "fetch");

  // While fetching the button is inert and says so.
  s.stable.fetching = true;
  s.stable.every = 120;  // an old value: no entry selected
  ViewDriver busy(app_view(s, 1), {1360, 860});
  ASSERT_TRUE(busy.text("Fetching…"));
  EXPECT_FALSE(strip_msg_of<shell_msg::StableStrip>(busy.click_text("Fetching…")));
  for (const char* label : {"On Fetch", "5 min", "15 min"}) EXPECT_FALSE(busy.text(label)) << label;
}

TEST(StableStrip, ArabicRunsRightToLeftWithLatinChipValues) {
  ui::theme_for_look(ui::Look{});
  ShellState s = strip_state(true);
  s.stable.every = 900;
  ViewDriver d(app_view(s, 1), {1360, 860});
  const auto title = d.text(ui::isolate_latin_runs("سلسلة STABLE"));
  const auto nearest = d.text("الأقرب"), all = d.text("الكل");
  ASSERT_TRUE(title && nearest && all);
  EXPECT_GT(title->box.x, nearest->box.x) << "the title at the right";
  EXPECT_GT(nearest->box.x, d.text("0DTE")->box.x) << "chips run right to left";
  EXPECT_TRUE(d.text("15 د"));
  EXPECT_LT(d.text("15 د")->box.x, 200) << "the pick list at the left end";
}

TEST(ToolWidgets, CellsWidthsStylesAndPriceLine) {
  EXPECT_EQ(table_cell_text(""), "–");
  EXPECT_EQ(table_cell_text("1,234"), "1,234");
  EXPECT_FLOAT_EQ(column_table_width({{"a", 0}, {"b", 80}, {"c", 120}}), 290);
  EXPECT_FLOAT_EQ(column_table_width({}), 6);

  const ui::Theme& t = ui::current_theme();
  const ui::ButtonStyle on = toggle_chip_style(t, ui::ButtonStatus::Hovered, true);
  ASSERT_TRUE(on.background);
  EXPECT_EQ(on.border.color, shell_colors::kAmber);
  EXPECT_FALSE(toggle_chip_style(t, ui::ButtonStatus::Active, false).background);
  EXPECT_EQ(plain_dark_button_style(t, ui::ButtonStatus::Disabled).background,
            plain_dark_button_style(t, ui::ButtonStatus::Active).background);
  EXPECT_EQ(flat_dark_button_style(t, ui::ButtonStatus::Pressed).border.radius, ui::Radius(0));

  EXPECT_TRUE(device_price_line(std::nullopt, 0, false).missing);
  EXPECT_EQ(no_device_price_text(true), "لا سعر على هذا الجهاز بعد");
  SymbolQuote q;
  q.symbol = "SPX";
  q.source = "reference";
  q.price = 7018.254;
  q.time = 1'700'000'000'000;
  DevicePriceLine live = device_price_line(q, q.time + 1000, false);
  EXPECT_EQ(live.label, "LIVE");
  EXPECT_EQ(live.accent, shell_colors::kAmber);
  EXPECT_EQ(live.price_text, "7018.25");
  EXPECT_FALSE(live.note.empty());
  q.state = 1;
  DevicePriceLine stale = device_price_line(q, q.time + 1000, true);
  EXPECT_EQ(stale.label, "آخر سعر");
  EXPECT_EQ(stale.accent, shell_colors::kMuted);
  q.state = 2;
  q.source = "close";
  q.close_date = "2025-03-06";
  const DevicePriceLine closed = device_price_line(q, q.time, false);
  EXPECT_EQ(closed.label.rfind("CLOSE", 0), 0u) << closed.label;
  EXPECT_EQ(device_price_flash_key("gex", "SPX"), "gex|SPX|px");
}

TEST(ToolWidgets, ColumnTableRowsClickOnlyWithAMessage) {
  ui::theme_for_look(ui::Look{});
  const std::vector<TableColumn> cols{{"Strike", 80}, {"Side", 0}, {"Size", 120}};
  std::vector<TableRow<ShellMsg>> rows;
  rows.push_back({{{"7000", shell_colors::kLight}, {"Call", shell_colors::kLight}, {"", shell_colors::kRed}},
                  ShellMsg{shell_msg::SignOut{}}});
  rows.push_back({{{"7010", shell_colors::kLight}, {"Put", shell_colors::kLight}, {"12", shell_colors::kLight}}, {}});
  ViewDriver d(column_table<ShellMsg>(cols, std::move(rows)), {800, 400});
  const auto dash = d.text("–");
  ASSERT_TRUE(dash);
  EXPECT_EQ(dash->color, shell_colors::kRed);
  EXPECT_EQ(d.text("Strike")->size, 10);
  EXPECT_EQ(d.text("Strike")->color, shell_colors::kMuted);
  // The middle column takes what 290 leaves after 80, 120 and two 8 px gaps: 74.
  EXPECT_NEAR(d.text("Call")->box.x - d.text("7000")->box.x, 88, 0.5);
  EXPECT_NEAR(d.text("–")->box.x - d.text("Call")->box.x, 82, 0.5);
  EXPECT_TRUE(strip_msg_of<shell_msg::SignOut>(d.click_text("Call")));
  ViewDriver again(column_table<ShellMsg>(cols, {{{{"7010", shell_colors::kLight}, {"Put", shell_colors::kLight}}, {}}}),
                   {800, 400});
  EXPECT_TRUE(again.click_text("Put").empty());
}

}  // namespace
}  // namespace kova
