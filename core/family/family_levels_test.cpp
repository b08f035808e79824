#include "core/family/family_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <boost/json.hpp>

#include "core/json/json.h"

namespace kova {
namespace {

namespace bj = boost::json;

// An S&P answer priced in SPX at 5,600 with a 0dte group first and the "all"
// group second; the "all" group has 35 profile rows 25 points apart.
LevelsAnswer spx_answer() {
  LevelsAnswer a;
  a.mode = "consolidated";
  a.source_symbol = "SPX";
  a.price_of = "SPX";
  a.spot = 5600;
  a.as_of = "2026-10-14T14:30:00Z";
  a.walls_rule = "gamma";
  a.members.resize(2);
  a.members[0].symbol = "SPX";
  a.members[0].kind = "index";
  a.members[0].share = 0.8;
  a.members[1].symbol = "ES";
  a.members[1].kind = "futures";
  a.members[1].stale = true;
  LevelGroup zero;
  zero.dte = "0dte";
  zero.call_wall = 1;
  LevelGroup all;
  all.call_wall = 5700;
  all.put_wall = 5500;
  all.gamma_flip = 5625;
  all.zero_gamma = 5587.5;
  all.vol_gamma_flip = 5650;
  all.net_gex = 2.5e9;
  all.call_oi_max = 5800;
  all.regime = "positive";
  all.call_marker = SecondaryMarker{0.9615, 5750, MarkerKind::next};
  for (int i = 0; i < 35; ++i) {
    const double strike = 5175 + 25.0 * i;
    all.profile.push_back({strike, strike / 100, 1, -1, 10.0 + i, 20, 0, 0, 0});
  }
  a.groups = {zero, all};
  return a;
}

std::string text_of(const bj::value& v) { return std::string(v.as_string()); }

PriceBasis spy_basis(double price) { return PriceBasis{"SPY live, 560.00", "live", price, 1.26}; }

TEST(FamilyLevelsAnswer, ConvertedLevelsOnThePaneScale) {
  const bj::object out =
      family_levels_answer(spx_answer(), "spy", LevelSource::Consolidated, spy_basis(560));
  EXPECT_EQ(out.at("symbol"), "SPY");
  EXPECT_EQ(out.at("converted"), true);
  EXPECT_EQ(out.at("call_wall"), 570.0);
  EXPECT_EQ(out.at("put_wall"), 550.0);
  EXPECT_EQ(out.at("gamma_flip"), 562.5);
  EXPECT_EQ(out.at("zero_gamma"), 558.75);
  EXPECT_EQ(out.at("volume_gamma_flip"), 565.0);
  EXPECT_TRUE(out.at("volume_gex_max").is_null());
  EXPECT_EQ(out.at("net_gex_usd"), 2.5e9);  // never converted
  EXPECT_EQ(out.at("regime"), "positive");
  EXPECT_EQ(out.at("walls_rule"), "gamma");
  EXPECT_EQ(out.at("call_wall_secondary"),
            (bj::object{{"kind", "next"}, {"ratio", 0.9615}, {"strike", 575.0}}));
  EXPECT_TRUE(out.at("put_wall_secondary").is_null());
  EXPECT_EQ(out.at("unconverted"),
            (bj::object{{"call_wall", 5700.0}, {"gamma_flip", 5625.0}, {"put_wall", 5500.0}}));
  EXPECT_EQ(
      out.at("basis"),
      (bj::object{
          {"age_s", 1.3}, {"kind", "live"}, {"price", 560.0}, {"words", "SPY live, 560.00"}}));

  const bj::object& conv = out.at("conversion").as_object();
  EXPECT_EQ(conv.at("from"), "SPX");
  EXPECT_EQ(conv.at("to"), "SPY");
  EXPECT_EQ(conv.at("identity"), false);
  EXPECT_EQ(conv.at("ratio"), 0.1);
  EXPECT_EQ(conv.at("expected_ratio"), 0.1);
  EXPECT_EQ(conv.at("to_price"), 560.0);
  EXPECT_EQ(conv.at("to_price_state"), "live");

  const bj::object& source = out.at("source").as_object();
  EXPECT_EQ(source.at("mode_asked"), "consolidated");
  EXPECT_EQ(source.at("mode_used"), "consolidated");
  EXPECT_EQ(source.at("priced_in"), "SPX");
  EXPECT_EQ(source.at("source_kind"), "all option sources of the family");
  EXPECT_EQ(source.at("source_price"), 5600.0);
  EXPECT_TRUE(source.at("volume_date").is_null());
  EXPECT_EQ(
      source.at("members").as_array()[1],
      (bj::object{{"kind", "futures"}, {"share", nullptr}, {"source", "ES"}, {"stale", true}}));

  // 20 of the 35 rows nearest SPY's 560, by strike. 535 and 585 lie equally
  // far: the one earlier in the profile is kept.
  const bj::array& rows = out.at("gex_by_strike").as_array();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front().at("strike"), 535.0);
  EXPECT_EQ(rows.back().at("strike"), 582.5);
  EXPECT_EQ(
      rows.front(),
      (bj::object{{"call_oi", 17.0}, {"net_gex", 53.5}, {"put_oi", 20.0}, {"strike", 535.0}}));

