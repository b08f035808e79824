#include "native/src/alerts/alert_state.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <boost/json.hpp>

#include "core/alerts/alert_feed.h"
#include "core/alerts/alert_wording.h"
#include "core/alerts/rule.h"
#include "core/json/json.h"

namespace kova {

namespace alert_state_detail {

boost::json::value builtin_rule(const char* id, const char* name, std::initializer_list<const char*> tickers,
                                std::optional<int64_t> dte_max, const char* measure, double threshold,
                                int64_t window, int64_t cooldown, const char* group) {
  boost::json::object o;
  o["v"] = 1;
  o["id"] = id;
  o["name"] = name;
  o["enabled"] = false;
  o["author"] = "kova";
  boost::json::array t;
  for (const char* s : tickers) t.push_back(boost::json::string(s));
  o["tickers"] = std::move(t);
  o["type"] = "any";
  o["side"] = "any";
  o["dte_min"] = nullptr;
  if (dte_max) {
    o["dte_max"] = *dte_max;
  } else {
    o["dte_max"] = nullptr;
  }
  o["min_premium"] = 0;
  o["measure"] = measure;
  o["cmp"] = ">=";
  if (threshold == static_cast<double>(static_cast<int64_t>(threshold))) {
    o["threshold"] = static_cast<int64_t>(threshold);
  } else {
    o["threshold"] = threshold;
  }
  o["window_secs"] = window;
  o["cooldown_secs"] = cooldown;
  o["group"] = group;
  return o;
}

}  // namespace alert_state_detail

std::mutex& alert_state_mutex() {
  static std::mutex mu;
  return mu;
}

AlertState& alert_state_unlocked() {
  static AlertState state;
  return state;
}

std::optional<std::string> validate_rule(const Rule& rule) {
  if (rule.id.empty() || rule.id.size() > 40) return "id must be 1 to 40 characters";
  for (char c : rule.id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return "id may hold only a-z, 0-9, _ and -";
  }
  if (rule.name.empty() || rule.name.size() > 80) return "name must be 1 to 80 characters";
  return std::nullopt;
}

Result<Rule> rule_from_json(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return fail("a rule must be an object", ErrorKind::parse);
  Rule r;
  if (const auto* f = o->if_contains("id"); f && f->is_string()) r.id = std::string(f->get_string());
  if (const auto* f = o->if_contains("name"); f && f->is_string()) r.name = std::string(f->get_string());
  if (const auto* f = o->if_contains("enabled"); f && f->is_bool()) r.enabled = f->get_bool();
  if (const auto* f = o->if_contains("author"); f && f->is_string()) r.author = std::string(f->get_string());
  r.doc = v;
  return r;
}

Result<std::vector<Rule>> load_alert_rules(std::string_view text) {
  if (text.size() > 262'144) return fail("the rules file is larger than 262,144 bytes", ErrorKind::limit);
  auto doc = json::parse_strict(text);
  if (!doc) return tl::unexpected(doc.error());
  const auto* o = doc->if_object();
  if (!o) return fail("the rules file must be an object", ErrorKind::parse);
  const auto* v = o->if_contains("v");
  if (!v || !v->is_int64() || v->get_int64() != 1) return fail("unsupported rules file version", ErrorKind::parse);
  const auto* list = o->if_contains("rules");
  if (!list || !list->is_array()) return fail("missing rules list", ErrorKind::parse);
  if (list->get_array().size() > 50) return fail("more than 50 rules", ErrorKind::limit);
  std::vector<Rule> rules;
  std::set<std::string> ids;
  for (const auto& item : list->get_array()) {
    auto r = rule_from_json(item);
    if (!r) return tl::unexpected(r.error());
    if (auto problem = validate_rule(*r)) return fail("rule " + r->id + ": " + *problem, ErrorKind::parse);
    if (!ids.insert(r->id).second) return fail("duplicate rule id " + r->id, ErrorKind::parse);
    rules.push_back(std::move(*r));
  }
  return rules;
}

std::vector<Rule> builtin_alert_rules() {
  namespace d = alert_state_detail;
  const boost::json::value docs[] = {
      d::builtin_rule("kova-print-1m", "Single print of $1M or more", {}, std::nullopt, "total_premium", 1000000, 0, 60,
                      "contract"),
      d::builtin_rule("kova-contract-bought-2m", "One contract: $2M bought in 60 s", {}, std::nullopt,
                      "bought_premium", 2000000, 60, 600, "contract"),
      d::builtin_rule("kova-sold-vs-bought", "Sold premium twice the bought, 5 min", {"SPY", "QQQ", "IWM", "SPXW"},
                      std::nullopt, "sold_to_bought", 2, 300, 600, "ticker"),
      d::builtin_rule("kova-0dte-index-buying", "0DTE index buying: $5M in 5 min", {"SPXW"}, 0, "bought_premium",
                      5000000, 300, 600, "ticker"),
      d::builtin_rule("kova-size-5000", "Single print of 5,000 contracts or more", {}, std::nullopt, "contracts", 5000,
                      0, 60, "contract"),
  };
  std::vector<Rule> out;
  for (const auto& doc : docs) out.push_back(*rule_from_json(doc));
  return out;
}

std::vector<alerts::Rule> engine_rules_of(const std::vector<Rule>& rules) {
  std::vector<alerts::Rule> out;
  out.reserve(rules.size());
  for (const Rule& r : rules) {
    auto read = alerts::read_rule_json(r.doc);
    alerts::Rule e;
    if (read) {
      e = alerts::normalize_rule(std::move(*read));
    } else {
      // Not a rule the engine can run: it keeps its place and switch but
      // fails the check, so it gets no detector and no subscription.
      e.v = 0;
      e.id = r.id;
      e.name = r.name;
    }
    e.enabled = r.enabled;
    out.push_back(std::move(e));
  }
  return out;
}

void rebuild_detectors(AlertState& s) {
  if (!s.feed) return;
  std::vector<alerts::Rule> rules = engine_rules_of(s.rules);
  std::lock_guard lock(s.feed->lock);
  // Unchanged rules keep their windows and cooldowns.
  alerts::rebuild_detectors(s.feed->state.engine, rules);
  s.feed->state.rules = std::move(rules);
  // Fired alerts are logged beside the rules file.
  if (!s.settings_dir.empty()) s.feed->state.log.folder = s.settings_dir;
  // A fresh engine: the watch set gives its detectors their watched flags.
  alerts::rebuild_alert_watch_set(s.feed->state, s.feed->state.watch_inputs, true);
}

void alerts_housekeeping(int64_t now_mono_ms) {
  with_alert_state([&](AlertState& s) {
    if (!s.feed) return;
    std::lock_guard lock(s.feed->lock);
    alerts::prune_alert_windows(s.feed->state, now_mono_ms);
  });
}

size_t alert_log_size() {
  return with_alert_state([](AlertState& s) {
    size_t n = s.ring.size();
    if (s.feed) {
      std::lock_guard lock(s.feed->lock);
      n += alerts::alert_log_size(s.feed->state);
    }
    return n;
  });
}

std::pair<bool, std::size_t> alerts_any_enabled() {
  return with_alert_state([](AlertState& s) {
    for (std::size_t i = 0; i < s.rules.size(); ++i) {
      if (s.rules[i].enabled) return std::pair<bool, std::size_t>{true, i};
    }
    return std::pair<bool, std::size_t>{false, 0};
  });
}

namespace alert_state_detail {

// The engine's fired alert as the application holds it.
AlertEvent app_alert_event(const alerts::AlertEvent& e) {
  AlertEvent out;
  out.rule = e.rule_id;
  out.ticker = e.ticker;
  out.strike = e.strike;
  if (e.contract) {
    out.expiry = e.contract->expiry;
    out.right = e.put ? "P" : "C";
  }
  out.at_ms = e.at_ms;
  out.author = e.author == alerts::Author::agent ? "agent" : e.author == alerts::Author::kova ? "kova" : "me";
  out.replay_label = e.replay_label;
  out.line_en = alerts::alert_line_text(e, false);
  out.line_ar = alerts::alert_line_text(e, true);
  out.caveat_en = alerts::alert_caveat_text(e, false);
  out.caveat_ar = alerts::alert_caveat_text(e, true);
  return out;
}

}  // namespace alert_state_detail

std::vector<FiredEvent> alert_events_matching(uint64_t seq) {
  return with_alert_state([&](AlertState& s) {
    std::vector<FiredEvent> out;
    for (const auto& e : s.ring) {
      if (e.seq > seq) out.push_back(e);
    }
    // The engine's fired alerts, numbered by the engine, oldest first.
    if (s.feed) {
      std::lock_guard lock(s.feed->lock);
      for (const auto& [n, e] : s.feed->state.events) {
        if (n > seq) out.push_back(FiredEvent{alert_state_detail::app_alert_event(e), n, false});
      }
    }
    return out;
  });
}

uint64_t alert_unread_count() {
  return with_alert_state([](AlertState& s) {
    uint64_t n = s.unread;
    if (s.feed) {
      std::lock_guard lock(s.feed->lock);
      n += s.feed->state.unread;
    }
    return n;
  });
}

void clear_alert_unread() {
  with_alert_state([](AlertState& s) {
    s.unread = 0;
    if (s.feed) {
      std::lock_guard lock(s.feed->lock);
      s.feed->state.unread = 0;
    }
  });
}

}  // namespace kova
