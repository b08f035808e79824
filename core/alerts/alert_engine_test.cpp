#include "core/alerts/alert_engine.h"

#include <functional>
#include <random>
#include <span>

#include <gtest/gtest.h>

#include "core/alerts/alert_wording.h"

namespace kova::alerts {
namespace {

constexpr int64_t kT0 = 1'768'577'400'000;  // 2026-01-16 10:30 New York

Rule engine_rule(Measure m, double threshold, uint32_t window, uint32_t cooldown = 600) {
  Rule r;
  r.id = "r";
  r.name = "R";
  r.measure = m;
  r.threshold = threshold;
  r.window_secs = window;
  r.cooldown_secs = cooldown;
  return r;
}

struct PrintMaker {
  uint64_t next = 1;
  AlertPrint operator()(int64_t ms, int64_t cents, uint8_t side = 0, std::string contract = "C1",
                        std::string ticker = "SPY", int64_t size = 10) {
    AlertPrint p;
    p.time_ms = ms;
    p.premium_cents = cents;
    p.side = side;
    p.contract = std::move(contract);
    p.ticker = std::move(ticker);
    p.size = size;
    p.price = 1.5;
    p.fingerprint = next++;
    return p;
  }
};

TEST(AlertEngine, DuplicatePrintsCountOnce) {
  AlertEngine e = build_alert_engine({engine_rule(Measure::total_premium, 1, 0, 0)});
  PrintMaker mk;
  const AlertPrint p = mk(kT0, 100);
  EXPECT_EQ(evaluate_rules_on_print(e, p).size(), 1u);
  EXPECT_TRUE(evaluate_rules_on_print(e, p).empty());
  EXPECT_EQ(e.prints, 1u);
  EXPECT_EQ(e.duplicates, 1u);
  EXPECT_EQ(e.fired, 1u);
}

// The check holds the last 200,000 distinct prints: the oldest leaves as
// each new one comes.
TEST(AlertEngine, DuplicatesAreTheLast200000Prints) {
  AlertEngine e = build_alert_engine({engine_rule(Measure::total_premium, 1e12, 0, 0)});
  PrintMaker mk;
  for (size_t i = 0; i <= kDuplicateWindow; ++i) evaluate_rules_on_print(e, mk(kT0, 100));  // 1 .. 200,001
  AlertPrint again = mk(kT0, 100);
  again.fingerprint = 1;  // gone: counted anew, pushing 2 out
  evaluate_rules_on_print(e, again);
  again.fingerprint = 2;
  evaluate_rules_on_print(e, again);  // gone too, pushing 3 out
  again.fingerprint = 4;
  evaluate_rules_on_print(e, again);
  EXPECT_EQ(e.prints, kDuplicateWindow + 3);
  EXPECT_EQ(e.duplicates, 1u);
}

// The first 300 s of a watch: a ">=" rule on a growing measure fires as a
// lower bound; "<=" and net-premium rules are held back once per cooldown.
TEST(AlertEngine, IncompleteWindowsFireAsLowerBoundsOrAreHeld) {
  const struct {
    const char* what;
    Rule rule;
    bool fires;
  } cases[] = {
      {"bought >=", engine_rule(Measure::bought_premium, 100, 300), true},
      {"prints <=", [] { Rule r = engine_rule(Measure::prints, 5, 300); r.cmp = Cmp::le; return r; }(), false},
      {"net >=", engine_rule(Measure::net_premium, 100, 300), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AlertEngine e = build_alert_engine({c.rule});
    PrintMaker mk;
    evaluate_rules_on_print(e, mk(kT0, 50));
    auto fired = evaluate_rules_on_print(e, mk(kT0 + 10'000, 20'000));
    evaluate_rules_on_print(e, mk(kT0 + 20'000, 20'000));
    const RuleDetector& d = e.detectors[0];
    if (c.fires) {
      ASSERT_EQ(fired.size(), 1u);
      EXPECT_EQ(fired[0].caveat, static_cast<uint8_t>(GapReason::just_began));
      EXPECT_EQ(fired[0].value, 200.5);
      EXPECT_EQ(d.held_today, 0u);
    } else {
      EXPECT_TRUE(fired.empty());
      EXPECT_EQ(d.held_today, 1u);  // the second hold lies inside the cooldown
      EXPECT_EQ(e.held, 1u);
      EXPECT_EQ(d.last_held_reason, static_cast<uint8_t>(GapReason::just_began));
    }
  }
  // After the window has filled the same rule fires without the caveat.
  AlertEngine e = build_alert_engine({engine_rule(Measure::bought_premium, 100, 300)});
  PrintMaker mk;
  evaluate_rules_on_print(e, mk(kT0, 50));
  auto fired = evaluate_rules_on_print(e, mk(kT0 + 300'000, 20'000));
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].caveat, kNoCaveat);
}

TEST(AlertEngine, CooldownsPerGroup) {
  PrintMaker mk;
  AlertEngine every = build_alert_engine({engine_rule(Measure::total_premium, 1, 0, 0)});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(evaluate_rules_on_print(every, mk(kT0 + i, 100)).size(), 1u);
  AlertEngine e = build_alert_engine({engine_rule(Measure::total_premium, 1, 0, 60)});
  EXPECT_EQ(evaluate_rules_on_print(e, mk(kT0, 100, 0, "C1")).size(), 1u);
  EXPECT_TRUE(evaluate_rules_on_print(e, mk(kT0 + 30'000, 100, 0, "C1")).empty());
  EXPECT_EQ(evaluate_rules_on_print(e, mk(kT0 + 30'000, 100, 0, "C2")).size(), 1u);
  EXPECT_EQ(evaluate_rules_on_print(e, mk(kT0 + 60'000, 100, 0, "C1")).size(), 1u);
  EXPECT_EQ(e.detectors[0].fired_today, 3u);
}

TEST(AlertEngine, LatePrintsAndTheNewYorkDay) {
  Rule a = engine_rule(Measure::total_premium, 1, 60, 86'400);
  Rule b = a;
  b.id = "b";
  AlertEngine e = build_alert_engine({a, b});
  PrintMaker mk;
  evaluate_rules_on_print(e, mk(kT0, 100));
  EXPECT_TRUE(evaluate_rules_on_print(e, mk(kT0 - 62'000, 100)).empty());
  EXPECT_EQ(e.late, 1u);  // once, though late for both rules
  EXPECT_EQ(e.detectors[0].kept_prints, 1u);
  // New York midnight by the prints' own times ends the cooldowns and counts.
  const int64_t midnight = kT0 + (13 * 60 + 30) * 60'000LL;
  evaluate_rules_on_print(e, mk(midnight - 1'000, 100));
  EXPECT_EQ(e.detectors[0].fired_today, 1u);
  ASSERT_TRUE(e.detectors[0].windows.at("C1").last_fired_ms);
  evaluate_rules_on_print(e, mk(midnight + 1'000, 100, 0, "C9"));
  EXPECT_EQ(e.detectors[0].fired_today, 1u);  // the new day's first, in C9
  EXPECT_FALSE(e.detectors[0].windows.at("C1").last_fired_ms);
}

TEST(AlertEngine, MeasuresAndFacts) {
  GroupWindow w;
  EXPECT_EQ(measure_value(w, Measure::sold_to_bought), std::nullopt);  // nothing bought
  AlertEngine e = build_alert_engine({engine_rule(Measure::sold_to_bought, 0.5, 60)});
  PrintMaker mk;
  EXPECT_TRUE(evaluate_rules_on_print(e, mk(kT0, 10'000, 1)).empty());
  auto fired = evaluate_rules_on_print(e, mk(kT0 + 61'000, 10'000, 0, "C1", "SPY", 3));
  EXPECT_TRUE(fired.empty());  // the sold print left the window: ratio 0
  fired = evaluate_rules_on_print(e, mk(kT0 + 62'000, 40'000, 1, "C1", "SPY", 40));
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].value, 4.0);
  EXPECT_EQ(fired[0].facts.prints, 2u);
  EXPECT_EQ(fired[0].facts.span_ms, 1'000);
  EXPECT_EQ(fired[0].facts.largest_size, 40);
  EXPECT_EQ(fired[0].facts.largest_side, 1);
  EXPECT_EQ(fired[0].facts.bought, 100.0);
  EXPECT_EQ(fired[0].facts.sold, 400.0);
  // The largest print is recomputed once its holder leaves.
  RuleDetector d;
  d.rule = engine_rule(Measure::largest_print, 1, 60);
  GroupWindow& g = d.windows.insert("k", WindowTable::hash_key("k")).window;
  for (auto [t, c] : {std::pair<int64_t, int64_t>{kT0, 900}, std::pair<int64_t, int64_t>{kT0 + 1, 300}}) {
    g.prints.push_back({t, c, 1, 1, 0});
    g.bought_cents += c, g.total_cents += c, g.contracts += 1, g.largest_cents = std::max<int64_t>(g.largest_cents, c);
  }
  d.kept_prints = 2;
  expire_detector_windows(d, kT0 + 60'000);
  EXPECT_TRUE(g.largest_stale);
  EXPECT_EQ(measure_value(g, Measure::largest_print), 3.0);
  EXPECT_EQ(d.kept_prints, 1u);
}

TEST(AlertEngine, FloorForRulesOverEveryTicker) {
  Rule all = engine_rule(Measure::total_premium, 1, 0, 0);
  Rule listed = all;
  listed.id = "listed";
  listed.scope.tickers = {"SPY"};
  AlertEngine e = build_alert_engine({all, listed});
  e.floor = 25'000;
  PrintMaker mk;
  auto fired = evaluate_rules_on_print(e, mk(kT0, 1'000'000));  // $10,000
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].rule_id, "listed");
  EXPECT_FALSE(fired[0].floor_note);
  fired = evaluate_rules_on_print(e, mk(kT0, 2'500'000));
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].floor_note, 25'000);
  EXPECT_EQ(alert_caveat_text(fired[0], false), "10 contracts at 1.50, at the ask. Only prints of $25K or more were counted.");
}

TEST(AlertEngine, TooManyGroupsEvictTheLeastRecentlySeen) {
  AlertEngine e = build_alert_engine({engine_rule(Measure::total_premium, 1e9, 3600)});
  PrintMaker mk;
  for (int i = 0; i < 2000; ++i) evaluate_rules_on_print(e, mk(kT0 + i, 100, 0, "C" + std::to_string(i)));
  RuleDetector& d = e.detectors[0];
  EXPECT_EQ(d.windows.size(), 2000u);
  evaluate_rules_on_print(e, mk(kT0 + 5'000, 100, 0, "new"));
  EXPECT_EQ(d.windows.size(), 2000u - 201 + 1);
  EXPECT_FALSE(d.windows.contains("C200"));
  EXPECT_TRUE(d.windows.contains("C201"));
  EXPECT_EQ(d.kept_prints, 2000u - 201 + 1);
  EXPECT_EQ(d.gap_reason, static_cast<uint8_t>(GapReason::over_keep_limit));
  EXPECT_EQ(d.watch_since_ms, kT0 + 5'000);
}

TEST(AlertEngine, EvictedWindowsComeBackEmptyForNewKeys) {
  AlertEngine e = build_alert_engine({engine_rule(Measure::total_premium, 3, 3600)});
  PrintMaker mk;
  evaluate_rules_on_print(e, mk(kT0, 200, 0, "C0"));
  ASSERT_EQ(evaluate_rules_on_print(e, mk(kT0, 200, 0, "C0")).size(), 1u);  // $4: fired, cooling
  for (int i = 1; i < 2000; ++i) evaluate_rules_on_print(e, mk(kT0 + i, 100, 0, "C" + std::to_string(i)));
  // The evicted windows' sums, prints and cooldowns stay behind.
  EXPECT_TRUE(evaluate_rules_on_print(e, mk(kT0 + 5'000, 200, 0, "new")).empty());
  const RuleDetector& d = e.detectors[0];
  EXPECT_FALSE(d.windows.contains("C0"));
  EXPECT_EQ(d.windows.at("new").prints.size(), 1u);
  const auto fired = evaluate_rules_on_print(e, mk(kT0 + 5'001, 200, 0, "new"));
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].value, 4);
  EXPECT_EQ(fired[0].facts.prints, 2u);
}

// The sweeps by slot and by a walk of the table drop and evict the same
// windows: a busy stream over more contracts than the window limit, with
// ties in last-seen times, late prints, cooldowns and emptied windows.
TEST(AlertEngine, SweepsBySlotMatchAWalkOfTheTable) {
  Rule r = engine_rule(Measure::total_premium, 500, 60, 30);
  AlertEngine by_slot = build_alert_engine({r});
  AlertEngine by_walk = build_alert_engine({r});
  by_walk.detectors[0].seen_ordered = false;
  std::mt19937_64 rng(3);
  PrintMaker mk;
  int64_t t = kT0;
  size_t fired = 0;
  for (int i = 0; i < 60'000; ++i) {
    t += static_cast<int64_t>(rng() % 3) * 15;
    const int64_t at = rng() % 50 == 0 ? t - static_cast<int64_t>(rng() % 70'000) : t;
    const AlertPrint p = mk(at, static_cast<int64_t>(rng() % 60'000), static_cast<uint8_t>(rng() % 4),
                            "C" + std::to_string(rng() % 5'000));
    const auto a = evaluate_rules_on_print(by_slot, p);
    const auto b = evaluate_rules_on_print(by_walk, p);
    ASSERT_EQ(a.size(), b.size()) << i;
    for (size_t j = 0; j < a.size(); ++j) {
      EXPECT_EQ(a[j].contract, b[j].contract);
      EXPECT_EQ(a[j].value, b[j].value);
      EXPECT_EQ(a[j].facts, b[j].facts);
      EXPECT_EQ(a[j].caveat, b[j].caveat);
    }
    fired += a.size();
    const RuleDetector& x = by_slot.detectors[0];
    const RuleDetector& y = by_walk.detectors[0];
    ASSERT_EQ(x.windows.size(), y.windows.size()) << i;
    ASSERT_EQ(x.kept_prints, y.kept_prints) << i;
  }
  EXPECT_GT(fired, 1'000u);
  EXPECT_EQ(by_slot.late, by_walk.late);
  EXPECT_GT(by_slot.late, 0u);
}

// A test detector fed in blocks (look-ups started ahead) finds what it
// finds fed one print at a time: a stream over more contracts than the
// window limit, with prints sent twice, late prints and cooldowns, in
// blocks of uneven sizes.
TEST(AlertEngine, BlocksOfPrintsMatchOneAtATime) {
  Rule r = engine_rule(Measure::bought_premium, 400, 60, 30);
  std::mt19937_64 rng(8);
  PrintMaker mk;
  std::vector<AlertPrint> prints;
  int64_t t = kT0;
  for (int i = 0; i < 30'000; ++i) {
    t += static_cast<int64_t>(rng() % 3) * 20;
    const int64_t at = rng() % 60 == 0 ? t - static_cast<int64_t>(rng() % 70'000) : t;
    prints.push_back(mk(at, static_cast<int64_t>(rng() % 60'000), static_cast<uint8_t>(rng() % 3),
                        "C" + std::to_string(rng() % 4'000)));
    if (rng() % 40 == 0) prints.push_back(prints[rng() % prints.size()]);
  }
  RuleTestDetector one = new_rule_detector(r, 0);
  for (const AlertPrint& p : prints) detector_feed_print(one, p);
  RuleTestDetector blocks = new_rule_detector(r, 0);
  for (size_t at = 0; at < prints.size();) {
    const size_t n = std::min<size_t>(1 + rng() % 300, prints.size() - at);
    detector_feed_prints(blocks, std::span<const AlertPrint>(prints).subspan(at, n));
    at += n;
  }
  EXPECT_EQ(blocks.engine.duplicates, one.engine.duplicates);
  EXPECT_GT(one.engine.duplicates, 0u);
  EXPECT_EQ(blocks.engine.late, one.engine.late);
  EXPECT_EQ(blocks.engine.detectors[0].windows.size(), one.engine.detectors[0].windows.size());
  const DetectorSummary a = take_detector_summary(std::move(one));
  const DetectorSummary b = take_detector_summary(std::move(blocks));
  EXPECT_EQ(a.prints_considered, b.prints_considered);
  EXPECT_EQ(a.in_scope, b.in_scope);
  ASSERT_EQ(a.events.size(), b.events.size());
  EXPECT_GT(a.events.size(), 500u);
  for (size_t j = 0; j < a.events.size(); ++j) {
    EXPECT_EQ(a.events[j].contract, b.events[j].contract) << j;
    EXPECT_EQ(a.events[j].at_ms, b.events[j].at_ms) << j;
    EXPECT_EQ(a.events[j].value, b.events[j].value) << j;
    EXPECT_EQ(a.events[j].facts, b.events[j].facts) << j;
    EXPECT_EQ(a.events[j].caveat, b.events[j].caveat) << j;
  }
}

TEST(AlertEngine, RebuildKeepsUnchangedRules) {
  Rule a = engine_rule(Measure::total_premium, 1e9, 60);
  Rule b = a;
  b.id = "b";
  AlertEngine e = build_alert_engine({a, b});
  PrintMaker mk;
  evaluate_rules_on_print(e, mk(kT0, 100));
  b.threshold = 5e8;
  Rule bad = a;
  bad.id = "Bad";
  rebuild_detectors(e, {a, bad, b});
  ASSERT_EQ(e.detectors.size(), 2u);  // the invalid rule has no detector
  EXPECT_EQ(e.detectors[0].kept_prints, 1u);
  EXPECT_EQ(e.detectors[0].watch_state, WatchState::watching);
  EXPECT_EQ(e.detectors[1].kept_prints, 0u);
  EXPECT_EQ(e.detectors[1].watch_state, WatchState::armed);
}

TEST(AlertEngine, TestDetectorsCountButDisabledRulesNeverFire) {
  Rule r = engine_rule(Measure::total_premium, 1, 300);
  r.scope.tickers = {"SPY"};
  r.enabled = false;
  RuleTestDetector t = new_rule_detector(r, 0);
  PrintMaker mk;
  detector_feed_print(t, mk(kT0, 100));
  detector_feed_print(t, mk(kT0, 100, 0, "C1", "QQQ"));
  DetectorSummary s = take_detector_summary(std::move(t));
  EXPECT_EQ(s.prints_considered, 2u);
  EXPECT_EQ(s.in_scope, 1u);
  EXPECT_TRUE(s.events.empty());
  // Enabled, a test detector is complete from its first print.
  r.enabled = true;
  t = new_rule_detector(r, 0);
  detector_feed_print(t, mk(kT0, 100));
  s = take_detector_summary(std::move(t));
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].caveat, kNoCaveat);
}

TEST(AlertEngine, ScopeTable) {
  AlertPrint p;
  p.ticker = "SPY";
  p.put = true;
  p.side = 2;
  p.dte = 3;
  p.premium_cents = 1'000'000;
  const struct {
    const char* what;
    std::function<void(Scope&)> change;
    bool matches;
  } cases[] = {
      {"any", [](Scope&) {}, true},
      {"other ticker", [](Scope& s) { s.tickers = {"QQQ"}; }, false},
      {"calls", [](Scope& s) { s.type = ContractType::call; }, false},
      {"puts", [](Scope& s) { s.type = ContractType::put; }, true},
      {"bought side, mid print", [](Scope& s) { s.side = SideFilter::bought; }, false},
      {"dte 0..3", [](Scope& s) { s.dte_max = 3; }, true},
      {"dte 4..", [](Scope& s) { s.dte_min = 4; }, false},
      {"min $10,000", [](Scope& s) { s.min_premium = 10'000; }, true},
      {"min $10,000.01", [](Scope& s) { s.min_premium = 10'000.01; }, false},
  };
  for (const auto& c : cases) {
    Rule r;
    c.change(r.scope);
    EXPECT_EQ(scope_matches(r, p, 0), c.matches) << c.what;
  }
  Rule r;
  r.scope.dte_min = 0;
  p.dte.reset();
  EXPECT_FALSE(scope_matches(r, p, 0));  // a day bound needs a dte
}

}  // namespace
}  // namespace kova::alerts
