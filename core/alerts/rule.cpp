#include "core/alerts/rule.h"

#include <array>
#include <cmath>
#include <unordered_set>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/text/symbol_text.h"
#include "core/text/utf8.h"
#include "core/text/white_space.h"

namespace kova::alerts {

namespace {

constexpr std::array<std::string_view, 3> kAuthorWords{"me", "kova", "agent"};
constexpr std::array<std::string_view, 3> kTypeWords{"any", "call", "put"};
constexpr std::array<std::string_view, 3> kSideWords{"any", "bought", "sold"};
constexpr std::array<std::string_view, 9> kMeasureWords{
    "bought_premium", "sold_premium", "net_premium",    "total_premium", "contracts",
    "prints",         "largest_print", "sold_to_bought", "bought_to_sold"};
constexpr std::array<std::string_view, 3> kGroupWords{"contract", "ticker", "scope"};
constexpr std::array<std::string_view, 2> kCmpWords{">=", "<="};

using RuleRead = tl::unexpected<RuleProblem>;

RuleRead rule_bad_json(std::string text) {
  return tl::unexpected(RuleProblem{RuleProblem::Kind::BadJson, std::move(text), 0});
}

// A rule field's word read into its enumeration.
template <class E, size_t N>
std::optional<RuleProblem> read_rule_word(const boost::json::value& v, const std::array<std::string_view, N>& words,
                                          std::string_view key, E& out) {
  if (const auto* s = v.if_string())
    for (size_t i = 0; i < N; ++i)
      if (words[i] == std::string_view(*s)) {
        out = static_cast<E>(i);
        return std::nullopt;
      }
  return RuleProblem{RuleProblem::Kind::BadJson, "unknown value for \"" + std::string(key) + "\"", 0};
}

std::optional<RuleProblem> read_rule_u32(const boost::json::value& v, std::string_view key, uint32_t& out) {
  if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= 4'294'967'295LL) {
    out = static_cast<uint32_t>(v.get_int64());
    return std::nullopt;
  }
  if (v.is_uint64() && v.get_uint64() <= 4'294'967'295ULL) {
    out = static_cast<uint32_t>(v.get_uint64());
    return std::nullopt;
  }
  return RuleProblem{RuleProblem::Kind::BadJson, "\"" + std::string(key) + "\" must be a whole number from 0 to 4294967295", 0};
}

std::optional<RuleProblem> read_rule_float(const boost::json::value& v, std::string_view key, double& out) {
  if (!v.is_number())
    return RuleProblem{RuleProblem::Kind::BadJson, "\"" + std::string(key) + "\" must be a number", 0};
  out = v.to_number<double>();
  return std::nullopt;
}

std::optional<RuleProblem> read_rule_scope(const boost::json::value& v, Scope& scope) {
  const auto* o = v.if_object();
  if (!o) return RuleProblem{RuleProblem::Kind::BadJson, "\"scope\" must be an object", 0};
  for (const auto& kv : *o) {
    const std::string_view key = kv.key();
    const boost::json::value& x = kv.value();
    std::optional<RuleProblem> p;
    if (key == "tickers") {
      const auto* a = x.if_array();
      if (!a) return RuleProblem{RuleProblem::Kind::BadJson, "\"tickers\" must be a list of texts", 0};
      scope.tickers.clear();
      for (const auto& t : *a) {
        if (!t.is_string()) return RuleProblem{RuleProblem::Kind::BadJson, "\"tickers\" must be a list of texts", 0};
        scope.tickers.emplace_back(t.get_string());
      }
    } else if (key == "type") {
      p = read_rule_word(x, kTypeWords, key, scope.type);
    } else if (key == "side") {
      p = read_rule_word(x, kSideWords, key, scope.side);
    } else if (key == "dte_min" || key == "dte_max") {
      std::optional<uint32_t>& slot = key == "dte_min" ? scope.dte_min : scope.dte_max;
      if (x.is_null()) {
        slot.reset();
      } else {
        uint32_t d = 0;
        p = read_rule_u32(x, key, d);
        slot = d;
      }
    } else if (key == "min_premium") {
      p = read_rule_float(x, key, scope.min_premium);
    } else {
      return RuleProblem{RuleProblem::Kind::BadJson, "unknown key \"" + std::string(key) + "\" in the scope", 0};
    }
    if (p) return p;
  }
  return std::nullopt;
}

// Bytes of a ticker: A-Z, 0-9 and ".".
bool rule_ticker_ok(std::string_view t) {
  if (t.empty() || t.size() > 8) return false;
  for (char c : t)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.')) return false;
  return true;
}

bool rule_id_ok(std::string_view id) {
  if (id.empty() || id.size() > 40) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

bool rule_name_ok(std::string_view name) {
  if (name.empty() || utf8_count(name) > 80) return false;
  for (size_t i = 0; i < name.size();) {
    const Utf8Char c = utf8_char_at(name, i);
    if (c.cp <= 0x1F || (c.cp >= 0x7F && c.cp <= 0x9F)) return false;
    i += c.len;
  }
  return true;
}

std::string replace_first_braces(std::string text, std::string_view value) {
  if (const size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string fill_braces(std::string_view pattern, std::initializer_list<std::string> values) {
  std::string out(pattern);
  for (const std::string& v : values) out = replace_first_braces(std::move(out), v);
  return out;
}

}  // namespace

std::string_view author_word(Author a) { return kAuthorWords[static_cast<size_t>(a)]; }
std::string_view type_word(ContractType t) { return kTypeWords[static_cast<size_t>(t)]; }
std::string_view side_word(SideFilter s) { return kSideWords[static_cast<size_t>(s)]; }
std::string_view measure_word(Measure m) { return kMeasureWords[static_cast<size_t>(m)]; }
std::string_view group_word(Group g) { return kGroupWords[static_cast<size_t>(g)]; }
std::string_view cmp_word(Cmp c) { return kCmpWords[static_cast<size_t>(c)]; }

std::string rule_problem_text(const RuleProblem& p, bool ar) {
  using K = RuleProblem::Kind;
  const std::string n = std::to_string(p.number);
  switch (p.kind) {
    case K::BadJson:
      return (ar ? std::string("القاعدة ليست بصيغة JSON الصحيحة: ")
                 : std::string("The rule is not valid JSON for this format: ")) +
             p.text;
    case K::TooLarge:
      return ar ? "نص القاعدة كبير جداً." : "The rule text is too large.";
    case K::UnsupportedVersion:
      return fill_braces(ar ? "إصدار صيغة القاعدة {} غير مدعوم (البرنامج يقرأ الإصدار {})."
                            : "Rule format version {} is not supported (this program reads version {}).",
                         {n, "1"});
    case K::BadId:
      return ar ? "معرّف القاعدة يجب أن يكون من 1 إلى 40 حرفاً: a–z و 0–9 و - و _."
                : "The rule id must be 1 to 40 characters: a–z, 0–9, - and _.";
    case K::BadName:
      return ar ? "اكتب اسماً للقاعدة من 1 إلى 80 حرفاً." : "Give the rule a name of 1 to 80 characters.";
    case K::TooManyTickers:
      return fill_braces(ar ? "القاعدة تقبل {} رمزاً على الأكثر (المدخل {}). اترك الخانة فارغة لكل الرموز."
                            : "A rule can name at most {} tickers ({} given). Leave the box empty for all tickers.",
                         {"60", n});
    case K::BadTicker:
      return ar ? "«" + p.text + "» ليس رمزاً صحيحاً (حروف وأرقام ونقاط، حتى 8)."
                : "\"" + p.text + "\" is not a ticker (letters, digits and dots, up to 8).";
    case K::WindowTooLong:
      return fill_braces(ar ? "النافذة الزمنية لا تتجاوز {} ثانية (المدخل {})."
                            : "The window can be at most {} seconds ({} given).",
                         {"3600", n});
    case K::QuietTooLong:
      return fill_braces(ar ? "مدة الهدوء بعد التنبيه لا تتجاوز {} ثانية."
                            : "The quiet time after an alert can be at most {} seconds.",
                         {"86400"});
    case K::WindowNeedsQuiet:
      return ar ? "القاعدة ذات النافذة الزمنية تحتاج مدة هدوء لا تقل عن ثانية واحدة بعد التنبيه."
                : "A rule with a window needs a quiet time of at least 1 second after it fires.";
    case K::BadThreshold:
      return ar ? "اكتب رقماً للحد." : "Type a number for the threshold.";
    case K::ThresholdSign:
      return ar ? "صافي العلاوة فقط يقبل حداً سالباً، والنسبة تحتاج حداً أكبر من صفر."
                : "Only net premium can have a negative threshold; a ratio needs one above zero.";
    case K::DteRange:
      return ar ? "أقل عدد أيام للانتهاء أكبر من الأعلى." : "The lowest days-to-expiry is above the highest.";
    case K::BadMinPremium:
      return ar ? "أصغر صفقة تُحتسب يجب أن تكون صفراً أو أكثر بالدولار."
                : "The smallest print to count must be zero or more dollars.";
    case K::RatioNeedsWindow:
      return ar ? "النسبة تقارن العلاوة المشتراة بالمباعة عبر الزمن: اختر نافذة زمنية لا صفقة واحدة."
                : "A ratio compares bought with sold premium over time: choose a window, not each single print.";
    case K::TooManyRules:
      return fill_braces(ar ? "الحد الأقصى {} قاعدة (المدخل {}). احذف قاعدة أولاً."
                            : "At most {} rules ({} given). Delete one first.",
                         {"50", n});
    case K::DuplicateId:
      return ar ? "قاعدتان بالمعرّف نفسه «" + p.text + "»." : "Two rules share the id \"" + p.text + "\".";
  }
  return {};
}

tl::expected<Rule, RuleProblem> read_rule_json(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return rule_bad_json("a rule must be an object");
  Rule r;
  bool has_v = false, has_id = false, has_name = false, has_measure = false, has_cmp = false, has_threshold = false;
  for (const auto& kv : *o) {
    const std::string_view key = kv.key();
    const boost::json::value& x = kv.value();
    std::optional<RuleProblem> p;
    if (key == "v") {
      p = read_rule_u32(x, key, r.v);
      has_v = true;
    } else if (key == "id" || key == "name") {
      if (!x.is_string()) return rule_bad_json("\"" + std::string(key) + "\" must be a text");
      (key == "id" ? r.id : r.name) = std::string(x.get_string());
      (key == "id" ? has_id : has_name) = true;
    } else if (key == "enabled") {
      if (!x.is_bool()) return rule_bad_json("\"enabled\" must be true or false");
      r.enabled = x.get_bool();
    } else if (key == "author") {
      p = read_rule_word(x, kAuthorWords, key, r.author);
    } else if (key == "scope") {
      p = read_rule_scope(x, r.scope);
    } else if (key == "measure") {
      p = read_rule_word(x, kMeasureWords, key, r.measure);
      has_measure = true;
    } else if (key == "group") {
      p = read_rule_word(x, kGroupWords, key, r.group);
    } else if (key == "window_secs") {
      p = read_rule_u32(x, key, r.window_secs);
    } else if (key == "cmp") {
      p = read_rule_word(x, kCmpWords, key, r.cmp);
      has_cmp = true;
    } else if (key == "threshold") {
      p = read_rule_float(x, key, r.threshold);
      has_threshold = true;
    } else if (key == "cooldown_secs") {
      p = read_rule_u32(x, key, r.cooldown_secs);
    } else {
      return rule_bad_json("unknown key \"" + std::string(key) + "\"");
    }
    if (p) return tl::unexpected(std::move(*p));
  }
  const std::pair<bool, const char*> required[] = {{has_v, "v"},           {has_id, "id"},   {has_name, "name"},
                                                   {has_measure, "measure"}, {has_cmp, "cmp"}, {has_threshold, "threshold"}};
  for (const auto& [present, key] : required)
    if (!present) return rule_bad_json(std::string("missing key \"") + key + "\"");
  return r;
}

boost::json::value rule_json_value(const Rule& r) {
  boost::json::object scope;
  boost::json::array tickers;
  for (const std::string& t : r.scope.tickers) tickers.emplace_back(t);
  scope["tickers"] = std::move(tickers);
  scope["type"] = type_word(r.scope.type);
  scope["side"] = side_word(r.scope.side);
  scope["dte_min"] = r.scope.dte_min ? boost::json::value(*r.scope.dte_min) : boost::json::value(nullptr);
  scope["dte_max"] = r.scope.dte_max ? boost::json::value(*r.scope.dte_max) : boost::json::value(nullptr);
  scope["min_premium"] = r.scope.min_premium;
  boost::json::object o;
  o["v"] = r.v;
  o["id"] = r.id;
  o["name"] = r.name;
  o["enabled"] = r.enabled;
  o["author"] = author_word(r.author);
  o["scope"] = std::move(scope);
  o["measure"] = measure_word(r.measure);
  o["group"] = group_word(r.group);
  o["window_secs"] = r.window_secs;
  o["cmp"] = cmp_word(r.cmp);
  o["threshold"] = r.threshold;
  o["cooldown_secs"] = r.cooldown_secs;
  return o;
}

std::string write_rule_json(const Rule& r) {
  return json::write_pretty(rule_json_value(r), {json::KeyOrder::insertion});
}

std::string rule_to_json(const Rule& r) { return json::write(rule_json_value(r), {json::KeyOrder::insertion}); }

Rule clone_alert_rule(const Rule& r) { return r; }

Rule normalize_rule(Rule r) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const std::string& raw : r.scope.tickers) {
    std::string_view t = trim_white_space(raw);
    while (!t.empty() && t.front() == '$') t.remove_prefix(1);
    std::string up = to_upper_text(t);
    if (up.empty() || !seen.insert(up).second) continue;
    kept.push_back(std::move(up));
  }
  r.scope.tickers = std::move(kept);
  std::string name;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!name.empty()) name += ' ';
    name += word;
    word.clear();
  };
  for (size_t i = 0; i < r.name.size();) {
    const Utf8Char c = utf8_char_at(r.name, i);
    if (is_white_space(c.cp)) {
      flush();
    } else {
      word.append(r.name, i, c.len);
    }
    i += c.len;
  }
  flush();
  r.name = std::move(name);
  return r;
}

