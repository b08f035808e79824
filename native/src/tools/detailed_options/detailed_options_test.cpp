#include "native/src/tools/detailed_options/detailed_options.h"

#include <cstdlib>
#include <filesystem>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/text/bilingual.h"
#include "native/src/charts/chart_sources.h"
#include "testing/fakes/option_chain_answers.h"
#include "native/src/ui/drawn_texts_test_support.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::detailed_options {
namespace {

OptionChainRow options_row(bool call, double strike, double volume, double bid, double ask, double delta) {
  OptionChainRow r;
  r.is_call = call;
  r.strike = strike;
  r.expiry = "2026-03-20";
  r.volume = volume;
  r.bid_volume_acc = bid;
  r.ask_volume_acc = ask;
  r.delta = delta;
  return r;
}

TEST(DetailedOptions, RowSentimentAndItsClamps) {
  struct Case {
    bool call;
    double bid, ask, delta, raw, adjusted;
  } cases[] = {
      {true, 0, 10, 0.6, 1, 1},       // bought at the ask, +0.2 clamped
      {false, 10, 0, -0.1, 1, 0.8},   // sold puts read bullish, -0.2 for a far put
      {true, 5, 5, 0.1, 0, -0.2},     // even split, far call
      {false, 2, 8, -0.7, -0.6, -0.4},
      {true, 0, 0, 1.7, 1, 1},        // no split: the delta clamped
      {false, 0, 0, -0.3, -0.3, -0.3},
  };
  for (const Case& c : cases) {
    const RowSentiment s = row_sentiment(c.call, c.bid, c.ask, c.delta);
    EXPECT_NEAR(s.raw, c.raw, 1e-12) << c.call << " " << c.delta;
    EXPECT_NEAR(s.adjusted, c.adjusted, 1e-12) << c.call << " " << c.delta;
  }
}

TEST(DetailedOptions, FoldsRowsByStrikeWithTheFilters) {
  std::vector<OptionChainRow> rows = {options_row(true, 100, 7, 0, 0, 0.5), options_row(false, 100, 10, 10, 0, -0.1),
                                      options_row(true, 95, 4, 1, 3, 0.7), options_row(false, 105, 0, 0, 0, -0.6)};
  rows[0].moneyness = "ATM";
  rows[2].moneyness = "ITM";
  rows[2].bid_volume = 2;
  rows[2].ask_volume = 0;
  rows[3].expiry = "2026-03-27";
  const std::vector<std::string> expiries{"2026-03-20", "2026-03-27"};
  std::vector<StrikeBin> bins = fold_strikes(rows, strike_filter({}, expiries));
  ASSERT_EQ(bins.size(), 3u);
  EXPECT_EQ(bins[1].strike, 100);
  EXPECT_EQ(bins[1].sold[0], 3) << "volume 7 without a split: 3 sold";
  EXPECT_EQ(bins[1].bought[0], 4) << "and 4 bought";
  EXPECT_EQ(bins[1].volume[0], 7);
  EXPECT_EQ(bins[1].volume[1], 10);
  EXPECT_NEAR(bins[1].weighted_sentiment[1], 0.8 * 10, 1e-12);
  EXPECT_EQ(bins[1].count, 2);
  EXPECT_EQ(bins[2].count, 1) << "a row without volume still counts";
  EXPECT_EQ(bins[2].volume[1], 0);

  struct Case {
    PaneParams params;
    std::vector<double> strikes;
  } cases[] = {
      {{{"side", "P"}}, {100, 105}},
      {{{"side", "C"}, {"money", "ITM"}}, {95}},
      {{{"money", "itm"}}, {95, 100, 105}},  // unknown: any
      {{{"exp", "2026-03-27"}}, {105}},
      {{{"exp", "2026-04-03"}}, {95, 100, 105}},  // not held: all
  };
  for (const Case& c : cases) {
    std::vector<double> got;
    for (const StrikeBin& b : fold_strikes(rows, strike_filter(c.params, expiries))) got.push_back(b.strike);
    EXPECT_EQ(got, c.strikes) << c.params.begin()->second;
  }
  const std::vector<StrikeBin> five = fold_strikes(rows, strike_filter({{"mode", "5min"}}, expiries));
  EXPECT_EQ(five[0].sold[0], 2);
  EXPECT_EQ(five[0].bought[0], 0) << "the 5-minute split 2/0 is used as it stands";
}

// The pane's drawn texts and, when asked, a screenshot.
class DetailedOptionsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::theme_for_look(ui::Look{});
    sources_.now_ms = [] { return int64_t{1'773'930'600'000}; };
  }
  std::string chain_path() const {
    return charts::chain_read_path(ReadParams{"SPX", &params_})->path;
  }
  void answer(const testing::ChainAnswerShape& shape) {
    const std::string path = chain_path();
    const ParsedAnswer parsed =
        detailed_options_parse(path, boost::json::parse(testing::option_chain_answer(shape)));
    cache_[ReadKey{"detailed-options", path}].model = std::get<PaneModel>(parsed);
  }
  std::vector<std::string> drawn(const std::string& shot = "") {
    const ui::Size size{1200, 1100};
    ViewCtx ctx{"detailed-options", &cache_, &params_, "SPX", nullptr, lang_};
    ctx.content_width = size.width;
    ctx.content_height = size.height;
    ctx.chart_sources = &sources_;
    ui::Renderer r;
    ui::UserInterface<PaneMsg> pane(size);
    pane.rebuild(detailed_options_view(ctx), r);
    pane.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)}, ui::Cursor::unavailable());
    std::vector<std::string> out;
    for (const ui::Layer& layer : r.layers().active_layers())
      for (const auto& entry : layer.text)
        for (const ui::TextItem& item : entry.items())
          if (const auto* p = std::get_if<ui::text_item::Paragraph>(&item))
            if (const auto buffer = p->buffer.lock(); buffer && !buffer->text.empty()) out.push_back(buffer->text);
    if (!shot.empty()) {
      const std::filesystem::path dir = ui::test_screenshots_dir();
      ui::SoftRenderer soft;
      ui::SoftSurface surface(int(size.width), int(size.height));
      surface.present(soft, ui::Viewport{size, 1}, ui::Color::rgb8(19, 23, 34), r.layers().active_layers());
      EXPECT_TRUE(ui::write_png(dir / shot, surface.buffer())) << shot;
    }
    return out;
  }
  bool shows(const std::string& text) {
    const std::vector<std::string> t = drawn();
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  PaneParams params_;
  ResponseCache cache_;
  Lang lang_ = Lang::en;
  ChartSources sources_;
};

