#include <cmath>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/chain/chain_snapshot_row.h"
#include "core/greeks/option_pricing.h"
#include "core/levels/consolidation.h"
#include "core/levels/family_book.h"
#include "core/levels/futures_chain.h"
#include "core/levels/futures_group.h"
#include "core/levels/gamma_rows.h"
#include "core/levels/level_groups.h"
#include "core/time/date_text.h"
#include "testing/family_book_columns.h"

namespace kova {
namespace {

ChainOptionRow grow(std::string right, double strike, int64_t expiry, double gamma, double oi, double vol = 0) {
  return ChainOptionRow{std::move(right), strike, expiry, gamma, oi, vol};
}

// ---- levels over gamma rows ----

TEST(GammaRows, ContractSizeScalesNetOnly) {
  const std::vector<ChainOptionRow> rows = {grow("C", 105, 0, 0.02, 100, 30), grow("P", 95, 0, 0.03, 200, 10),
                                            grow("c", 110, 0, 0.01, 50), grow("Put", 100, 0, 0.04, 80)};
  const auto g100 = levels_from_gamma_rows(rows, 100, 100);
  const auto g50 = levels_from_gamma_rows(rows, 100, 50);
  ASSERT_TRUE(g100 && g50);
  // The naive fold of the net at size 100.
  double net = 0;
  for (const auto& r : rows) {
    const double w = r.open_interest * (1 + std::min(r.volume / std::max(r.open_interest, 1.0), 1.0));
    net += (is_call_row(r) ? 1 : -1) * 0.01 * 100 * w * r.gamma * 100;
  }
  EXPECT_NEAR(*g100->net_gex, std::round(net * 100) / 100, 1e-9);
  EXPECT_NEAR(*g50->net_gex * 2, *g100->net_gex, 0.02);
  EXPECT_EQ(g100->gamma_flip, g50->gamma_flip);
  for (size_t i = 0; i < g100->profile.size(); ++i)
    EXPECT_EQ(g100->profile[i].net_spot_gamma, g50->profile[i].net_spot_gamma);
  EXPECT_EQ(g100->call_wall, 105);  // "c" is a call at 110 but smaller
  EXPECT_EQ(g100->put_wall, 95);
  ASSERT_TRUE(g100->call_wall_oi);
  EXPECT_EQ(*g100->call_wall_oi, 130);  // freshened: 100 × (1 + 0.3)
  EXPECT_EQ(g100->profile.size(), 4u);
}

TEST(GammaRows, EdgeCases) {
  EXPECT_FALSE(levels_from_gamma_rows({}, 100, 100));
  const std::vector<ChainOptionRow> rows = {grow("C", 100, 0, 0.02, 10)};
  EXPECT_FALSE(levels_from_gamma_rows(rows, 0, 100));
  EXPECT_FALSE(levels_from_gamma_rows(rows, NAN, 100));
  const std::vector<ChainOptionRow> bad = {grow("C", -1, 0, 0.02, 10)};
  EXPECT_FALSE(levels_from_gamma_rows(bad, 100, 100));
  // No volume: no volume levels; zero net is "flat" and still present.
  const std::vector<ChainOptionRow> flat = {grow("C", 100, 0, 0.02, 10), grow("P", 100, 0, 0.02, 10)};
  const auto g = levels_from_gamma_rows(flat, 100, 100);
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->vol_gamma_flip || g->vol_max_gex || g->vol_min_gex);
  EXPECT_EQ(g->regime, "flat");
  EXPECT_EQ(g->net_gex, 0);
  EXPECT_EQ(g->profile[0].call_vol, 0);
  EXPECT_EQ(g->call_wall_oi.has_value(), g->call_wall.has_value());
}

// ---- family book ----

TEST(FamilyBook, ReadsColumnsAndOptionalKeys) {
  auto o = family_book_json("SPY", {{"2026-12-18", {{600, false, 10, 0.25}, {4.5, true, 3, 0}, {601, false, 0, 0.2}}},
                                             {"2026-12-19", {}}},
                                     50);
  o["iv_ms"] = boost::json::array{1700000000000, 1.5};
  o["spot"] = -1;
  const auto book = parse_family_book(o);
  ASSERT_TRUE(book) << book.error();
  ASSERT_EQ(book->contracts.size(), 3u);
  EXPECT_EQ(book->contracts[1].strike, 4.5);
  EXPECT_TRUE(book->contracts[1].is_put);
  EXPECT_FALSE(book->contracts[1].has_iv);
  EXPECT_EQ(book->contracts[0].iv, 0.25);
  EXPECT_EQ(book->contracts[2].expiry_index, 0);
  EXPECT_EQ(book->mult, 50);
  EXPECT_FALSE(book->spot);
  ASSERT_EQ(book->iv_ms.size(), 2u);
  EXPECT_TRUE(book->iv_ms[0]);
  EXPECT_FALSE(book->iv_ms[1]);
}

TEST(FamilyBook, ErrorWords) {
  const auto base = family_book_json("SPX", {{"2026-12-18", {{6000, false, 1, 0.2}, {6005, false, 1, 0.2}, {6010, true, 1, 0.2}}}});
  struct Case {
    const char* name;
    std::function<void(boost::json::object&)> edit;
    const char* word;
  };
  const std::vector<Case> cases = {
      {"no root", [](auto& o) { o.erase("root"); }, "root"},
      {"expiry not text", [](auto& o) { o["expiries"] = boost::json::array{1}; }, "expiries"},
      {"n short", [](auto& o) { o["expiries"] = boost::json::array{"a", "b"}; }, "n"},
      {"n negative", [](auto& o) { o["n"] = boost::json::array{-3}; }, "n"},
      {"n beyond the cap", [](auto& o) { o["n"] = boost::json::array{10'000'001}; }, "n"},
      {"n sum wraps", [](auto& o) {
         o["expiries"] = boost::json::array{"a", "b"};
         o["n"] = boost::json::array{UINT64_MAX, 4};
       }, "n"},
      {"k line break", [](auto& o) { o["k"] = std::string(o["k"].as_string()) + "\n"; }, "base64"},
      {"k short", [](auto& o) { o["k"] = base64_i32_column({1, 2}); }, "column length"},
      {"iv missing", [](auto& o) { o.erase("iv"); }, "column"},
      {"p number", [](auto& o) { o["p"] = 3; }, "column"},
  };
  for (const Case& c : cases) {
    boost::json::object o = base;
    c.edit(o);
    const auto book = parse_family_book(o);
    ASSERT_FALSE(book) << c.name;
    EXPECT_EQ(book.error(), c.word) << c.name;
  }
  // "n" [3, 0]: all three contracts on the first expiry.
  boost::json::object two = base;
  two["expiries"] = boost::json::array{"2026-12-18", "2026-12-19"};
  two["n"] = boost::json::array{3, 0};
  const auto book = parse_family_book(two);
  ASSERT_TRUE(book);
  for (const auto& c : book->contracts) EXPECT_EQ(c.expiry_index, 0);
}

// ---- chain snapshot rows ----

TEST(ChainSnapshotRow, Table) {
  const auto row = [](const char* text) { return parse_chain_snapshot_row(boost::json::parse(text)); };
  const auto full = row(R"({"expiry":"2025-12-19T21:00:00Z","root":"SPXW","strike":4.5,"type":"P","bid":1,"ask":2,
                            "bid_size":10.0,"ask_size":5,"t":1,"as_of":2,"src":"chain"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->expiry, 20251219u);
  EXPECT_EQ(full->strike_milli, 4500u);
  EXPECT_TRUE(full->is_put);
  EXPECT_EQ(full->bid_size, 0u);
  EXPECT_EQ(full->ask_size, 5u);
  EXPECT_EQ(full->source, "chain");
  const auto plus = row(R"({"expiry":"+2025121","root":"X","strike":0.0005,"bid":1,"ask":2,"t":1,"as_of":2,"type":"p","src":"Chain"})");
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->expiry, 2025121u);
  EXPECT_EQ(plus->strike_milli, 1u);
  EXPECT_FALSE(plus->is_put);
  EXPECT_EQ(plus->source, "tape");
  EXPECT_EQ(row(R"({"expiry":"20251219","root":"X","strike":-5,"bid":1,"ask":2,"t":1,"as_of":2})")->strike_milli, 0u);
  EXPECT_FALSE(row(R"({"expiry":"2025-1-19","root":"X","strike":1,"bid":1,"ask":2,"t":1,"as_of":2})"));
  EXPECT_FALSE(row(R"({"expiry":"2025-12-19","root":"X","strike":1,"bid":1,"ask":2,"t":1.7e12,"as_of":2})"));
  EXPECT_FALSE(row(R"({"expiry":"2025-12-19","root":"X","strike":1,"bid":1,"ask":2,"t":1})"));
}

