#include "native/src/charts/chart_labels.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "core/time/date_text.h"

namespace kova::charts {
namespace {

TEST(ChartLabels, CleanAndEllipsize) {
  const struct {
    const char* in;
    const char* out;
  } cleaned[] = {
      {"ab  cd", "ab  cd"},
      {" ab  cd\t", "ab cd"},
      {"سعر  مرتفع", ""},
      {"GF · 5,000 ▲ σ×", "GF · 5,000 ▲ σ×"},
      {"CW\xE2\x80\x8B 6010\xFF", "CW 6010"},
      {"مؤشر 5000", "5000"},
  };
  for (const auto& c : cleaned) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(clean_label_text(c.in), c.out);
  }
  EXPECT_EQ(ellipsize_label("x", 5, 10), "x…");
  EXPECT_EQ(ellipsize_label("abcdefghij", 61, 10), "abcdefghij");
  EXPECT_EQ(ellipsize_label("abcdefghij", 59, 10), "abcdefgh…");
  EXPECT_EQ(ellipsize_label("abcdefghij", NAN, 10), "a…");
  EXPECT_EQ(ellipsize_label("σσσσ", 12, 10), "σ…");
}

TEST(ChartLabels, BoxedLabelRecordsBoxOutlineAndText) {
  ui::Renderer r;
  ui::Frame f(r, {400, 200});
  draw_boxed_label(f, "مؤشر 12", 100, 50, LabelAlign::Right, ui::Color::rgb8(77, 208, 196), 10);
  // "12": two characters, 2 × 10 × 0.6 + 10 = 22 wide, right of x means left of it.
  ASSERT_EQ(f.primitives().size(), 2u);
  const auto& box = std::get<ui::primitive::Fill>(f.primitives()[0]);
  EXPECT_EQ(box.path.bounds(), (ui::Rectangle{78, 42, 22, 16}));
  EXPECT_EQ(std::get<ui::Color>(box.style), (ui::Color{0.043137256f, 0.050980393f, 0.078431375f, 0.82f}));
  const auto& outline = std::get<ui::primitive::Stroke>(f.primitives()[1]);
  EXPECT_EQ(outline.path.bounds(), (ui::Rectangle{78.5f, 42.5f, 21, 15}));
  ASSERT_EQ(f.texts().size(), 1u);
  EXPECT_EQ(f.texts()[0].run.content, "12");
  EXPECT_EQ(f.texts()[0].position.x, 83);
  ui::Frame only_arabic(r, {400, 200});
  draw_boxed_label(only_arabic, "مؤشر", 10.4f, 20, LabelAlign::Centre, ui::kWhite, 11);
  ASSERT_EQ(only_arabic.primitives().size(), 2u);
  EXPECT_EQ(std::get<ui::primitive::Fill>(only_arabic.primitives()[0]).path.bounds(), (ui::Rectangle{5, 12, 10, 16}));
}

TEST(ChartLabels, LevelStyles) {
  const LevelStyle grey{ui::Color::rgb8(178, 181, 190), 1, false};
  EXPECT_EQ(level_style("GF"), (LevelStyle{ui::Color::rgb8(41, 98, 255), 2, false}));
  EXPECT_EQ(level_style("PW"), (LevelStyle{ui::Color::rgb8(224, 64, 251), 2, true}));
  EXPECT_EQ(level_style("put ↑"), (LevelStyle{ui::Color::rgb8(224, 64, 251, 0.55f), 1, true}));
  EXPECT_EQ(level_style("gf"), grey);
  EXPECT_EQ(level_style(" GF"), grey);
  EXPECT_EQ(level_style_for_label(" GF "), level_style("GF"));
  EXPECT_EQ(level_style_for_label("GF · 5,000.00"), level_style("GF"));
  EXPECT_EQ(level_style_for_label("3D·CW · 6,010 · SPY 601"), level_style("CW"));
  EXPECT_EQ(level_style_for_label("VMIN"), level_style("VMIN"));
}

TEST(ChartLabels, SameDayChangesSkipPairsAcrossNewYorkMidnight) {
  // 2025-03-20 23:50 and 2025-03-21 00:10 New York (UTC-4), then 00:20.
  const int64_t midnight = days_from_civil(2025, 3, 21) * 86'400 + 4 * 3600;
  const int64_t bars[] = {midnight - 600, midnight + 600, midnight + 1200, midnight + 1800};
  const std::pair<size_t, double> readings[] = {{0, 10}, {1, 12}, {2, 15}, {3, 14}};
  const int64_t day = days_from_civil(2025, 3, 21);
  EXPECT_EQ(same_day_changes(readings, bars, day, 24), (std::vector<double>{-1, 3}));
  EXPECT_EQ(same_day_changes(readings, bars, day, 1), (std::vector<double>{-1}));
  EXPECT_TRUE(same_day_changes(readings, bars, day - 1, 24).empty());
}

TEST(ChartLabels, ListReaders) {
  const auto items = boost::json::parse(
      R"([{"symbol":"NVDA","contrib_bp":2.5},{"symbol":"AAPL","contrib_bp":0},{"symbol":"MSFT","contrib_bp":"-1.5"},
          7,{"symbol":"X","contrib_bp":"n/a"}])");
  EXPECT_EQ(signed_contrib_items(items, true), (std::vector<std::pair<std::string, double>>{{"NVDA", 2.5}}));
  EXPECT_EQ(signed_contrib_items(items, false), (std::vector<std::pair<std::string, double>>{{"MSFT", -1.5}}));
  EXPECT_EQ(flow_tape_symbol_arg(",, ,^VIX,brk.b,???"), (std::vector<std::string>{"^VIX", "brk.b"}));
  EXPECT_EQ(flow_tape_symbol_arg("a,b,c,d,e,f,g,h,i,j,k,l,m,n").size(), 12u);
}

}  // namespace
}  // namespace kova::charts
