#include "native/src/tools/gamma_shift/shift_tables.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kova::tools::gamma_shift {
namespace {

OpenPaneRequest shift_contract(double strike, std::string_view right) {
  return contract_link_ref("SPX", strike, "", right);
}

GammaLevelMove shift_move(ShiftLevelKey level, std::string time, std::optional<double> to, double change) {
  GammaLevelMove m;
  m.level = level;
  m.time = std::move(time);
  m.from = to ? std::optional<double>(*to - change) : std::nullopt;
  m.to = to;
  m.change = change;
  return m;
}

TEST(GammaShiftTables, ShiftTableRowsAndTheirContracts) {
  GammaShiftAnswer a;
  a.rows[0] = ShiftRow{6000, 6012.3, 12.3, 6020, 5990, std::nullopt, ""};
  a.rows[6] = ShiftRow{5750, 5800, 50, 5800, 5750, 2.5, "10:35"};
  a.rows[7].now = std::nullopt;
  a.rows[9].now = 3.1e9;
  a.rows[13].now = 5700;
  const ShiftTable t = shift_table_for_tab(a, "Moves", "$SPX", false);
  ASSERT_EQ(t.columns.size(), 8u);
  EXPECT_EQ(t.columns[7].title, "Last move (ET)");
  EXPECT_EQ(t.columns[7].width, 0);
  ASSERT_EQ(t.rows.size(), 14u) << "\"Moves\" is not \"moves\": the shift table";
  const auto& spot = t.rows[0];
  EXPECT_EQ(spot.cells[2].text, "6012.30");
  EXPECT_EQ(spot.cells[3].text, "+12.30");
  EXPECT_EQ(spot.cells[3].color, kShiftUp);
  EXPECT_EQ(spot.cells[6].text, "") << "absent moves stay empty (drawn as the en dash)";
  EXPECT_FALSE(spot.link) << "spot never opens a contract";
  const auto& cw = t.rows[6];
  EXPECT_EQ(cw.cells[0].text, "Call wall");
  EXPECT_EQ(cw.cells[0].color, kShiftUp);
  EXPECT_EQ(cw.cells[6].text, "2.5");
  EXPECT_EQ(cw.cells[7].text, "10:35");
  EXPECT_EQ(cw.cells[7].color, kShiftGrey);
  EXPECT_EQ(cw.link, shift_contract(5800, "C"));
  EXPECT_FALSE(t.rows[7].link) << "put wall without a now";
  EXPECT_EQ(t.rows[9].cells[2].text, "3.10");
  EXPECT_FALSE(t.rows[9].link);
  EXPECT_EQ(t.rows[13].link, shift_contract(5700, "P"));
  EXPECT_EQ(shift_table_for_tab(a, "table", "SPX", true).rows[6].cells[0].text, "جدار الشراء");
}

TEST(GammaShiftTables, StrikeLinksByKey) {
  struct Case {
    size_t key;
    std::optional<double> strike;
    std::optional<OpenPaneRequest> want;
  };
  for (const Case& c : std::vector<Case>{
           {0, 5800, std::nullopt},
           {1, 5800, std::nullopt},
           {2, 5800, shift_contract(5800, "")},
           {7, 5750, shift_contract(5750, "P")},
           {10, 5812.5, shift_contract(5812.5, "")},
           {11, 5800, std::nullopt},
           {6, 0, std::nullopt},
           {6, -5, std::nullopt},
           {6, std::numeric_limits<double>::infinity(), std::nullopt},
       })
    EXPECT_EQ(shift_strike_link("SPX", c.key, c.strike), c.want) << c.key;
}

TEST(GammaShiftTables, LevelMovesNewestFortyFirst) {
  GammaShiftAnswer a;
  ShiftTable empty = level_moves_table(a, "SPX", false);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.empty_text, "No level changed strike this session.");
  for (int i = 0; i < 45; ++i)
    a.moves.push_back(shift_move(i % 2 ? ShiftLevelKey::put_wall : ShiftLevelKey::gamma_flip,
                                 fmt::format("10:{:02}", i), 5700 + i, -5));
  a.moves.back().time = "\u2013";
  const ShiftTable t = level_moves_table(a, "SPX", false);
  ASSERT_EQ(t.rows.size(), 40u);
  EXPECT_EQ(t.rows[0].cells[0].text, "\u2013") << "a time that did not read";
  EXPECT_EQ(t.rows[1].cells[0].text, "10:43");
  EXPECT_EQ(t.rows[39].cells[0].text, "10:05");
  // Move 44 is gamma flip (even), 43 a put wall to 5743.
  EXPECT_FALSE(t.rows[0].link);
  EXPECT_EQ(t.rows[1].link, shift_contract(5743, "P"));
  EXPECT_EQ(t.rows[1].cells[1].text, "Put wall");
  EXPECT_EQ(t.rows[1].cells[2].text, "5748");
  EXPECT_EQ(t.rows[1].cells[4].text, "\u22125");
  EXPECT_EQ(t.rows[1].cells[4].color, kShiftDown);
}

TEST(GammaShiftTables, BySessionCells) {
  GammaShiftAnswer a;
  EXPECT_TRUE(by_session_table(a, false).rows.empty()) << "the header alone";
  SessionClose older;
  older.session = "2025-03-13";
  older.points = 70;
  older.close[0] = 5812.25;
  older.change[0] = 0;
  SessionClose newer = older;
  newer.session = "2025-03-14";
  newer.points = 78;
  newer.change[0] = -12.5;
  newer.close[9] = 3.1e9;
  newer.change[9] = -4e8;
  newer.change[6] = 25;  // no close: the en dash and the change
  a.by_session = {older, newer};
  const ShiftTable t = by_session_table(a, false);
  EXPECT_TRUE(t.plain);
  ASSERT_EQ(t.columns.size(), 11u);
  EXPECT_EQ(t.columns[1].title, "Spot");
  EXPECT_EQ(by_session_table(a, true).columns[1].title, "السعر");
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].cells[0].text, "2025-03-14 \u00b7 78");
  EXPECT_EQ(t.rows[0].cells[1].text, "5812.25 (\u221212.50)");
  EXPECT_EQ(t.rows[0].cells[1].color, kShiftDown);
  EXPECT_EQ(t.rows[0].cells[7].text, "\u2013 (+25)");
  EXPECT_EQ(t.rows[0].cells[7].color, kShiftUp);
  EXPECT_EQ(t.rows[0].cells[10].text, "3.10 (\u22120.40)");
  EXPECT_EQ(t.rows[1].cells[1].text, "5812.25");
  EXPECT_EQ(t.rows[1].cells[1].color, kShiftLight);
  EXPECT_FALSE(t.rows[0].link);
}

}  // namespace
}  // namespace kova::tools::gamma_shift