// ---- futures chain documents and their merge ----

boost::json::value chain_row(const char* sym, double strike, const char* right, double bid, double ask,
                             double last = 6000) {
  boost::json::object r;
  r["underlying"] = boost::json::object{{"symbol", sym}, {"last", last}};
  r["strike"] = strike;
  r["right"] = right;
  r["bid"] = bid;
  r["ask"] = ask;
  r["oi"] = 100;
  return r;
}

TEST(FuturesChainDoc, PricesGammaAndGroups) {
  const int64_t today = *parse_date_epoch_day("2026-12-10");
  boost::json::object doc;
  doc["expiry"] = "2026-12-18";
  doc["multiplier"] = 50;
  boost::json::array rows;
  rows.push_back(chain_row("ESZ6", 6000, "call", 40, 42));
  boost::json::value mid = chain_row("ESZ6", 6050, "p", 0, 2.5);
  mid.as_object()["mid"] = 70;
  rows.push_back(mid);
  boost::json::value settle = chain_row("ESZ6", 5950, "P", 0, 0);
  settle.as_object()["settle"] = 30;
  rows.push_back(settle);
  rows.push_back(chain_row("ESZ6", 5900, "P", 0, 0));  // no price: gamma 0, still a row
  rows.push_back(chain_row("ESZ6", 5800, "P", 1, 2, -1));  // negative last: skipped
  boost::json::value quoted = chain_row("ESH7", 6000, "C", 50, 52, 0);
  quoted.as_object()["underlying"].as_object()["bid"] = 100;
  quoted.as_object()["underlying"].as_object()["ask"] = 102;
  rows.push_back(quoted);
  doc["rows"] = std::move(rows);
  const auto d = parse_futures_chain_doc(doc, today);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->rows.size(), 5u);
  EXPECT_EQ(d->rows[0].right, "C");
  EXPECT_EQ(d->rows[1].right, "P");
  EXPECT_GT(d->rows[0].gamma, 0);
  EXPECT_GT(d->rows[1].gamma, 0);
  EXPECT_GT(d->rows[2].gamma, 0);
  EXPECT_EQ(d->rows[3].gamma, 0);
  ASSERT_EQ(d->groups.size(), 2u);
  EXPECT_EQ(d->groups[0].rows_named, 5u);
  EXPECT_EQ(d->groups[0].row_indices.size(), 4u);
  EXPECT_EQ(d->groups[1].prices[0], 101);
  // Black-76 gamma against an independent long-double closed form.
  const auto sigma = black76_implied_vol(41, 6000, 6000, 8 / 365.0, "C");
  ASSERT_TRUE(sigma);
  const long double s = static_cast<long double>(*sigma) * std::sqrt(8.0L / 365.0L);
  const long double d1 = (std::log(6000.0L / 6000.0L) + s * s / 2) / s;
  const long double ref = std::exp(-d1 * d1 / 2) / (6000.0L * std::sqrt(2 * 3.14159265358979323846L) * s);
  EXPECT_NEAR(d->rows[0].gamma, static_cast<double>(ref), 1e-12 * static_cast<double>(ref));
  // Central differences of the price in F: the same gamma within 1e-6.
  const auto b76 = [&](double f) {
    const double sd = *sigma * std::sqrt(8 / 365.0);
    const double e1 = (std::log(f / 6000) + sd * sd / 2) / sd;
    return f * 0.5 * std::erfc(-e1 / std::sqrt(2.0)) - 6000 * 0.5 * std::erfc(-(e1 - sd) / std::sqrt(2.0));
  };
  const double h = 0.5;
  EXPECT_NEAR((b76(6000 + h) - 2 * b76(6000) + b76(6000 - h)) / (h * h), d->rows[0].gamma, 1e-6 * 1e3 * d->rows[0].gamma);
  // "ok" false gives an empty, unusable-marked document; no expiry gives none.
  doc["ok"] = false;
  EXPECT_FALSE(parse_futures_chain_doc(doc, today)->ok);
  doc.erase("expiry");
  EXPECT_FALSE(parse_futures_chain_doc(doc, today));
}