std::optional<RuleProblem> validate_rule(const Rule& r) {
  using K = RuleProblem::Kind;
  if (r.v != 1) return RuleProblem{K::UnsupportedVersion, {}, r.v};
  if (!rule_id_ok(r.id)) return RuleProblem{K::BadId, {}, 0};
  if (!rule_name_ok(r.name)) return RuleProblem{K::BadName, {}, 0};
  if (r.scope.tickers.size() > kMaxRuleTickers) return RuleProblem{K::TooManyTickers, {}, r.scope.tickers.size()};
  for (const std::string& t : r.scope.tickers)
    if (!rule_ticker_ok(t)) return RuleProblem{K::BadTicker, std::string(utf8_first_chars(t, 12)), 0};
  if (r.window_secs > kMaxWindowSecs) return RuleProblem{K::WindowTooLong, {}, r.window_secs};
  if (r.cooldown_secs > kMaxCooldownSecs) return RuleProblem{K::QuietTooLong, {}, 0};
  if (r.window_secs > 0 && r.cooldown_secs == 0) return RuleProblem{K::WindowNeedsQuiet, {}, 0};
  if (!std::isfinite(r.threshold) || std::fabs(r.threshold) > 1e12) return RuleProblem{K::BadThreshold, {}, 0};
  if ((r.threshold < 0 && r.measure != Measure::net_premium) || (is_ratio(r.measure) && !(r.threshold > 0)))
    return RuleProblem{K::ThresholdSign, {}, 0};
  const auto& s = r.scope;
  if ((s.dte_min && *s.dte_min > 5000) || (s.dte_max && *s.dte_max > 5000) ||
      (s.dte_min && s.dte_max && *s.dte_min > *s.dte_max))
    return RuleProblem{K::DteRange, {}, 0};
  if (!std::isfinite(s.min_premium) || s.min_premium < 0 || s.min_premium > 1e12)
    return RuleProblem{K::BadMinPremium, {}, 0};
  if (is_ratio(r.measure) && r.window_secs == 0) return RuleProblem{K::RatioNeedsWindow, {}, 0};
  return std::nullopt;
}