TEST_F(DetailedOptionsViewTest, LoadingEmptyFilteredAndFailed) {
  EXPECT_TRUE(shows("Loading the option chain…"));
  lang_ = Lang::ar;
  EXPECT_TRUE(shows("جارٍ تحميل سلسلة العقود…"));
  lang_ = Lang::en;
  testing::ChainAnswerShape empty;
  empty.strikes = 0;
  answer(empty);
  EXPECT_TRUE(shows("No option rows for this symbol yet: the server may still be loading its chain."));
  answer(testing::ChainAnswerShape{.first_expiry = 20'532});
  params_["money"] = "ITM";
  answer(testing::ChainAnswerShape{.spot = 6003, .strikes = 1, .first_expiry = 20'532});
  EXPECT_TRUE(shows("No option rows match these filters.")) << "rows, none passing: the filter text";
  cache_[ReadKey{"detailed-options", chain_path()}] = ReadEntry{};
  cache_[ReadKey{"detailed-options", chain_path()}].error = read_error("No connection to the platform.");
  EXPECT_TRUE(shows("No connection to the platform."));
}

TEST_F(DetailedOptionsViewTest, HeaderAndEveryChartKindInBothLanguages) {
  answer(testing::ChainAnswerShape{.first_expiry = 20'532, .partial = true});
  const std::vector<std::string> t = drawn("detailed-options-volume-en.png");
  for (const char* want : {"Chain price", "6000.00", "Call volume", "Put volume", "Put / call", "Strikes", "20",
                           "Volume by side", "Sentiment (volume-weighted)"})
    EXPECT_NE(std::find(t.begin(), t.end(), want), t.end()) << want;
  params_["side"] = "P";
  const std::vector<std::string> puts = drawn();
  EXPECT_NE(std::find(puts.begin(), puts.end(), "…"), puts.end()) << "no call volume: put/call reads …";
  params_.erase("side");
  const std::pair<const char*, const char*> kinds[] = {
      {"sentiment", "Sentiment ratio (−1 … +1)"}, {"delta", "Delta (average per strike)"},
      {"gamma", "Gamma (average per strike)"},   {"theta", "Theta (average per strike)"},
      {"vega", "Vega (average per strike)"},     {"lambda", "Lambda (average per strike)"},
      {"spotGamma", "Gamma exposure"},           {"kovaGamma", "Call / put KOVA gamma"}};
  for (const auto& [kind, title] : kinds) {
    params_["chart"] = kind;
    EXPECT_TRUE(shows(title)) << kind;
  }
  params_["chart"] = "spotGamma";
  lang_ = Lang::ar;
  const std::vector<std::string> ar = drawn("detailed-options-spotgamma-ar.png");
  EXPECT_NE(std::find(ar.begin(), ar.end(), "سعر السلسلة"), ar.end());
}

TEST_F(DetailedOptionsViewTest, ReadsEveryChainForm) {
  struct Case {
    testing::ChainAnswerShape shape;
    PaneParams params;
    size_t rows;
    double spot;
    long no_gamma;
  } cases[] = {
      {{.form = testing::ChainAnswerForm::stable, .first_expiry = 20'532}, {}, 80, 6000, 0},
      {{.form = testing::ChainAnswerForm::zqf_legacy, .first_expiry = 20'532}, {{"csrc", "legacy"}}, 80, 6000, 0},
      {{.form = testing::ChainAnswerForm::zqf2, .first_expiry = 20'532, .percent_iv = true}, {{"csrc", "zqf2"}}, 80, 6000, 0},
      // No chain price: the first five rows cannot derive a gamma, the rest use their own price.
      {{.first_expiry = 20'532, .rows_without_spot = 5, .lower_case_type = true, .no_gamma = true}, {}, 80, 0, 5},
  };
  for (const Case& c : cases) {
    params_ = c.params;
    answer(c.shape);
    const OptionChainModel* chain = ready_answer<OptionChainModel>(Answers{"detailed-options", &cache_}, chain_path());
    ASSERT_TRUE(chain) << chain_path();
    EXPECT_EQ(chain->rows.size(), c.rows) << chain_path();
    EXPECT_EQ(chain->spot, c.spot) << chain_path();
    EXPECT_EQ(chain->expiries, (std::vector<std::string>{"2026-03-20", "2026-03-27"})) << chain_path();
    EXPECT_EQ(std::count_if(chain->rows.begin(), chain->rows.end(), [](const OptionChainRow& r) { return r.is_call; }), 40);
    EXPECT_EQ(std::count_if(chain->rows.begin(), chain->rows.end(), [](const OptionChainRow& r) { return !(r.gamma > 0); }),
              c.no_gamma);
  }
  EXPECT_EQ(chain_tool_reads(ReadParams{"SPX", &params_}).size(), 3u);
  EXPECT_TRUE(chain_tool_reads(ReadParams{"SPX?x", &params_}).empty());
  EXPECT_TRUE(std::holds_alternative<Error>(detailed_options_parse("core:greeks?symbol=SPX", boost::json::value())));
}

}  // namespace
}  // namespace kova::tools::detailed_options
