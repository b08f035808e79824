#pragma once
// The alert rule: which option prints to watch, what to measure over them and
// when to fire. One record for the member's rules, the built-in ones and the
// ones agents propose; its JSON form, the tidying applied before a rule is
// checked, the check itself and the problems it reports in both languages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/json/fwd.hpp>

#include "platform/error.h"

namespace kova::alerts {

enum class Author : uint8_t { me, kova, agent };
enum class ContractType : uint8_t { any, call, put };
enum class SideFilter : uint8_t { any, bought, sold };
enum class Measure : uint8_t {
  bought_premium,
  sold_premium,
  net_premium,
  total_premium,
  contracts,
  prints,
  largest_print,
  sold_to_bought,
  bought_to_sold,
};
enum class Group : uint8_t { contract, ticker, scope };
enum class Cmp : uint8_t { ge, le };

// The JSON words of the enumerations.
std::string_view author_word(Author a);
std::string_view type_word(ContractType t);
std::string_view side_word(SideFilter s);
std::string_view measure_word(Measure m);
std::string_view group_word(Group g);
std::string_view cmp_word(Cmp c);

// The ratio measures (sold ÷ bought, bought ÷ sold).
constexpr bool is_ratio(Measure m) { return m == Measure::sold_to_bought || m == Measure::bought_to_sold; }
// Measures that only grow as prints join a window.
constexpr bool is_monotone(Measure m) {
  return m != Measure::net_premium && !is_ratio(m);
}

struct Scope {
  std::vector<std::string> tickers;  // empty: every ticker
  ContractType type = ContractType::any;
  SideFilter side = SideFilter::any;
  std::optional<uint32_t> dte_min;
  std::optional<uint32_t> dte_max;
  double min_premium = 0;  // dollars
  bool operator==(const Scope&) const = default;
};

struct Rule {
  uint32_t v = 1;
  std::string id;
  std::string name;
  bool enabled = true;
  Author author = Author::me;
  Scope scope;
  Measure measure = Measure::bought_premium;
  Group group = Group::contract;
  uint32_t window_secs = 0;
  Cmp cmp = Cmp::ge;
  double threshold = 0;
  uint32_t cooldown_secs = 600;
  bool operator==(const Rule&) const = default;
};

inline constexpr size_t kRuleTextMaxBytes = 4096;
inline constexpr size_t kRulesFileMaxBytes = 262'144;
inline constexpr size_t kMaxRules = 50;
inline constexpr size_t kMaxRuleTickers = 60;
inline constexpr uint32_t kMaxWindowSecs = 3600;
inline constexpr uint32_t kMaxCooldownSecs = 86'400;

// The first problem of a rule, a rule text or a rule list.
struct RuleProblem {
  enum class Kind : uint8_t {
    BadJson,
    TooLarge,
    UnsupportedVersion,
    BadId,
    BadName,
    TooManyTickers,
    BadTicker,
    WindowTooLong,
    QuietTooLong,
    WindowNeedsQuiet,
    BadThreshold,
    ThresholdSign,
    DteRange,
    BadMinPremium,
    RatioNeedsWindow,
    TooManyRules,
    DuplicateId,
  };
  Kind kind = Kind::BadJson;
  std::string text;    // BadJson: the reader's message; BadTicker, DuplicateId: the value
  uint64_t number = 0;  // UnsupportedVersion, TooManyTickers, WindowTooLong, TooManyRules
  bool operator==(const RuleProblem&) const = default;
};

// The member-facing text of a problem, in English or (arabic) Arabic.
std::string rule_problem_text(const RuleProblem& problem, bool arabic);

// Reads one rule from a JSON value: keys in any order, none unknown, the
// required ones present, enumeration words exact. No tidying, no check.
tl::expected<Rule, RuleProblem> read_rule_json(const boost::json::value& v);

// The rule as a JSON object, every key in declared order.
boost::json::value rule_json_value(const Rule& rule);
// The same pretty-printed (one key a line, two spaces of indent).
std::string write_rule_json(const Rule& rule);
// The same as one compact text.
std::string rule_to_json(const Rule& rule);

Rule clone_alert_rule(const Rule& rule);

// Tickers trimmed, "$" dropped, upper-cased and de-duplicated; the name's
// white-space runs made one space.
Rule normalize_rule(Rule rule);

// Nothing, or the first problem of the rule.
std::optional<RuleProblem> validate_rule(const Rule& rule);

// A rule from the bytes of a UTF-8 JSON text: read, tidied and checked.
tl::expected<Rule, RuleProblem> add_rule_from_text(std::string_view text);

// A rules file {"v": 1, "rules": [...]}: read, every rule tidied, the list
// checked.
tl::expected<std::vector<Rule>, RuleProblem> load_alert_rules(std::string_view bytes);
// Nothing, or the first problem of a rule list (count, each rule, repeated ids).
std::optional<RuleProblem> check_rule_list(const std::vector<Rule>& rules);
bool rule_file_is_valid(std::string_view bytes);
// The rules file's text for a list (pretty-printed, no final line break).
std::string rules_file_text(const std::vector<Rule>& rules);

// The five built-in rules, all switched off.
std::vector<Rule> builtin_alert_rules();

}  // namespace kova::alerts
