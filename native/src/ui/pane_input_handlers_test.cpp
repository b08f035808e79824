#include "native/src/ui/pane_input_handlers.h"

#include <gtest/gtest.h>

namespace kova::ui {
namespace {

PaneMsg::SetParam set_of(const PaneMsg& m) { return std::get<PaneMsg::SetParam>(m.kind); }

TEST(PaneInputHandlers, TicketInputsCutByCharacters) {
  const std::string digits16 = "1234567890123456";
  std::string arabic12, arabic13;
  for (int i = 0; i < 13; ++i) (i < 12 ? arabic12 : arabic13) += "٣";
  arabic13 = arabic12 + arabic13;
  struct Case {
    PaneTextHandler handler;
    std::string typed, key, value;
  } cases[] = {
      {stock_qty_input(), digits16, "qty", "123456789012"},
      {strategy_strike_input(), digits16, "d_strike", "1234567890"},
      {stock_amt_input(), arabic13, "amt", arabic12},
      {stock_px_input(), "", "px", ""},
      {stock_px_input(), " -1e3 x", "px", " -1e3 x"},
  };
  for (const Case& c : cases) {
    const PaneMsg::SetParam s = set_of(c.handler(c.typed));
    EXPECT_EQ(s.key, c.key);
    EXPECT_EQ(s.value, c.value) << c.typed;
  }
}

TEST(PaneInputHandlers, SecretIsAnActionAndHiddenInDiagnostics) {
  const std::string typed = " key with spaces\nand a line ";
  const PaneMsg m = links_secret_input()(typed);
  const auto* action = std::get_if<PaneMsg::Command>(&m.kind);
  ASSERT_TRUE(action) << "never a parameter, so never saved with the desk";
  EXPECT_EQ(action->verb, "secret");
  EXPECT_EQ(action->argument, typed);
  EXPECT_EQ(pane_message_diag_text(m), "action secret [hidden]");
  EXPECT_EQ(pane_message_diag_text(PaneMsg{PaneMsg::Batch{{m, stock_qty_input()("5")}}}),
            "batch [action secret [hidden]] [set qty=5]");
  EXPECT_EQ(pane_message_diag_text(PaneMsg{PaneMsg::Command{"zoom", "2"}}), "action zoom 2");
}

TEST(PaneInputHandlers, ScannerRowAndAlertLooks) {
  const Theme theme;
  const auto fill = [](const ButtonStyle& s) { return std::get<Color>(*s.background); };
  struct Case {
    float heat;
    ButtonStatus status;
    Color want;
  } cases[] = {
      {0, ButtonStatus::Active, Color{0, 0, 0, 0}},
      {1, ButtonStatus::Active, Color::rgb8(66, 165, 245, 0.22f)},
      {0.5f, ButtonStatus::Pressed, Color::rgb8(66, 165, 245, 0.11f)},
      {1, ButtonStatus::Hovered, Color::rgb8(30, 34, 45)},
      {scanner_row_heat(NAN), ButtonStatus::Active, Color{0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const ButtonStyle s = scanner_row_style(c.heat)(theme, c.status);
    EXPECT_EQ(fill(s), c.want) << c.heat;
    EXPECT_EQ(s.border, (Border{kTransparent, 0, Radius(2)}));
    EXPECT_EQ(s.text_color, Color::rgb8(209, 212, 220));
  }
  EXPECT_EQ(scanner_row_heat(0), 1);
  EXPECT_EQ(scanner_row_heat(2000), 0.5f);
  EXPECT_EQ(scanner_row_heat(5000), 0);
  EXPECT_EQ(scanner_row_heat(-10), 1);
  EXPECT_EQ(fill(scanner_alert_button_style(theme, ButtonStatus::Disabled)), Color::rgb8(30, 34, 45));
  EXPECT_EQ(fill(scanner_alert_button_style(theme, ButtonStatus::Hovered)), Color::rgb8(42, 46, 57));
  EXPECT_EQ(scanner_alert_button_style(theme, ButtonStatus::Active).border,
            (Border{Color::rgb8(42, 46, 57), 1, Radius(3)}));
}

}  // namespace
}  // namespace kova::ui