namespace {

// The reader's error as a BadJson problem, cut to 160 characters.
RuleProblem rule_reader_problem(const Error& e) {
  return RuleProblem{RuleProblem::Kind::BadJson, std::string(utf8_first_chars(e.text, 160)), 0};
}

RuleProblem cut_rule_problem(RuleProblem p) {
  if (p.kind == RuleProblem::Kind::BadJson) p.text = std::string(utf8_first_chars(p.text, 160));
  return p;
}

}  // namespace

tl::expected<Rule, RuleProblem> add_rule_from_text(std::string_view text) {
  if (text.size() > kRuleTextMaxBytes) return tl::unexpected(RuleProblem{RuleProblem::Kind::TooLarge, {}, 0});
  auto doc = json::parse_strict(text, {.max_depth = 128});
  if (!doc) return tl::unexpected(rule_reader_problem(doc.error()));
  auto rule = read_rule_json(*doc);
  if (!rule) return tl::unexpected(cut_rule_problem(std::move(rule.error())));
  Rule tidy = normalize_rule(std::move(*rule));
  if (auto p = validate_rule(tidy)) return tl::unexpected(std::move(*p));
  return tidy;
}

std::optional<RuleProblem> check_rule_list(const std::vector<Rule>& rules) {
  if (rules.size() > kMaxRules) return RuleProblem{RuleProblem::Kind::TooManyRules, {}, rules.size()};
  std::unordered_set<std::string> ids;
  for (const Rule& r : rules) {
    if (auto p = validate_rule(r)) return p;
    if (!ids.insert(r.id).second) return RuleProblem{RuleProblem::Kind::DuplicateId, r.id, 0};
  }
  return std::nullopt;
}