FuturesChainDoc merge_doc(int64_t expiry, std::vector<UnderlyingGroup> groups, size_t rows) {
  FuturesChainDoc d;
  d.expiry = expiry;
  d.groups = std::move(groups);
  for (size_t i = 0; i < rows; ++i) d.rows.push_back(grow("C", 6000 + 5.0 * i, expiry, 0.001, 10));
  return d;
}

UnderlyingGroup merge_group(const char* sym, std::vector<size_t> idx, double price) {
  UnderlyingGroup g;
  if (sym) g.symbol = sym;
  g.row_indices = idx;
  g.prices.assign(idx.size(), price);
  g.rows_named = idx.size();
  return g;
}

TEST(MergedFuturesChain, FrontWindowAndNotes) {
  const int64_t today = 20'000;
  // ESH6 wins the tie on count by its smaller first index; an index past the
  // rows is ignored.
  FuturesChainDoc a = merge_doc(today + 3, {merge_group("ESZ5", {3, 4}, 6010), merge_group("ESH6", {0, 1, 99}, 6020)}, 5);
  a.groups[0].row_indices = {3, 4, 2};
  a.groups[0].prices = {6010, 6010, 6010};
  FuturesChainDoc late = merge_doc(today + 46, {merge_group("ESZ5", {0}, 1)}, 1);
  FuturesChainDoc past = merge_doc(today - 1, {merge_group("ESZ5", {0}, 1)}, 1);
  const std::vector<const FuturesChainDoc*> docs = {&late, &a, &past};
  const MergedFuturesChain m = merge_futures_chain("es", docs, today);
  ASSERT_TRUE(m.front);
  EXPECT_EQ(*m.front, "ESH6");
  EXPECT_EQ(m.spot, 6020);
  EXPECT_EQ(m.expiries.size(), 1u);
  EXPECT_EQ(m.rows.size(), 5u);
  EXPECT_FALSE(m.mismatch_note);

  FuturesChainDoc other = merge_doc(today, {merge_group("NQZ5", {}, 0), merge_group("NQH6", {}, 0)}, 0);
  other.groups[0].rows_named = 100;
  other.groups[1].rows_named = 20;
  const std::vector<const FuturesChainDoc*> only_other = {&other};
  const MergedFuturesChain n = merge_futures_chain("ES", only_other, today);
  ASSERT_TRUE(n.mismatch_note);
  EXPECT_EQ(*n.mismatch_note,
            "Contract mismatch: the ES chain names only other products' futures (NQH6, NQZ5). The ES levels shown are "
            "the platform's.");
  EXPECT_EQ(n.multiplier, 50);  // the table's, since the document names other products
  EXPECT_EQ(futures_root_of(" og "), "GC");
  EXPECT_TRUE(is_contract_of_root("ESZ25", "ES"));
  for (const char* bad : {"ESZ", "ESZ025", "ESA5", "MESZ5", ""}) EXPECT_FALSE(is_contract_of_root(bad, "ES")) << bad;
}

