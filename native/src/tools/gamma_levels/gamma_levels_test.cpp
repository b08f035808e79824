#include "native/src/tools/gamma_levels/gamma_levels.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/chain/chain_answer.h"
#include "core/greeks/greeks_board.h"
#include "core/json/json.h"
#include "core/time/date_text.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/tools/gamma_levels/levels_table.h"

namespace kova::tools::gamma_levels {
namespace {

std::vector<std::string> glv_paths(const std::vector<ReadRequest>& reads) {
  std::vector<std::string> out;
  for (const ReadRequest& r : reads) out.push_back(r.path + " " + std::to_string(r.refresh_secs));
  return out;
}

constexpr const char* kSpxChain =
    "/api/accumulated-data?source=stable&underlyings=SPXW&strike_range=all&expiry_range=weekly&fields=standard";

std::string spx_seeded() { return fmt::format("core:greeks?symbol=SPX&seed={:x}", text_fingerprint(kSpxChain)); }

TEST(GammaLevelsReads, OwnReadsAndTheLevelRoad) {
  PaneParams params;
  const std::vector<std::string> own = {"/api/iv-tracking/indicator?symbol=SPX 30", std::string(kSpxChain) + " 60",
                                        "core:greeks?symbol=SPX 5", spx_seeded() + " 5"};
  EXPECT_EQ(glv_paths(gamma_levels_reads(ReadParams{"SPX", &params})), own);
  EXPECT_EQ(spx_seeded().find("seed=0"), std::string::npos) << "no padding";
  for (const char* bad : {"SPX&x=1", "", "S P"}) EXPECT_TRUE(gamma_levels_reads(ReadParams{bad, &params}).empty());

  ChartSources s;
  s.now_ms = [] { return (days_from_civil(2026, 3, 2) * 86'400 + 17 * 3600) * 1000; };
  ResponseCache cache;
  const Answers answers{"gamma-levels", &cache};
  // Auto without a levels answer: the levels read, then the own four.
  std::vector<std::string> got = glv_paths(
      gamma_levels_reads_with_answers(ReadParams{"SPX", &params, Lang::en, nullptr, &s}, answers));
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].substr(0, 26), "/api/levels?symbol=SPX&mod");
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), own);
  // The regular-hours chain of an index: only the own reads.
  params["lmode"] = "rth";
  got = glv_paths(
      gamma_levels_reads_with_answers(ReadParams{"SPX", &params, Lang::en, nullptr, &s}, answers));
  EXPECT_EQ(got, own);
  // A futures member in auto waits for its levels without the own reads.
  params.clear();
  got = glv_paths(
      gamma_levels_reads_with_answers(ReadParams{"ES", &params, Lang::en, nullptr, &s}, answers));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].substr(0, 11), "/api/levels");
}