tl::expected<std::vector<Rule>, RuleProblem> load_alert_rules(std::string_view bytes) {
  if (bytes.size() > kRulesFileMaxBytes) return tl::unexpected(RuleProblem{RuleProblem::Kind::TooLarge, {}, 0});
  auto doc = json::parse_strict(bytes, {.max_depth = 128});
  if (!doc) return tl::unexpected(rule_reader_problem(doc.error()));
  const auto* o = doc->if_object();
  if (!o) return tl::unexpected(cut_rule_problem({RuleProblem::Kind::BadJson, "the rules file must be an object", 0}));
  const boost::json::value* v = nullptr;
  const boost::json::value* list = nullptr;
  for (const auto& kv : *o) {
    if (kv.key() == "v") {
      v = &kv.value();
    } else if (kv.key() == "rules") {
      list = &kv.value();
    } else {
      return tl::unexpected(cut_rule_problem({RuleProblem::Kind::BadJson, "unknown key \"" + std::string(kv.key()) + "\"", 0}));
    }
  }
  if (!v) return tl::unexpected(RuleProblem{RuleProblem::Kind::BadJson, "missing key \"v\"", 0});
  if (!list) return tl::unexpected(RuleProblem{RuleProblem::Kind::BadJson, "missing key \"rules\"", 0});
  if (!list->is_array()) return tl::unexpected(RuleProblem{RuleProblem::Kind::BadJson, "\"rules\" must be a list", 0});
  uint32_t version = 0;
  if (auto p = read_rule_u32(*v, "v", version)) return tl::unexpected(std::move(*p));
  std::vector<Rule> rules;
  for (const auto& item : list->get_array()) {
    auto r = read_rule_json(item);
    if (!r) return tl::unexpected(cut_rule_problem(std::move(r.error())));
    rules.push_back(std::move(*r));
  }
  if (version != 1) return tl::unexpected(RuleProblem{RuleProblem::Kind::UnsupportedVersion, {}, version});
  if (rules.size() > kMaxRules) return tl::unexpected(RuleProblem{RuleProblem::Kind::TooManyRules, {}, rules.size()});
  for (Rule& r : rules) r = normalize_rule(std::move(r));
  if (auto p = check_rule_list(rules)) return tl::unexpected(std::move(*p));
  return rules;
}