// ---- level groups ----

TEST(LevelGroups, WindowAndSets) {
  std::vector<ChainOptionRow> rows;
  for (int i = 1; i <= 45; ++i) rows.push_back(grow("P", 1000 - i, 10, 0.001, 10));
  for (int i = 1; i <= 10; ++i) rows.push_back(grow("C", 1000 + i, 10, 0.001, 10));
  rows.push_back(grow("C", 1000, 10, 0.001, 10));  // at the price: the lower side
  const auto near = rows_near_spot(rows, 1000);
  EXPECT_EQ(near.size(), 30u + 10u);
  EXPECT_EQ(std::min_element(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.strike < b.strike; })->strike, 971);
  EXPECT_EQ(rows_near_spot(rows, 0).size(), rows.size());

  const std::vector<ChainOptionRow> days = {grow("C", 1000, 13, 0.001, 10), grow("C", 1000, 19, 0.001, 10),
                                            grow("P", 990, 8, 0.001, 10)};
  const auto zero = level_groups_by_expiry(days, 1000, 100, "0dte", 10);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[0].dte, "all");
  EXPECT_EQ(zero[1].dte, "0");  // an expiry before today joins day 0
  EXPECT_EQ(zero[1].expiry, day_text(8));
  const auto weekly = level_groups_by_expiry(days, 1000, 100, "WEEKLY", 10);
  ASSERT_EQ(weekly.size(), 3u);
  EXPECT_EQ(weekly[2].dte, "3");
  EXPECT_EQ(level_groups_by_expiry(days, 1000, 100, "monthly", 10).size(), 4u);
  const std::vector<ChainOptionRow> six = {grow("C", 1000, 16, 0.001, 10)};
  EXPECT_TRUE(level_groups_by_expiry(six, 1000, 100, "0dte", 10).empty());
  EXPECT_TRUE(level_groups_by_expiry(six, NAN, 100, "all", 10).empty());
}

// ---- consolidation ----