TEST(GammaLevelsParse, IvTrackingAnswers) {
  const auto parse = [](std::string_view json) { return parse_iv_tracking(boost::json::parse(json)); };
  const Result<GexLevels> ticker = parse(
      R"({"underlying":"SPX","implied_volatility":"14.25","iv_rank":31,"realized_vol":{"hv20":null,"intraday":14.2},
          "gex":{"spot":6001.5,"net_gex_bn":1.234,"gamma_flip":5980,"call_wall":"6050","put_wall":5900,"regime":"positive",
                 "profile":[{"strike":5990,"net_gex":-2e8},{"strike":"6000","net_gex":3e8},{"strike":6010},
                            {"strike":6020,"net_gex":"x"},{"strike":6030,"net_gex":1e999}]}})");
  ASSERT_TRUE(ticker);
  EXPECT_EQ(ticker->spot, 6001.5) << "a ticker text as underlying: the price from gex spot";
  EXPECT_EQ(ticker->implied_volatility, 14.25);
  EXPECT_EQ(ticker->iv_rank, 31);
  EXPECT_EQ(ticker->realized_vol, 14.2);
  EXPECT_EQ(ticker->call_wall, 6050);
  EXPECT_EQ(ticker->regime, "positive");
  EXPECT_EQ(ticker->profile, (std::vector<std::pair<double, double>>{{5990, -2e8}, {6000, 3e8}}));
  EXPECT_FALSE(ticker->call_wall_secondary);

  const Result<GexLevels> bare = parse(R"({"underlying":101.5,"implied_volatility":20,"realized_vol":14.2})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->spot, 101.5);
  EXPECT_FALSE(bare->realized_vol) << "a plain number is not used";
  EXPECT_FALSE(bare->gamma_flip);
  EXPECT_TRUE(bare->profile.empty());
  EXPECT_EQ(bare->regime, "");

  for (const char* none : {R"({"gex":{"call_wall":1}})", R"({"underlying":"SPX"})", "[]", R"({"underlying":"nan"})"}) {
    const Result<GexLevels> r = parse(none);
    ASSERT_FALSE(r) << none;
    EXPECT_EQ(r.error().text, "No data for this symbol.");
  }
  // The parse routes by path; a levels error comes back cleaned.
  const ParsedAnswer failed =
      gamma_levels_parse_answer("/api/iv-tracking/indicator?symbol=SPX", boost::json::parse("{}"));
  EXPECT_EQ(std::get<Error>(failed).text, "No data for this symbol.");
}

TEST(GammaLevelsShapes, WindowsJsonAndTexts) {
  // 11 rows between 30 % and 39 % away: the last window tried; 12 within 6 %: stop at 6 %.
  std::vector<std::pair<double, double>> far;
  for (int i = 0; i < 11; ++i) far.push_back({130.0 + i * 0.5, 1});
  EXPECT_EQ(strike_window(far, 100, 0.5).size(), 11u);
  std::vector<std::pair<double, double>> near = far;
  for (int i = 0; i < 12; ++i) near.push_back({97.0 + i * 0.5, 1});
  EXPECT_EQ(strike_window(near, 100, 0.5).size(), 12u);
  EXPECT_TRUE(strike_window(near, 0, 0.5).empty()) << "price 0: no rows";

  std::vector<std::pair<double, double>> many;
  for (int i = 0; i < 45; ++i) many.push_back({100.0 + (i % 2 ? i : -i), i + 0.4});
  const boost::json::array kept = gex_by_strike_json(many, 100);
  ASSERT_EQ(kept.size(), 40u);
  for (size_t i = 1; i < kept.size(); ++i)
    EXPECT_LT(kept[i - 1].at("strike").to_number<double>(), kept[i].at("strike").to_number<double>());
  EXPECT_EQ(json::write(boost::json::value(gex_by_strike_json({{3, 1.6}, {1, -2.5}}, 2))),
            R"([{"net_gex":-3.0,"strike":1.0},{"net_gex":2.0,"strike":3.0}])");

  for (const auto& [v, text] : std::vector<std::pair<std::optional<double>, std::string>>{
           {1.234, "+1.23B"}, {-0.5, "-0.50B"}, {0.0, "+0.00B"}, {std::nullopt, "\u2013"}})
    EXPECT_EQ(net_gex_text(v), text);
}