bool rule_file_is_valid(std::string_view bytes) { return load_alert_rules(bytes).has_value(); }

std::string rules_file_text(const std::vector<Rule>& rules) {
  boost::json::object o;
  o["v"] = 1;
  boost::json::array list;
  for (const Rule& r : rules) list.push_back(rule_json_value(r));
  o["rules"] = std::move(list);
  return json::write_pretty(o, {json::KeyOrder::insertion});
}

std::vector<Rule> builtin_alert_rules() {
  auto make = [](const char* id, const char* name, std::vector<std::string> tickers, std::optional<uint32_t> dte_max,
                 Measure measure, double threshold, uint32_t window, uint32_t cooldown, Group group) {
    Rule r;
    r.id = id;
    r.name = name;
    r.enabled = false;
    r.author = Author::kova;
    r.scope.tickers = std::move(tickers);
    r.scope.dte_max = dte_max;
    r.measure = measure;
    r.threshold = threshold;
    r.window_secs = window;
    r.cooldown_secs = cooldown;
    r.group = group;
    return r;
  };
  return {
      make("kova-print-1m", "Single print of $1M or more", {}, std::nullopt, Measure::total_premium, 1'000'000, 0, 60,
           Group::contract),
      make("kova-contract-bought-2m", "One contract: $2M bought in 60 s", {}, std::nullopt, Measure::bought_premium,
           2'000'000, 60, 600, Group::contract),
      make("kova-sold-vs-bought", "Sold premium twice the bought, 5 min", {"SPY", "QQQ", "IWM", "SPXW"}, std::nullopt,
           Measure::sold_to_bought, 2, 300, 600, Group::ticker),
      make("kova-0dte-index-buying", "0DTE index buying: $5M in 5 min", {"SPXW"}, 0, Measure::bought_premium,
           5'000'000, 300, 600, Group::ticker),
      make("kova-size-5000", "Single print of 5,000 contracts or more", {}, std::nullopt, Measure::contracts, 5000, 0,
           60, Group::contract),
  };
}

}  // namespace kova::alerts