TEST(Consolidation, TimeTexts) {
  const int64_t day = *parse_date_epoch_day("2025-12-19");
  const int64_t base = (day * 86400 + 14 * 3600 + 30 * 60 + 5) * 1000;
  EXPECT_EQ(parse_utc_datetime_ms("2025-12-19T14:30:05.123Z"), base);
  EXPECT_EQ(parse_utc_datetime_ms("2025-12-19T09:30:05-05:00"), base);
  EXPECT_EQ(parse_utc_datetime_ms("2025-12-19T14:30:05"), base);
  EXPECT_FALSE(parse_utc_datetime_ms("2025-12-19T09:30:05 EST"));
  EXPECT_FALSE(parse_utc_datetime_ms("2025-12-19 14:30"));
  EXPECT_FALSE(parse_utc_datetime_ms("2025-12-19"));
  EXPECT_EQ(format_utc_datetime(-1), "1969-12-31T23:59:59");
  EXPECT_EQ(format_utc_datetime(base + 999), "2025-12-19T14:30:05");
}

TEST(Consolidation, BookInputCutsAndGamma) {
  // 2026-12-18 is a Friday in standard time: 09:30 New York = 14:30 UTC.
  const int64_t day = *parse_date_epoch_day("2026-12-18");
  FamilyBook book;
  book.root = "SPX";
  book.expiries = {"2026-12-18", "2026-12-25"};
  book.contracts = {{true, 0.2, 6000, 10, 0, false}, {true, 18.5, 6100, 5, 1, true}, {false, 0, 6050, 7, 1, false}};
  const int64_t cut = day * 86'400'000 + (14 * 3600 + 1800) * 1000;
  const auto before = input_from_family_book(book, 6000, std::nullopt, std::nullopt, std::nullopt, cut - 1000, nullptr);
  const auto after = input_from_family_book(book, 6000, std::nullopt, std::nullopt, std::nullopt, cut, nullptr);
  EXPECT_EQ(before.rows.size(), 3u);
  EXPECT_EQ(after.rows.size(), 2u);
  book.root = "SPXW";
  EXPECT_EQ(input_from_family_book(book, 6000, {}, {}, {}, cut, nullptr).rows.size(), 3u);
  // PM contracts end at the close (16:00 New York = 21:00 UTC), not at the UTC day's end.
  const int64_t close = day * 86'400'000 + 21 * 3600 * 1000;
  EXPECT_EQ(input_from_family_book(book, 6000, {}, {}, {}, close - 1, nullptr).rows.size(), 3u);
  EXPECT_EQ(input_from_family_book(book, 6000, {}, {}, {}, close, nullptr).rows.size(), 2u);
  // Rate-0 gamma with T = 0.5 day on the expiry day, against a long-double closed form.
  const long double t = 0.5L / 365, sig = 0.2L, s = sig * std::sqrt(t);
  const long double d1 = (std::log(6000.0L / 6000.0L) + sig * sig * t / 2) / s;
  const long double ref = std::exp(-d1 * d1 / 2) / (s * std::sqrt(2 * 3.14159265358979323846L) * 6000.0L);
  EXPECT_NEAR(before.rows[0].gamma, static_cast<double>(ref), 1e-12 * static_cast<double>(ref));
  EXPECT_GT(before.rows[1].gamma, 0);  // 18.5 read as 0.185
  EXPECT_EQ(before.rows[2].gamma, 0);  // no volatility, still a row
  // A live map entry wins; 0 falls back to the book.
  LiveIvMap live{{LiveIvKey{day, 6'000'000, false}, 0.4}};
  const auto with_live = input_from_family_book(book, 6000, {}, {}, {}, cut - 1000, &live);
  EXPECT_LT(with_live.rows[0].gamma, before.rows[0].gamma);
}

TEST(Consolidation, ConvertSnapsToAnchorStrikes) {
  const std::vector<double> anchors = {6005, 6010};
  const std::vector<ChainOptionRow> spy = {grow("C", 600.5, 0, 0.01, 100, 10)};
  auto out = convert_member_rows(spy, 10.004, 100, 100, anchors, 5);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].strike, 6005);
  EXPECT_NEAR(out[0].gamma, 0.01 / 10.004, 1e-15);
  EXPECT_NEAR(out[0].open_interest, 100 / 10.004, 1e-9);
  const std::vector<double> far = {6000, 6015};
  EXPECT_EQ(convert_member_rows(spy, 10.004, 100, 100, far, 5)[0].strike, 6005);
  EXPECT_TRUE(convert_member_rows(spy, 0, 100, 100, far, 5).empty());
  // An ES member (size 50) against an SPX anchor (size 100) at ratio 1: OI halved.
  const std::vector<ChainOptionRow> es = {grow("C", 6000, 0, 0.01, 100)};
  EXPECT_EQ(convert_member_rows(es, 1, 50, 100, far, 5)[0].open_interest, 50);
}