  // Keys ascend in every object, so any writer gives the same text.
  std::string previous;
  for (const auto& kv : out) {
    EXPECT_LT(previous, std::string(kv.key()));
    previous = std::string(kv.key());
  }
  EXPECT_EQ(json::write(out, {json::KeyOrder::insertion}), json::write(out));
}

TEST(FamilyLevelsAnswer, IdentityAndGroupChoice) {
  LevelsAnswer a = spx_answer();
  a.walls_rule.reset();
  a.spot = std::numeric_limits<double>::quiet_NaN();
  const bj::object out = family_levels_answer(a, "SPX", LevelSource::Auto, std::nullopt);
  EXPECT_EQ(out.at("converted"), true);
  EXPECT_EQ(out.at("conversion").at("identity"), true);
  EXPECT_EQ(out.at("conversion").at("ratio"), 1.0);
  EXPECT_EQ(out.at("conversion").at("expected_ratio"), 1.0);
  EXPECT_EQ(out.at("call_wall"), out.at("unconverted").at("call_wall"));
  EXPECT_EQ(out.at("call_wall"), 5700.0);  // the "all" group, not the first one
  EXPECT_TRUE(out.at("basis").is_null());
  EXPECT_TRUE(out.at("source").at("source_price").is_null());
  EXPECT_EQ(out.at("walls_rule"), "open_interest");
  EXPECT_EQ(out.at("meaning").at("call_wall"),
            "the strike with the most call open interest (freshened by the day's volume), on "
            "either side of the price");
  EXPECT_EQ(out.at("gex_by_strike").as_array().size(), 20u);

  a.groups.erase(a.groups.begin() + 1);
  a.groups.push_back(a.groups.front());
  a.groups.back().dte = "weekly";
  a.groups.back().call_wall = 2;
  EXPECT_EQ(family_levels_answer(a, "SPX", LevelSource::Auto, std::nullopt).at("call_wall"), 1.0);

  a.groups.clear();
  const bj::object none = family_levels_answer(a, "SPX", LevelSource::Auto, std::nullopt);
  EXPECT_EQ(none.at("withheld"), "no level groups");
  EXPECT_EQ(none.size(), 3u);
}

TEST(FamilyLevelsAnswer, WithheldLevelsCarryTheirReason) {
  LevelsAnswer a = spx_answer();
  const bj::object out = family_levels_answer(a, "SPY", LevelSource::RthChain, spy_basis(700));
  EXPECT_FALSE(out.contains("call_wall"));
  EXPECT_EQ(out.at("converted"), false);
  const std::string withheld =
      "SPY 700.00 against SPX 5600.00 is a ratio of 0.1250, outside the family's expected 0.1000 "
      "(±10 %): the levels "
      "are withheld rather than drawn off-scale.";
  EXPECT_EQ(text_of(out.at("withheld")), withheld);
  EXPECT_EQ(text_of(out.at("note")),
            "These levels are in SPX's own price (5,600.00), NOT on SPY's scale: " + withheld +
                " Do not draw them on a SPY chart as they are.");
  EXPECT_EQ(out.at("unconverted").at("call_wall"), 5700.0);
  EXPECT_EQ(out.at("unconverted").at("net_gex_usd"), 2.5e9);
  EXPECT_EQ(out.at("unconverted").at("priced_in"), "SPX");
  EXPECT_EQ(out.at("source").at("mode_asked"), "rth");

  a.groups.clear();
  a.mode = "futures";
  a.price_of = "ES";
  a.volume_date = "2026-10-14";
  const bj::object bare = family_levels_answer(a, "NQ", LevelSource::Futures, std::nullopt);
  EXPECT_EQ(
      json::write(bare),
      R"({"source":{"as_of":"2026-10-14T14:30:00Z","members":[{"kind":"index","share":0.8,"source":"SPX",)"
      R"("stale":false},{"kind":"futures","share":null,"source":"ES","stale":true}],"mode_asked":"futures",)"
      R"("mode_used":"futures","priced_in":"ES","source_kind":"futures feed","source_price":5600.0,"stale":false,)"
      R"("volume_date":"2026-10-14"},"symbol":"NQ","withheld":"No price for NQ on this device yet, so the )"
      R"(levels from ES cannot be put on its scale."})");
}

