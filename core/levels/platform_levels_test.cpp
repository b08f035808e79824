#include "core/levels/platform_levels.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <cmath>
#include <limits>

#include "core/levels/gamma_walls_rule.h"

namespace kova {
namespace {

LevelsResult read(std::string_view text) { return parse_platform_levels(boost::json::parse(text)); }

const char* const no_levels = "The platform has no levels for this source right now.";

TEST(PlatformLevels, RefusalsAndValidity) {
  const std::pair<const char*, const char*> failures[] = {
      {R"({"ok": false})", no_levels},
      {R"({"ok": false, "error": 5})", no_levels},
      {R"({"ok": false, "error": ""})", no_levels},
      {R"({"ok": false, "error": "warming", "spot": 100, "groups": [{}]})",
       "The platform is loading the chains; one moment."},
      {R"({"ok": false, "error": "Warming up"})", "The platform says: Warming up"},
      {R"({"spot": 100, "groups": []})", no_levels},
      {R"({"spot": 0, "groups": [{}]})", no_levels},
      {R"({"spot": -5, "groups": [{}]})", no_levels},
      {R"([1, 2])", no_levels},
      {R"(null)", no_levels},
  };
  for (const auto& [doc, text] : failures) {
    SCOPED_TRACE(doc);
    const LevelsResult r = read(doc);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, text);
  }
  for (const char* doc :
       {R"({"ok": true, "error": "warming", "spot": 100, "groups": [{}]})",
        R"({"ok": "false", "spot": 100, "groups": [{}]})", R"({"spot": 100, "groups": [7]})",
        R"({"use_client_path": true, "spot": 100, "groups": []})",
        R"({"use_client_path": true, "spot": 0, "groups": [{}]})"}) {
    SCOPED_TRACE(doc);
    const LevelsResult r = read(doc);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    if (!r->groups.empty()) {
      EXPECT_EQ(r->groups[0].dte, "all");
      EXPECT_FALSE(r->groups[0].call_wall);
      EXPECT_EQ(r->groups[0].regime, "");
    }
  }
}

TEST(PlatformLevels, ReadsAConsolidatedAnswerWhole) {
  const LevelsResult r = read(R"({
    "ok": true, "mode": "consolidated", "source": {"root": "ES"},
    "basis": {"symbol": "SPX", "price_of": "SPX", "spot": "5600.5", "built_on": "SPX chain", "close_date": "2026-10-13"},
    "as_of": "2026-10-14T14:30:00Z", "stale": false, "age_sec": "12", "volume_date": "2026-10-14",
    "contract_size": 100, "next_switch_at": "2026-10-14T20:00:00Z", "next_mode": "futures",
    "members": [
      {"id": "m1", "kind": "index", "symbol": "SPX", "price_of": "SPX", "spot": 5600.5, "ratio_to_chart": 1,
       "share": "0.7", "stale": false, "rows": 0, "built_on": "x", "mapped_on": "", "close_date": 3},
      {"symbol": "ES", "stale": true, "rows": 0.0},
      {"symbol": "SPY", "rows": "0"}, {"rows": 3}, 17
    ],
    "errors": {"b": "late", "a": 1},
    "groups": [
      {"dte": 0, "expiry": "2026-10-14", "levels": {"gammaFlip": 5610, "zeroGamma": "5590.25", "callWall": 5700,
        "putWall": 5500, "vgf": "nope", "volGammaFlip": 4410, "vmax": "5250.5", "volMaxGex": 1, "vmin": "inf",
        "netGex": -1.5e9, "regime": "negative", "callWallOI": 5750, "putWallOI": "5450", "callOiMax": 5800,
        "putOiMax": 5400},
       "profile": [{"strike": 5500, "netGex": "-10", "callGex": 1, "putGex": -11, "callOI": 100, "putOI": 200,
                    "callVol": 5, "putVol": 6, "netSpotGamma": 0.5},
                   {"strike": "0"}, {"strike": -10}, {"strike": "abc"}, {"netGex": 4}, 5,
                   {"strike": 5600, "netGex": "junk"}, {"strike": 5500, "callGex": 2}]},
      {"dte": -1}, {"dte": 7.0}, {"dte": 7.5}, {"dte": ""}, {"dte": null}, {"dte": "weekly"}
    ]})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  const LevelsAnswer& a = *r;
  EXPECT_EQ(a.mode, "consolidated");
  EXPECT_EQ(a.source_symbol, "SPX");
  EXPECT_EQ(a.price_of, "SPX");
  EXPECT_EQ(a.spot, 5600.5);
  EXPECT_EQ(a.built_on, "SPX chain");
  EXPECT_EQ(a.close_date, "2026-10-13");
  EXPECT_EQ(a.age_sec, 12);
  EXPECT_EQ(a.contract_size, 100);
  EXPECT_EQ(a.next_mode, "futures");
  EXPECT_EQ(a.walls_rule, std::nullopt);