ConsolidationInput cons_input(const char* kind, const char* sym, double spot, double size, double strike_step,
                              int64_t expiry) {
  ConsolidationInput in;
  in.kind = kind;
  in.symbol = sym;
  in.id = std::string(kind) + ":" + sym;
  in.price_of = sym;
  in.spot = spot;
  in.contract_size = size;
  for (int i = -10; i <= 10; ++i) {
    in.rows.push_back(grow("C", spot + i * strike_step, expiry, 0.001, 100 + i));
    in.rows.push_back(grow("P", spot + i * strike_step, expiry, 0.001, 120 - i));
  }
  return in;
}

TEST(Consolidation, FamilyGroupAndRefusals) {
  const int64_t now = int64_t{20'000} * 86'400'000 + 15 * 3600 * 1000;
  const auto group = futures_group_for_symbol("SPY");
  ASSERT_TRUE(group);
  std::vector<ConsolidationInput> inputs = {cons_input("rth", "SPXW", 6000, 100, 5, 20'001),
                                            cons_input("rth", "SPY", 600, 100, 1, 20'001),
                                            cons_input("rth", "SPX", 6000, 100, 5, 20'002),
                                            cons_input("futures", "ES", 6030, 50, 5, 20'001)};
  auto r = consolidate_family_group(*group, inputs, "all", now);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Waiting for the XSP member of the consolidation…");
  inputs.insert(inputs.begin() + 2, cons_input("rth", "XSP", 600, 100, 1, 20'001));
  inputs.back().spot = 0;
  EXPECT_EQ(consolidate_family_group(*group, inputs, "all", now).error().text,
            "Waiting for the ES member of the consolidation…");
  inputs.back().spot = 6030;
  r = consolidate_family_group(*group, inputs, "all", now);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->mode, "consolidated");
  EXPECT_EQ(r->source_symbol, "SPY");  // priced on the SPY chain
  EXPECT_EQ(r->spot, 600);
  ASSERT_EQ(r->members.size(), 5u);
  EXPECT_EQ(r->members[1].ratio_to_chart, 1);
  EXPECT_EQ(r->members[0].ratio_to_chart, 0.1);
  EXPECT_EQ(r->as_of->size(), 25u);
  EXPECT_EQ(r->age_sec, 0);
  double shares = 0;
  for (const auto& m : r->members) shares += m.share.value_or(0);
  EXPECT_NEAR(shares, 1, 1e-3);
  EXPECT_EQ(r->groups.front().dte, "all");
  EXPECT_EQ(consolidate_family_group(*group, inputs, "0dte", now - int64_t{86400000} * 10).error().text,
            "The platform has no levels for this source right now.");

  MergedFuturesChain chain;
  EXPECT_EQ(consolidate_futures_only("SPX", chain, "all", now).error().text,
            "This consolidation has members this device does not compute.");
  EXPECT_EQ(consolidate_futures_only("NG", chain, "all", now).error().text,
            "The chain this consolidation is priced on has no rows right now.");
  chain.mismatch_note = "note";
  EXPECT_EQ(consolidate_futures_only("NG", chain, "all", now).error().text, "note");
}

TEST(Consolidation, CloseRatioWithinTwelvePercent) {
  const int64_t now = int64_t{20'000} * 86'400'000;
  ConsolidationInput spx = cons_input("rth", "SPX", 6000, 100, 5, 20'001);
  spx.built_on = "close";
  spx.close_date = "2024-10-04";
  ConsolidationInput es = cons_input("futures", "ES", 6100, 50, 5, 20'001);
  es.settle = 6030;
  es.settle_date = "2024-10-04";
  std::vector<ConsolidationInput> list = {spx, es};
  auto r = consolidate_chains("rth", "SPX", list, "all", now);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->members[1].mapped_on, "close");
  EXPECT_EQ(r->members[1].ratio_to_chart, std::round(6000.0 / 6030 * 1e6) / 1e6);
  list[1].settle_date = "2024-10-03";
  EXPECT_EQ(consolidate_chains("rth", "SPX", list, "all", now)->members[1].mapped_on, "live");
}

}  // namespace
}  // namespace kova