TEST(FamilyLevelsAnswer, MarkerObjectsAndNotes) {
  EXPECT_EQ(json::write(
                secondary_marker_to_json(SecondaryMarker{std::nullopt, 99.5, MarkerKind::across})),
            R"({"kind":"across","ratio":null,"strike":99.5})");
  EXPECT_EQ(json::write(secondary_marker_to_json(
                SecondaryMarker{std::numeric_limits<double>::infinity(), 90, MarkerKind::next})),
            R"({"kind":"next","ratio":null,"strike":90.0})");

  const SecondaryMarker next{0.9615, 5750, MarkerKind::next};
  EXPECT_EQ(secondary_level_note(next, true, "5,750.00", false),
            "A second call level almost as large as the wall (96.15% of it) sits at 5,750.00; the "
            "wall itself is "
            "unchanged.");
  EXPECT_EQ(
      secondary_level_note(SecondaryMarker{0.97, 5450, MarkerKind::next}, false, "5,450.00", true),
      "مستوى بيع ثانٍ قريب من الجدار في الحجم (97% منه) عند 5,450.00؛ الجدار نفسه لم يتغير.");
  EXPECT_EQ(secondary_level_note(SecondaryMarker{std::nullopt, 5450, MarkerKind::next}, false,
                                 "5,450.00", false),
            "A second put level almost as large as the wall ( of it) sits at 5,450.00; the wall "
            "itself is unchanged.");
  EXPECT_EQ(
      secondary_level_note(SecondaryMarker{1.2, 99.7, MarkerKind::across}, true, "99.70", false),
      "A larger call level sits just below the current price at 99.70; it becomes the call wall if "
      "price trades "
      "below it.");
  EXPECT_EQ(
      secondary_level_note(SecondaryMarker{1.2, 100.3, MarkerKind::across}, false, "100.30", false),
      "A larger put level sits just above the current price at 100.30; it becomes the put wall if "
      "price trades "
      "above it.");

  const bj::object meaning = level_definitions(true);
  EXPECT_EQ(meaning.size(), 10u);
  EXPECT_EQ(meaning.at("walls_rule"), "gamma");
  EXPECT_EQ(meaning.at("put_wall"),
            "the strike at or below the price with the largest put gamma × open interest");
  EXPECT_EQ(meaning.at("call_wall_secondary"), meaning.at("put_wall_secondary"));
}

}  // namespace
}  // namespace kova