TEST(GammaLevelsTable, MembersAmMonthliesAndWallMarks) {
  LevelMember spx;
  spx.symbol = "SPX";
  spx.no_rows = true;
  LevelMember es;
  es.symbol = "ES";
  es.share = 0.63;
  LevelMember ndx;
  ndx.symbol = "NDX";
  ndx.share = 0.2;
  ndx.stale = true;
  EXPECT_EQ(members_line({spx, es}, false), "SPX price only  ES 63%");
  EXPECT_EQ(members_line({ndx}, false), "NDX (AM monthlies) 20%·stale");
  EXPECT_EQ(am_monthlies_line({spx, es}, false), "AM monthlies not included yet (SPX): as on the platform");
  EXPECT_EQ(am_monthlies_line({ndx, es}, false), "AM monthlies included (NDX): as on the platform");
  EXPECT_EQ(am_monthlies_line({es}, false), "");
  LevelMember spxw = spx;
  spxw.symbol = "SPXW";
  EXPECT_TRUE(am_monthly_members({spxw}, true).empty()) << "only the exact roots";

  const SecondaryMarker next{0.9, 6060, MarkerKind::next};
  const SecondaryMarker across{std::nullopt, 5950, MarkerKind::across};
  const std::vector<charts::ChartMark> marks = ladder_next_wall_marks(next, across);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].label, "CW next");
  EXPECT_EQ(marks[1].label, "put \u2191");
  EXPECT_NEAR(marks[1].color.a, 0.55f, 0.002f);
  EXPECT_EQ(secondary_sub_line(across, true, "5950", false), "larger call below price 5950 \u2193");
  EXPECT_EQ(secondary_sub_line(next, false, "6060", true), "التالي 6060");
}