  ASSERT_EQ(a.members.size(), 5u);
  EXPECT_EQ(a.members[0].share, 0.7);
  EXPECT_TRUE(a.members[0].no_rows);
  EXPECT_EQ(a.members[0].mapped_on, std::nullopt);   // empty text counts as missing
  EXPECT_EQ(a.members[0].close_date, std::nullopt);  // wrong type
  EXPECT_FALSE(a.members[1].no_rows);
  EXPECT_TRUE(a.members[1].stale);
  EXPECT_FALSE(a.members[2].no_rows);
  EXPECT_FALSE(a.members[3].no_rows);
  EXPECT_EQ(a.members[4].symbol, "");

  ASSERT_EQ(a.errors.size(), 2u);
  EXPECT_EQ(a.errors[0].key, "a");
  EXPECT_EQ(a.errors[0].message, "");
  EXPECT_EQ(a.errors[1].key, "b");
  EXPECT_EQ(a.errors[1].message, "late");

  ASSERT_EQ(a.groups.size(), 7u);
  const LevelGroup& g = a.groups[0];
  EXPECT_EQ(g.dte, "0");
  EXPECT_EQ(g.expiry, "2026-10-14");
  EXPECT_EQ(g.gamma_flip, 5610);
  EXPECT_EQ(g.zero_gamma, 5590.25);
  EXPECT_EQ(g.vol_gamma_flip, 4410);       // short key unparsable: long key read
  EXPECT_EQ(g.vol_max_gex, 5250.5);        // short key wins
  EXPECT_EQ(g.vol_min_gex, std::nullopt);  // "inf" is not finite
  EXPECT_EQ(g.net_gex, -1.5e9);
  EXPECT_EQ(g.put_wall_oi, 5450);
  EXPECT_EQ(g.regime, "negative");
  EXPECT_FALSE(g.call_marker);
  ASSERT_EQ(g.profile.size(), 3u);
  EXPECT_EQ(g.profile[0], (ProfileRow{5500, -10, 1, -11, 100, 200, 5, 6, 0.5}));
  EXPECT_EQ(g.profile[1], (ProfileRow{5600, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(g.profile[2].strike, 5500);  // duplicates kept in document order
  EXPECT_EQ(g.profile[2].call_gex, 2);
  const char* dtes[] = {"0", "-1", "7.0", "7.5", "", "all", "weekly"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(a.groups[i].dte, dtes[i]) << i;
}

TEST(PlatformLevels, PriceContextFallbacks) {
  auto r = read(
      R"({"mode": "Consolidated", "source": {"root": "ES"}, "basis": {"symbol": "SPX", "spot": 100},
                    "spot": "abc", "groups": [{}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source_symbol, "ES");  // only the exact word "consolidated" reads the basis symbol
  EXPECT_EQ(r->spot, 100);
  EXPECT_EQ(r->price_of, "");

  r = read(
      R"({"mode": "futures", "basis": {"price_of": "ES", "spot": 6000}, "price_of": "MES", "spot": "+6001.25",
               "groups": [{"levels": {"wallsRule": "gamma"}}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source_symbol, "");
  EXPECT_EQ(r->price_of, "MES");
  EXPECT_EQ(r->spot, 6001.25);
  EXPECT_EQ(r->walls_rule, "gamma");  // from the first group's levels

  r = read(R"({"spot": 1, "groups": [{}, {"levels": {"wallsRule": "gamma"}}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->walls_rule, std::nullopt);  // the second group is not consulted
}

TEST(PlatformLevels, NumbersAsText) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {R"("5250.5")", 5250.5},
      {R"("-1e3")", -1000},
      {R"("+2")", 2},
      {R"(".5")", 0.5},
      {R"("5.")", 5},
      {R"(" 5")", std::nullopt},
      {R"("5 ")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("inf")", std::nullopt},
      {R"("NaN")", std::nullopt},
      {R"("1e400")", std::nullopt},
      {R"("0x10")", std::nullopt},
      {R"("+-1")", std::nullopt},
      {R"("1e-400")", 0},
      {"12", 12},
      {"-3.25", -3.25},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"18446744073709551615", 18446744073709551615.0},
  };
  for (const auto& [json, want] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(read_level_number(boost::json::parse(json)), want);
  }
}

TEST(LevelsErrorText, CodesAndShownCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "The platform has no levels for this source right now."},
      {"no_rows", "The source has no option rows right now."},
      {"warming", "The platform is loading the chains; one moment."},
      {"basis_unavailable", "The chain this consolidation is priced on has no rows right now."},
      {"source_unavailable",
       "The futures options feed is not answering right now (open interest may still be loading)."},
      {"no_crypto_for_symbol", "This symbol has no crypto options."},
      {"no_futures_for_symbol",
       "This symbol has no futures options on the platform's futures feed."},
      {"NO_ROWS", "The platform says: NO_ROWS"},
      {" no_rows ", "The platform says:  no_rows "},
      {"closing", "The platform says: closing"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(levels_error_text(code), text) << code;

  // What a peer sends cannot reorder or flood the text: controls, direction
  // overrides and isolates are dropped, and the code is cut with an ellipsis.
  EXPECT_EQ(
      levels_error_text("bad\ncode\x1b[31m\xE2\x80\xAEreversed\xE2\x81\xA6x\xE2\x81\xA9\xC2\x85"),
      "The platform says: badcode[31mreversedx");
  EXPECT_EQ(levels_error_text("\xFF\xFEok"), "The platform says: ok");
  const std::string long_code(300, 'z');
  EXPECT_EQ(levels_error_text(long_code),
            "The platform says: " + std::string(64, 'z') + "\xE2\x80\xA6");
  const std::string arabic_64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "\xD8\xB3";  // 64 two-byte letters fit exactly
    return s;
  }();
  EXPECT_EQ(levels_error_text(arabic_64), "The platform says: " + arabic_64);
}

class GammaWallsRule : public testing::Test {
 protected:
  void SetUp() override { wall_marker_cache_clear(); }
  void TearDown() override { wall_marker_cache_clear(); }

  // Call wall 105 (call gex 10) and a candidate at 99.5 (call gex 12) between smaller strikes.
  static std::string document(double spot, const char* dte = "0dte", double at_99_5 = 12) {
    return fmt::format(
        R"({{"walls_rule": "gamma", "mode": "futures", "source": {{"root": "ES"}}, "price_of": "ES",
      "spot": {}, "groups": [{{"dte": "{}", "levels": {{"callWall": 105, "putWall": 95}},
        "profile": [{{"strike": 95, "putGex": -20}}, {{"strike": 96, "putGex": -1}}, {{"strike": 99, "callGex": 1}},
                    {{"strike": 99.5, "callGex": {}}}, {{"strike": 100.5, "callGex": 2}},
                    {{"strike": 105, "callGex": 10}}, {{"strike": 106, "callGex": 1}}]}}]}})",
        spot, dte, at_99_5);
  }
};

