#include "core/alerts/rule.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace kova::alerts {
namespace {

using K = RuleProblem::Kind;

Rule valid_rule() {
  Rule r;
  r.id = "big-buys";
  r.name = "Big buys";
  r.threshold = 1'000'000;
  return r;
}

const std::string kMinimal =
    R"({"v":1,"id":"r1","name":"R","measure":"bought_premium","cmp":">=","threshold":5})";

TEST(AlertRule, MinimalTextTakesTheDefaults) {
  auto r = add_rule_from_text(kMinimal);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->enabled);
  EXPECT_EQ(r->author, Author::me);
  EXPECT_EQ(r->scope, Scope{});
  EXPECT_EQ(r->group, Group::contract);
  EXPECT_EQ(r->window_secs, 0u);
  EXPECT_EQ(r->cooldown_secs, 600u);
}

TEST(AlertRule, TextsTheReaderRefuses) {
  const std::string base = R"({"v":1,"id":"r1","name":"R","measure":"bought_premium","cmp":">=")";
  const struct {
    std::string text;
    K kind;
  } cases[] = {
      {base + "}", K::BadJson},                                    // no threshold
      {base + R"(,"threshold":1,"window_sec":5})", K::BadJson},    // unknown key
      {base + R"(,"threshold":1,"threshold":2})", K::BadJson},     // repeated key
      {base + R"(,"threshold":1,"scope":{"type":"Call"}})", K::BadJson},
      {base + R"(,"threshold":1} {})", K::BadJson},                // a second value
      {base + R"(,"threshold":1,"window_secs":-1})", K::BadJson},
      {base + R"(,"threshold":1,"window_secs":4294967296})", K::BadJson},
      {base + R"(,"threshold":1,"scope":{"dte_min":1.5}})", K::BadJson},
      {"[]", K::BadJson},
      {R"({"v":2,"id":"r1","name":"R","measure":"prints","cmp":">=","threshold":1})", K::UnsupportedVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = add_rule_from_text(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_LE(r.error().text.size(), 160u * 4);
  }
  // 4096 bytes are read; 4097 are refused unread.
  std::string padded = kMinimal;
  padded.insert(padded.size() - 1, std::string(4096 - padded.size(), ' '));
  EXPECT_TRUE(add_rule_from_text(padded));
  EXPECT_EQ(add_rule_from_text(padded + " ").error().kind, K::TooLarge);
}

TEST(AlertRule, TidyingTickersAndName) {
  Rule r = valid_rule();
  r.scope.tickers = {" spy", "$qqq", "SPY", "", " $ "};
  r.name = "  Big\tbuys ";
  r = normalize_rule(r);
  EXPECT_EQ(r.scope.tickers, (std::vector<std::string>{"SPY", "QQQ"}));
  EXPECT_EQ(r.name, "Big buys");
  r.name = "\n line\r\nbreak ";
  EXPECT_EQ(normalize_rule(r).name, "line break");
  r.name = "   ";
  EXPECT_EQ(validate_rule(normalize_rule(r))->kind, K::BadName);
}

TEST(AlertRule, CheckOrderAndLimits) {
  auto with = [](auto change) {
    Rule r = valid_rule();
    change(r);
    return validate_rule(r);
  };
  const std::string arabic80 = [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "ب";
    return s;
  }();
  std::vector<std::string> tickers61;
  for (int i = 0; i < 61; ++i) tickers61.push_back("T" + std::to_string(i));
  const struct {
    const char* what;
    std::optional<RuleProblem> expected;
    std::function<void(Rule&)> change;
  } cases[] = {
      {"version 2", RuleProblem{K::UnsupportedVersion, {}, 2}, [](Rule& r) { r.v = 2; }},
      {"upper-case id", RuleProblem{K::BadId, {}, 0}, [](Rule& r) { r.id = "Big"; }},
      {"41-byte id", RuleProblem{K::BadId, {}, 0}, [](Rule& r) { r.id = std::string(41, 'a'); }},
      {"40-byte id", std::nullopt, [](Rule& r) { r.id = std::string(40, 'a'); }},
      {"bell in name", RuleProblem{K::BadName, {}, 0}, [](Rule& r) { r.name = "a\x07"; }},
      {"C1 control in name", RuleProblem{K::BadName, {}, 0}, [](Rule& r) { r.name = "a\u0085"; }},
      {"80 Arabic letters", std::nullopt, [&](Rule& r) { r.name = arabic80; }},
      {"81 Arabic letters", RuleProblem{K::BadName, {}, 0}, [&](Rule& r) { r.name = arabic80 + "ب"; }},
      {"61 tickers", RuleProblem{K::TooManyTickers, {}, 61}, [&](Rule& r) { r.scope.tickers = tickers61; }},
      {"slash ticker", RuleProblem{K::BadTicker, "BRK/B", 0}, [](Rule& r) { r.scope.tickers = {"SPY", "BRK/B"}; }},
      {"9-letter ticker", RuleProblem{K::BadTicker, "ABCDEFGHI", 0}, [](Rule& r) { r.scope.tickers = {"ABCDEFGHI"}; }},
      {"long ticker cut", RuleProblem{K::BadTicker, "ABCDEFGHIJKL", 0},
       [](Rule& r) { r.scope.tickers = {"ABCDEFGHIJKLMN"}; }},
      {"window 3600", std::nullopt, [](Rule& r) { r.window_secs = 3600; }},
      {"window 3601", RuleProblem{K::WindowTooLong, {}, 3601}, [](Rule& r) { r.window_secs = 3601; }},
      {"quiet 86400", std::nullopt, [](Rule& r) { r.cooldown_secs = 86'400; }},
      {"quiet 86401", RuleProblem{K::QuietTooLong, {}, 0}, [](Rule& r) { r.cooldown_secs = 86'401; }},
      {"window without quiet", RuleProblem{K::WindowNeedsQuiet, {}, 0},
       [](Rule& r) { r.window_secs = 60, r.cooldown_secs = 0; }},
      {"single print without quiet", std::nullopt, [](Rule& r) { r.cooldown_secs = 0; }},
      {"threshold 1e12", std::nullopt, [](Rule& r) { r.threshold = 1e12; }},
      {"threshold 1.5e12", RuleProblem{K::BadThreshold, {}, 0}, [](Rule& r) { r.threshold = 1.5e12; }},
      {"threshold NaN", RuleProblem{K::BadThreshold, {}, 0}, [](Rule& r) { r.threshold = NAN; }},
      {"negative net", std::nullopt, [](Rule& r) { r.measure = Measure::net_premium, r.threshold = -5; }},
      {"negative bought", RuleProblem{K::ThresholdSign, {}, 0}, [](Rule& r) { r.threshold = -5; }},
      {"ratio 0 before its window", RuleProblem{K::ThresholdSign, {}, 0},
       [](Rule& r) { r.measure = Measure::sold_to_bought, r.threshold = 0; }},
      {"ratio without window", RuleProblem{K::RatioNeedsWindow, {}, 0},
       [](Rule& r) { r.measure = Measure::bought_to_sold, r.threshold = 2; }},
      {"dte 3..2", RuleProblem{K::DteRange, {}, 0}, [](Rule& r) { r.scope.dte_min = 3, r.scope.dte_max = 2; }},
      {"dte_max 0 alone", std::nullopt, [](Rule& r) { r.scope.dte_max = 0; }},
      {"dte_min 5001", RuleProblem{K::DteRange, {}, 0}, [](Rule& r) { r.scope.dte_min = 5001; }},
      {"min premium -1", RuleProblem{K::BadMinPremium, {}, 0}, [](Rule& r) { r.scope.min_premium = -1; }},
      {"min premium -0", std::nullopt, [](Rule& r) { r.scope.min_premium = -0.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(with(c.change), c.expected);
  }
}

TEST(AlertRule, ProblemTextsInBothLanguages) {
  const struct {
    RuleProblem problem;
    const char* en;
    const char* ar;
  } cases[] = {
      {{K::TooManyTickers, {}, 61},
       "A rule can name at most 60 tickers (61 given). Leave the box empty for all tickers.",
       "القاعدة تقبل 60 رمزاً على الأكثر (المدخل 61). اترك الخانة فارغة لكل الرموز."},
      {{K::WindowTooLong, {}, 3601}, "The window can be at most 3600 seconds (3601 given).",
       "النافذة الزمنية لا تتجاوز 3600 ثانية (المدخل 3601)."},
      {{K::UnsupportedVersion, {}, 2}, "Rule format version 2 is not supported (this program reads version 1).",
       "إصدار صيغة القاعدة 2 غير مدعوم (البرنامج يقرأ الإصدار 1)."},
      {{K::BadTicker, "BRK/B", 0}, "\"BRK/B\" is not a ticker (letters, digits and dots, up to 8).",
       "«BRK/B» ليس رمزاً صحيحاً (حروف وأرقام ونقاط، حتى 8)."},
      {{K::DuplicateId, "a", 0}, "Two rules share the id \"a\".", "قاعدتان بالمعرّف نفسه «a»."},
      {{K::TooManyRules, {}, 51}, "At most 50 rules (51 given). Delete one first.",
       "الحد الأقصى 50 قاعدة (المدخل 51). احذف قاعدة أولاً."},
      {{K::QuietTooLong, {}, 0}, "The quiet time after an alert can be at most 86400 seconds.",
       "مدة الهدوء بعد التنبيه لا تتجاوز 86400 ثانية."},
      {{K::BadJson, "unknown key \"x\"", 0}, "The rule is not valid JSON for this format: unknown key \"x\"",
       "القاعدة ليست بصيغة JSON الصحيحة: unknown key \"x\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rule_problem_text(c.problem, false), c.en);
    EXPECT_EQ(rule_problem_text(c.problem, true), c.ar);
  }
}

TEST(AlertRule, WrittenAndReadBack) {
  Rule r = valid_rule();
  r.scope.tickers = {"SPXW"};
  r.scope.dte_max = 0;
  r.threshold = 2.0;
  const std::string compact = rule_to_json(r);
  EXPECT_EQ(compact,
            R"({"v":1,"id":"big-buys","name":"Big buys","enabled":true,"author":"me","scope":{"tickers":["SPXW"],)"
            R"("type":"any","side":"any","dte_min":null,"dte_max":0,"min_premium":0.0},"measure":"bought_premium",)"
            R"("group":"contract","window_secs":0,"cmp":">=","threshold":2.0,"cooldown_secs":600})");
  EXPECT_EQ(add_rule_from_text(compact), r);
  EXPECT_EQ(add_rule_from_text(write_rule_json(r)), r);
  for (const Rule& b : builtin_alert_rules()) EXPECT_EQ(validate_rule(b), std::nullopt) << b.id;
}

TEST(AlertRule, RulesFile) {
  EXPECT_TRUE(load_alert_rules(R"({"v":1,"rules":[]})")->empty());
  const auto builtins = builtin_alert_rules();
  EXPECT_EQ(load_alert_rules(rules_file_text(builtins)), builtins);
  Rule lower = valid_rule();
  lower.scope.tickers = {"$spy"};
  EXPECT_EQ(load_alert_rules(rules_file_text({lower}))->at(0).scope.tickers, std::vector<std::string>{"SPY"});
  std::vector<Rule> many(51, valid_rule());
  for (size_t i = 0; i < many.size(); ++i) many[i].id = "r" + std::to_string(i);
  const struct {
    std::string text;
    RuleProblem problem;
  } cases[] = {
      {R"({"v":1,"rules":[],"x":1})", {K::BadJson, "unknown key \"x\"", 0}},
      {R"({"v":2,"rules":[]})", {K::UnsupportedVersion, {}, 2}},
      {rules_file_text(many), {K::TooManyRules, {}, 51}},
      {rules_file_text({valid_rule(), valid_rule()}), {K::DuplicateId, "big-buys", 0}},
      {std::string(262'145, ' '), {K::TooLarge, {}, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(load_alert_rules(c.text).error(), c.problem);
  EXPECT_FALSE(rule_file_is_valid("{not json"));
}

}  // namespace
}  // namespace kova::alerts