TEST(GammaLevelsTable, OneBookProvenance) {
  OneBookState off;
  EXPECT_EQ(device_provenance_text(3, 4.25, off, false), "device · futures chain pushed · 3 expiries · oldest quoted 4.2 s");
  OneBookState es{true, {"ES"}, 15'000};
  EXPECT_EQ(device_provenance_text(3, 4.25, es, false),
            "device · futures book pushed (one key) · 3 expiries · oldest quoted 4.2 s · read every 15 s");
  EXPECT_EQ(platform_provenance_text("NQ", false, es, false),
            "platform levels: this device computes one futures options book at a time within the live keys (ES now: "
            "the pane clicked last, else by name); click this pane to compute NQ here");
  EXPECT_EQ(platform_provenance_text("NQ", true, es, false),
            "platform levels until every expiry of the NQ options book has arrived on this device");
  EXPECT_EQ(platform_provenance_text("ES", false, es, false),
            "platform levels: ES's options book does not fit in this connection's live keys now")
      << "the pane's own book is not another";
  EXPECT_EQ(platform_provenance_text("NQ", false, off, false),
            "platform levels: NQ's options book does not fit in this connection's live keys now");
  OneBookState two{true, {"ES", "CL"}, 10'000};
  EXPECT_NE(platform_provenance_text("NQ", false, two, true).find("ES، CL"), std::string::npos);
}

TEST(GammaLevelsTable, StrikeBarVariants) {
  std::vector<ProfileRow> profile;
  for (int k = 0; k < 30; ++k) {
    ProfileRow r;
    r.strike = 6100 - 10 * k;  // descending in the answer
    r.net_gex = k - 15;
    r.call_oi = 100 + k;
    r.put_oi = 50;
    r.call_vol = 7;
    r.put_vol = 3;
    profile.push_back(r);
  }
  const charts::StrikeBarsChart v1 = levels_strike_bars(profile, 6000, TableVariant::vol_oi_gamma, "SPX", false);
  ASSERT_EQ(v1.panels.size(), 3u);
  EXPECT_EQ(v1.panels[0].title, "Volume");
  EXPECT_EQ(v1.panels[1].title, "Open interest");
  EXPECT_EQ(v1.panels[2].title, "Gamma exposure");
  EXPECT_EQ(v1.panels[2].series[0].name, "GEX");
  EXPECT_FALSE(v1.vertical);
  ASSERT_EQ(v1.strikes.size(), 30u) << "the 6 % window holds 12 rows or more: all 30 within 6 %";
  EXPECT_TRUE(std::is_sorted(v1.strikes.begin(), v1.strikes.end()));
  EXPECT_EQ(v1.panels[0].series[1].values.front(), -3) << "puts negated";
  EXPECT_EQ(v1.panels[1].series[0].values.front(), 129) << "the lowest strike first";
  EXPECT_EQ(v1.spot, 6000);
  const charts::StrikeBarsChart v2 = levels_strike_bars(profile, 6000, TableVariant::oi_gamma, "SPX", true);
  ASSERT_EQ(v2.panels.size(), 2u);
  EXPECT_EQ(v2.panels[0].title, "Open interest") << "canvas texts stay in English";
  EXPECT_TRUE(v2.vertical && v2.variant2);
  const charts::StrikeBarsChart none = levels_strike_bars(profile, 0, TableVariant::vol_oi_gamma, "SPX", false);
  EXPECT_TRUE(none.strikes.empty());
  EXPECT_FALSE(none.spot);
}

// A board of SPX contracts at `spot`, built at 12:00 New York on `day`.
GreeksBoard glv_board(int64_t day, double spot, std::vector<GreeksRow> rows) {
  GreeksBoard b;
  b.clock_ms = (day * 86'400 + 17 * 3600) * 1000;
  BoardFigures f;
  f.spot = spot;
  f.rows = std::move(rows);
  b.figures = std::move(f);
  return b;
}

GreeksRow glv_row(int64_t day, double strike, uint8_t right, double iv, double gamma = 0.002, double oi = 1000) {
  GreeksRow r;
  r.expiry_day = day;
  r.strike = strike;
  r.right = right;
  r.iv = iv;
  r.gamma = gamma;
  r.open_interest = oi;
  return r;
}

TEST(GammaLevelsDevice, LiveSetFromTheChainAndBoard) {
  const int64_t day = days_from_civil(2026, 3, 2);
  std::vector<GreeksRow> rows = {glv_row(day, 100, 0, 0.20), glv_row(day, 100, 1, 0.30),
                                 glv_row(day, 105, 0, 0.25), glv_row(day + 7, 100, 0, 0.5),
                                 glv_row(day, 95, 1, 0.28)};
  StableChainAnswer chain;
  for (const GreeksRow& r : rows) chain.keys.push_back(*chain_contract_key(r.expiry_day, r.right, r.strike));
  chain.keys.push_back(*chain_contract_key(day, 0, 500));  // not on the board
  const GreeksBoard board = glv_board(day, 101, rows);
  const std::optional<local::LocalAnswer> got = device_live_levels(local::LocalAnswer::of(chain), board);
  ASSERT_TRUE(got && got->get<DeviceLiveLevels>());
  const DeviceLiveLevels& live = *got->get<DeviceLiveLevels>();
  // The nearest expiry's strike nearest 101 is 100: the mean of 20 and 30.
  ASSERT_TRUE(live.atm_iv_pct);
  EXPECT_DOUBLE_EQ(*live.atm_iv_pct, 25);
  // Today's contracts count a quarter day.
  std::vector<GammaContractRow> expect;
  for (const GreeksRow& r : rows)
    expect.push_back({r.iv, std::max(double(r.expiry_day - day), 0.25) / 365, r.strike, r.gamma, r.open_interest,
                      r.right == 0});
  const std::optional<GammaLevelSet> direct = gamma_levels_from_profile(expect, 101);
  ASSERT_TRUE(direct);
  EXPECT_EQ(live.levels.zero_gamma, direct->zero_gamma);
  EXPECT_EQ(live.levels.net_gex_bn, direct->net_gex_bn);
  ASSERT_EQ(live.levels.rows.size(), direct->rows.size());

  // The board's own walls win over the computed ones; rows stay computed.
  GreeksBoard own = board;
  GammaLevelSet set;
  set.call_wall = 110;
  set.call_wall_secondary = SecondaryMarker{0.9, 112, MarkerKind::next};
  own.figures->level_set = set;
  const auto with_own = device_live_levels(local::LocalAnswer::of(chain), own);
  EXPECT_EQ(with_own->get<DeviceLiveLevels>()->levels.call_wall, 110);
  EXPECT_EQ(with_own->get<DeviceLiveLevels>()->levels.rows.size(), direct->rows.size());

  // No board, another model, or no shared contract: nothing.
  GreeksBoard empty;
  EXPECT_FALSE(device_live_levels(local::LocalAnswer::of(chain), empty));
  EXPECT_FALSE(device_live_levels(local::LocalAnswer::of(1), board));
  StableChainAnswer other;
  other.keys.push_back(*chain_contract_key(day, 0, 500));
  EXPECT_FALSE(device_live_levels(local::LocalAnswer::of(other), board));
}

TEST(GammaLevelsAgent, ThreeFormsByteForByte) {
  ChartSources s;
  s.now_ms = [] { return (days_from_civil(2026, 3, 2) * 86'400 + 17 * 3600) * 1000; };
  PaneParams params{{"lmode", "rth"}};
  ResponseCache cache;
  ViewCtx ctx{"gamma-levels", &cache, &params, "SPX", nullptr, Lang::en};
  ctx.chart_sources = &s;
  const auto agent = [&] { return json::write(*gamma_levels_agent_read(ctx)); };
  EXPECT_EQ(agent(), R"({"computed_by":"none","why":"not read yet"})");
  GreeksBoard no_board;
  no_board.message = "the option chain has not arrived yet";
  cache[ReadKey{"gamma-levels", "core:greeks?symbol=SPX"}].model = PaneModel::make(no_board);
  EXPECT_EQ(agent(), R"({"computed_by":"none","why":"the option chain has not arrived yet"})");

  const std::string iv_path = "/api/iv-tracking/indicator?symbol=SPX";
  cache[ReadKey{"gamma-levels", iv_path}].model = std::get<PaneModel>(gamma_levels_parse_answer(
      iv_path, boost::json::parse(R"({"underlying":6000,"implied_volatility":14.5,"iv_rank":30,
        "realized_vol":{"hv20":12.5},"gex":{"net_gex_bn":1.5,"gamma_flip":5980,"call_wall":6050,"put_wall":5900,
        "regime":"positive","profile":[{"strike":6010,"net_gex":2.6},{"strike":5990,"net_gex":-1}]}})")));
  EXPECT_EQ(agent(),
            R"({"atm_iv_pct":14.5,"call_wall":6050.0,"computed_by":"platform_snapshot","gamma_flip":5980.0,)"
            R"("gex_by_strike":[{"net_gex":-1.0,"strike":5990.0},{"net_gex":3.0,"strike":6010.0}],)"
            R"("iv_rank":30.0,"net_gex_bn":1.5,"price":6000.0,"put_wall":5900.0,"realized_vol":12.5,"regime":"positive"})");

  GreeksBoard board = glv_board(days_from_civil(2026, 3, 2), 6000, {});
  cache[ReadKey{"gamma-levels", "core:greeks?symbol=SPX"}].model = PaneModel::make(board);
  DeviceLiveLevels live;
  live.levels.spot = 6001;
  live.levels.call_wall = 6100;
  live.levels.call_wall_secondary = SecondaryMarker{0.5, 6120, MarkerKind::next};
  live.levels.regime = "negative";
  live.levels.net_gex_bn = -0.25;
  live.levels.rows = {{6000, 10, -4, 6.4}};
  cache[ReadKey{"gamma-levels", spx_seeded()}].model = PaneModel::make(live);
  EXPECT_EQ(
      agent(),
      R"({"atm_iv_pct":14.5,"call_wall":6100.0,"call_wall_secondary":{"kind":"next","ratio":0.5,"strike":6120.0},)"
      R"("computed_by":"device_live","gamma_flip":null,"gex_by_strike":[{"net_gex":6.0,"strike":6000.0}],)"
      R"("iv_rank":30.0,"net_gex_bn":-0.25,"price":6001.0,"put_wall":null,"put_wall_secondary":null,)"
      R"("realized_vol":12.5,"regime":"negative"})");
}

}  // namespace
}  // namespace kova::tools::gamma_levels