TEST_F(GammaWallsRule, MarkersStayStableFromOneAnswerToTheNext) {
  // First answer: 99.5 lies 0.3 % below the price, close enough to create the marker.
  auto first = read(document(99.8));
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->groups[0].call_marker);
  EXPECT_EQ(*first->groups[0].call_marker, (SecondaryMarker{1.2, 99.5, MarkerKind::across}));
  EXPECT_FALSE(first->groups[0].put_marker);
  EXPECT_TRUE(wall_marker_cache_get("ES|futures|ES|0dte").has_value());

  // Next answer: the price moved to 100 (0.5 % away). A fresh answer would not
  // create the marker, but the one shown last is kept.
  auto next = read(document(100, "0dte", 10));
  ASSERT_TRUE(next);
  ASSERT_TRUE(next->groups[0].call_marker);
  EXPECT_EQ(*next->groups[0].call_marker, (SecondaryMarker{1.0, 99.5, MarkerKind::across}));

  // The same document under another expiry selection has no earlier marker.
  auto other = read(document(100, "all", 10));
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->groups[0].call_marker);

  // An answer without a price resets the key: the marker is not carried further.
  auto use_client =
      read(R"({"walls_rule": "gamma", "mode": "futures", "source": {"root": "ES"}, "price_of": "ES",
                             "use_client_path": true, "spot": 0, "groups": [{"dte": "0dte"}]})");
  ASSERT_TRUE(use_client);
  EXPECT_FALSE(use_client->groups[0].call_marker);
  auto after_reset = read(document(100, "0dte", 10));
  EXPECT_FALSE(after_reset->groups[0].call_marker);
}

TEST_F(GammaWallsRule, OnlyTheExactRuleWordAppliesIt) {
  for (const char* rule : {"Gamma", "gamma ", "open_interest"}) {
    std::string doc = document(99.8);
    doc.replace(doc.find("\"gamma\""), 7, fmt::format("\"{}\"", rule));
    auto r = read(doc);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->groups[0].call_marker) << rule;
  }
  EXPECT_EQ(wall_marker_cache_size(), 0u);
}

TEST_F(GammaWallsRule, SumsRowsPerStrikeAndSharesKeysWithinAnAnswer) {
  LevelsAnswer a;
  a.spot = 5000;
  LevelGroup g;
  g.dte = "all";
  g.call_wall = 5010;
  const double inf = std::numeric_limits<double>::infinity();
  // 4990 sums |2| + |-3| (+ 0 for the infinite row) = 5 against the wall's 4:
  // only the sum outweighs the wall and makes an across marker.
  g.profile = {{4990, 0, 2, 0}, {4990, 0, -3, 0}, {4990, 0, inf, 0},
               {5000, 0, 0, 0}, {5010, 0, 4, 0},  {5020, 0, 1, 0}};
  a.groups = {g, g};
  a.groups[1].profile = {{4990, 0, 3.9, 0}, {5000, 0, 0, 0}, {5010, 0, 4, 0}, {5020, 0, 1, 0}};
  apply_gamma_walls_rule(a);
  ASSERT_TRUE(a.groups[0].call_marker);
  EXPECT_EQ(*a.groups[0].call_marker, (SecondaryMarker{1.25, 4990, MarkerKind::across}));
  // Group 2 shares the key "|||all" and receives group 1's marker as its
  // previous one: 3.9 / 4 = 0.975 is kept, though it would not be created.
  ASSERT_TRUE(a.groups[1].call_marker);
  EXPECT_EQ(*a.groups[1].call_marker, (SecondaryMarker{0.975, 4990, MarkerKind::across}));
  EXPECT_TRUE(wall_marker_cache_get("|||all").has_value());
}

TEST_F(GammaWallsRule, CacheHoldsAtMostTwoHundredKeys) {
  for (int i = 0; i < 200; ++i) wall_marker_cache_store("k" + std::to_string(i), {});
  EXPECT_EQ(wall_marker_cache_size(), 200u);
  wall_marker_cache_store("k7", {SecondaryMarker{1.5, 1, MarkerKind::across}, std::nullopt});
  EXPECT_EQ(wall_marker_cache_size(), 200u);
  wall_marker_cache_store("new", {});
  EXPECT_EQ(wall_marker_cache_size(), 1u);
  EXPECT_TRUE(wall_marker_cache_get("new"));
  EXPECT_FALSE(wall_marker_cache_get("k7"));
}

}  // namespace
}  // namespace kova
