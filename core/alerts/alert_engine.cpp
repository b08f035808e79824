#include "core/alerts/alert_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "core/text/number_text.h"
#include "core/time/market_calendar.h"

namespace kova::alerts {

std::string_view gap_reason_word(uint8_t reason) {
  switch (reason) {
    case 0: return "start";
    case 1: return "reconnect";
    case 2: return "skipped";
    case 3: return "memory";
    default: return "";
  }
}

std::optional<int32_t> alert_print_dte(std::optional<int64_t> expiry_day, int64_t time_ms) {
  if (!expiry_day) return std::nullopt;
  return static_cast<int32_t>(std::clamp<int64_t>(*expiry_day - ny_day_from_ms(time_ms), 0, 100'000));
}

double effective_minimum(const Rule& r) {
  const bool premium_measure = r.measure == Measure::bought_premium || r.measure == Measure::sold_premium ||
                               r.measure == Measure::total_premium || r.measure == Measure::largest_print;
  if (r.window_secs == 0 && r.cmp == Cmp::ge && premium_measure && !std::isnan(r.threshold))
    return std::max(r.scope.min_premium, r.threshold);
  return r.scope.min_premium;
}

bool scope_matches(const Rule& rule, const AlertPrint& p, double floor) {
  const Scope& s = rule.scope;
  if (!s.tickers.empty() && std::find(s.tickers.begin(), s.tickers.end(), p.ticker) == s.tickers.end()) return false;
  if ((s.type == ContractType::call && p.put) || (s.type == ContractType::put && !p.put)) return false;
  if ((s.side == SideFilter::bought && p.side != 0) || (s.side == SideFilter::sold && p.side != 1)) return false;
  if (s.dte_min || s.dte_max) {
    if (!p.dte) return false;
    if (s.dte_min && *p.dte < static_cast<int64_t>(*s.dte_min)) return false;
    if (s.dte_max && *p.dte > static_cast<int64_t>(*s.dte_max)) return false;
  }
  const double m = !s.tickers.empty() || std::isnan(floor) ? s.min_premium : std::max(s.min_premium, floor);
  return static_cast<double>(p.premium_cents) >= m * 100 - 0.5;
}

namespace {

int64_t window_ms_of(const Rule& r) { return static_cast<int64_t>(r.window_secs) * 1000; }
int64_t cooldown_ms_of(const Rule& r) { return static_cast<int64_t>(r.cooldown_secs) * 1000; }

void window_add(GroupWindow& w, const KeptPrint& k) {
  if (k.side == 0) w.bought_cents += k.premium_cents;
  if (k.side == 1) w.sold_cents += k.premium_cents;
  if (k.side <= 2) {
    w.total_cents += k.premium_cents;
    w.contracts += k.size;
    w.largest_cents = std::max(w.largest_cents, k.premium_cents);
  }
}

void window_take(GroupWindow& w, const KeptPrint& k) {
  if (k.side == 0) w.bought_cents -= k.premium_cents;
  if (k.side == 1) w.sold_cents -= k.premium_cents;
  if (k.side <= 2) {
    w.total_cents -= k.premium_cents;
    w.contracts -= k.size;
    if (k.premium_cents >= w.largest_cents) w.largest_stale = true;
  }
}

// Removes the front prints at or before `cut`; gives how many.
uint64_t window_drop_until(GroupWindow& w, int64_t cut) {
  uint64_t removed = 0;
  while (!w.prints.empty() && w.prints.front().time_ms <= cut) {
    window_take(w, w.prints.front());
    w.prints.pop_front();
    ++removed;
  }
  return removed;
}

KeptPrint kept_of(const AlertPrint& p) {
  KeptPrint k;
  k.time_ms = p.time_ms;
  k.premium_cents = p.premium_cents;
  k.price = p.price;
  k.size = static_cast<int32_t>(std::clamp<int64_t>(p.size, INT32_MIN, INT32_MAX));
  k.side = p.side;
  return k;
}

void lower_kept(RuleDetector& d, uint64_t by) { d.kept_prints = d.kept_prints > by ? d.kept_prints - by : 0; }

void prefetch_window(const WindowTable::Entry& entry) {
  const char* at = reinterpret_cast<const char*>(&entry);
  for (size_t off = 0; off < sizeof(WindowTable::Entry); off += 64) __builtin_prefetch(at + off);
}

// The slot index: a dense copy of what the sweeps test, and the windows'
// last-seen order as a list through the slots (least recently seen first).

void slot_unlink(RuleDetector& d, uint32_t i) {
  WindowSlot& s = d.slots[i];
  (s.older == kNoWindowSlot ? d.least_seen : d.slots[s.older].newer) = s.newer;
  (s.newer == kNoWindowSlot ? d.most_seen : d.slots[s.newer].older) = s.older;
  s.older = s.newer = kNoWindowSlot;
}

void slot_link_newest(RuleDetector& d, uint32_t i) {
  WindowSlot& s = d.slots[i];
  s.older = d.most_seen;
  s.newer = kNoWindowSlot;
  (d.most_seen == kNoWindowSlot ? d.least_seen : d.slots[d.most_seen].newer) = i;
  d.most_seen = i;
}

void slot_attach(RuleDetector& d, WindowTable::Entry& entry) {
  uint32_t i;
  if (!d.free_slots.empty()) {
    i = d.free_slots.back();
    d.free_slots.pop_back();
  } else {
    i = static_cast<uint32_t>(d.slots.size());
    d.slots.emplace_back();
  }
  WindowSlot& s = d.slots[i];
  const GroupWindow& w = entry.window;
  s.front_ms = w.prints.empty() ? INT64_MAX : w.prints.front().time_ms;
  d.front_floor = std::min(d.front_floor, s.front_ms);
  if (s.front_ms == INT64_MAX) ++d.empty_slots;
  s.fired_ms = w.last_fired_ms.value_or(INT64_MIN);
  s.seen_ms = w.last_seen_ms;
  s.entry = &entry;
  if (d.most_seen != kNoWindowSlot && d.slots[d.most_seen].seen_ms > s.seen_ms) d.seen_ordered = false;
  slot_link_newest(d, i);
  entry.window.slot = i;
  ++d.slotted;
}

void slot_detach(RuleDetector& d, GroupWindow& w) {
  if (w.slot == kNoWindowSlot) return;
  slot_unlink(d, w.slot);
  if (d.slots[w.slot].front_ms == INT64_MAX) --d.empty_slots;
  d.slots[w.slot] = WindowSlot{};
  d.free_slots.push_back(w.slot);
  w.slot = kNoWindowSlot;
  --d.slotted;
}

// The window was seen at `now`: it moves to the most recent end.
void window_seen(RuleDetector& d, GroupWindow& w, int64_t now) {
  w.last_seen_ms = now;
  if (w.slot == kNoWindowSlot) return;
  WindowSlot& s = d.slots[w.slot];
  s.seen_ms = now;
  if (d.most_seen != w.slot) {
    if (d.slots[d.most_seen].seen_ms > now) d.seen_ordered = false;
    slot_unlink(d, w.slot);
    slot_link_newest(d, w.slot);
  }
}

void slot_note_front(RuleDetector& d, const GroupWindow& w) {
  if (w.slot == kNoWindowSlot) return;
  int64_t& front = d.slots[w.slot].front_ms;
  const int64_t now_front = w.prints.empty() ? INT64_MAX : w.prints.front().time_ms;
  if (front == INT64_MAX) --d.empty_slots;
  if (now_front == INT64_MAX) ++d.empty_slots;
  front = now_front;
  d.front_floor = std::min(d.front_floor, now_front);
}

void slot_note_fired(RuleDetector& d, const GroupWindow& w) {
  if (w.slot != kNoWindowSlot) d.slots[w.slot].fired_ms = w.last_fired_ms.value_or(INT64_MIN);
}

// window_drop_until, keeping the window's slot up to date.
uint64_t slot_window_drop_until(RuleDetector& d, GroupWindow& w, int64_t cut) {
  const uint64_t removed = window_drop_until(w, cut);
  if (removed > 0) slot_note_front(d, w);
  return removed;
}

// Erases a window; the table reuses its entry for a later key.
void retire_window(RuleDetector& d, WindowTable::Entry& entry) {
  slot_detach(d, entry.window);
  d.windows.erase(entry);
}

// retire_window for a window known by its slot.
void retire_slot(RuleDetector& d, uint32_t i) { retire_window(d, *d.slots[i].entry); }

// A new window for `key` (hashed to `hash`), which has none, first seen at
// `now`.
GroupWindow& new_window(RuleDetector& d, std::string_view key, uint64_t hash, int64_t now) {
  WindowTable::Entry& entry = d.windows.insert(key, hash);
  entry.window.last_seen_ms = now;
  slot_attach(d, entry);
  return entry.window;
}

// The window of `key`, made when absent.
GroupWindow& window_for_key(RuleDetector& d, std::string_view key, uint64_t hash, int64_t now) {
  if (WindowTable::Entry* e = d.windows.find(key, hash)) return e->window;
  return new_window(d, key, hash, now);
}

// The watch restart of one detector at the engine clock `latest`.
void restart_detector_watch(RuleDetector& d, int64_t latest, uint8_t reason, uint64_t missed) {
  const int64_t span = std::max<int64_t>(60'000, window_ms_of(d.rule));
  if (d.watch_state == WatchState::from_start ||
      (d.watch_state == WatchState::watching && latest - d.watch_since_ms >= span))
    d.missed_prints = 0;
  d.watch_state = latest > 0 ? WatchState::watching : WatchState::armed;
  d.gap_reason = reason;
  d.watch_since_ms = latest;
  d.missed_prints += missed;
}

std::string expiry_text_of(const std::optional<int64_t>& day) { return day ? day_text(*day) : std::string(); }

// Expires the windows at `cut_ms` (as expire_detector_windows) in one walk,
// listing the windows left in `left` when asked.
uint64_t expire_windows_listing(RuleDetector& d, int64_t cut_ms,
                                std::vector<std::pair<int64_t, WindowTable::Entry*>>* left) {
  const int64_t cutoff = cut_ms - window_ms_of(d.rule);
  const int64_t cooldown = cooldown_ms_of(d.rule);
  uint64_t removed = 0;
  // Erasing leaves the other entries where they are: the walk goes on.
  d.windows.for_each([&](WindowTable::Entry& entry) {
    GroupWindow& w = entry.window;
    removed += slot_window_drop_until(d, w, cutoff);
    const bool cooling = w.last_fired_ms && cut_ms - *w.last_fired_ms < cooldown;
    if (w.prints.empty() && !cooling)
      retire_window(d, entry);
    else if (left)
      left->emplace_back(w.last_seen_ms, &entry);
  });
  lower_kept(d, removed);
  return removed;
}

}  // namespace

uint64_t expire_detector_windows(RuleDetector& d, int64_t cut_ms) {
  return expire_windows_listing(d, cut_ms, nullptr);
}

namespace {

// Keeps the rule within 50,000 prints: drops the oldest tenth of them.
bool trim_kept_prints(RuleDetector& d) {
  if (d.kept_prints < kMaxKeptPrints) return false;
  std::vector<int64_t> times;
  d.windows.for_each([&](const WindowTable::Entry& e) {
    for (const KeptPrint& k : e.window.prints) times.push_back(k.time_ms);
  });
  if (times.empty()) return false;
  const size_t at = times.size() / 10;
  std::nth_element(times.begin(), times.begin() + static_cast<ptrdiff_t>(at), times.end());
  const int64_t cutoff = times[at];
  uint64_t removed = 0;
  d.windows.for_each([&](WindowTable::Entry& e) { removed += slot_window_drop_until(d, e.window, cutoff); });
  d.kept_prints = times.size() - removed;
  return removed > 0;
}

// prune_detector over the slots: expiry reads the dense slots and touches
// only the windows it changes; eviction takes the least recently seen from
// the old end of the last-seen list. The same windows go as in a walk of
// the table.
bool prune_detector_by_slots(RuleDetector& d, int64_t now) {
  const int64_t cutoff = now - window_ms_of(d.rule);
  const int64_t cooldown = cooldown_ms_of(d.rule);
  uint64_t removed = 0;
  // Most sweeps of a crowded rule come from its window limit, with every
  // window recent and none empty: then the walk below would change nothing.
  if (d.empty_slots != 0 || d.front_floor <= cutoff) {
    int64_t floor = INT64_MAX;
    for (uint32_t i = 0; i < d.slots.size(); ++i) {
      WindowSlot& s = d.slots[i];
      if (s.front_ms <= cutoff) removed += slot_window_drop_until(d, s.entry->window, cutoff);
      if (s.front_ms == INT64_MAX && s.entry && !(s.fired_ms != INT64_MIN && now - s.fired_ms < cooldown))
        retire_slot(d, i);
      floor = std::min(floor, s.front_ms);
    }
    d.front_floor = floor;
  }
  lower_kept(d, removed);
  bool changed = false;
  if (d.windows.size() >= kMaxRuleWindows) {
    // The last-seen time a tenth of the way up; every window seen at or
    // before it goes.
    uint32_t i = d.least_seen;
    for (size_t n = d.windows.size() / 10; n > 0; --n) i = d.slots[i].newer;
    const int64_t seen_cut = d.slots[i].seen_ms;
    // Listed first and their windows asked for at once: the least recently
    // seen windows are the coldest in memory.
    thread_local std::vector<uint32_t> going;
    going.clear();
    for (i = d.least_seen; i != kNoWindowSlot && d.slots[i].seen_ms <= seen_cut; i = d.slots[i].newer) {
      going.push_back(i);
      prefetch_window(*d.slots[i].entry);
    }
    uint64_t dropped = 0;
    for (uint32_t g : going) {
      dropped += d.slots[g].entry->window.prints.size();
      retire_slot(d, g);
    }
    lower_kept(d, dropped);
    changed = true;
  }
  return trim_kept_prints(d) || changed;
}

}  // namespace

bool prune_detector(RuleDetector& d, int64_t now) {
  if (d.seen_ordered && d.slotted == d.windows.size()) return prune_detector_by_slots(d, now);
  // The windows left after expiry with their last-seen times, listed in the
  // same walk: the eviction below needs no second walk of the table.
  thread_local std::vector<std::pair<int64_t, WindowTable::Entry*>> left;
  left.clear();
  expire_windows_listing(d, now, &left);
  bool changed = false;
  if (d.windows.size() >= kMaxRuleWindows) {
    const auto at = left.begin() + static_cast<ptrdiff_t>(left.size() / 10);
    std::nth_element(left.begin(), at, left.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const int64_t cutoff = at->first;
    uint64_t dropped = 0;
    for (const auto& [seen, entry] : left) {
      if (seen <= cutoff) {
        dropped += entry->window.prints.size();
        retire_window(d, *entry);
      }
    }
    lower_kept(d, dropped);
    changed = true;
  }
  return trim_kept_prints(d) || changed;
}

std::optional<double> measure_value(GroupWindow& w, Measure m) {
  switch (m) {
    case Measure::bought_premium: return static_cast<double>(w.bought_cents) / 100;
    case Measure::sold_premium: return static_cast<double>(w.sold_cents) / 100;
    case Measure::net_premium: return static_cast<double>(w.bought_cents - w.sold_cents) / 100;
    case Measure::total_premium: return static_cast<double>(w.total_cents) / 100;
    case Measure::contracts: return static_cast<double>(w.contracts);
    case Measure::prints: return static_cast<double>(w.prints.size());
    case Measure::largest_print:
      if (w.largest_stale) {
        int64_t largest = 0;
        for (const KeptPrint& k : w.prints)
          if (k.side <= 2) largest = std::max(largest, k.premium_cents);
        w.largest_cents = largest;
        w.largest_stale = false;
      }
      return static_cast<double>(w.largest_cents) / 100;
    case Measure::sold_to_bought:
      if (w.bought_cents <= 0) return std::nullopt;
      return static_cast<double>(w.sold_cents) / static_cast<double>(w.bought_cents);
    case Measure::bought_to_sold:
      if (w.sold_cents <= 0) return std::nullopt;
      return static_cast<double>(w.bought_cents) / static_cast<double>(w.sold_cents);
  }
  return std::nullopt;
}

AlertFacts window_facts(const GroupWindow& w, Measure m) {
  AlertFacts f;
  f.prints = static_cast<uint32_t>(std::min<size_t>(w.prints.size(), UINT32_MAX));
  f.contracts = w.contracts;
  f.bought = static_cast<double>(w.bought_cents) / 100;
  f.sold = static_cast<double>(w.sold_cents) / 100;
  f.total = static_cast<double>(w.total_cents) / 100;
  if (w.prints.empty()) return f;
  f.span_ms = w.prints.back().time_ms - w.prints.front().time_ms;
  const int side = m == Measure::bought_premium ? 0 : m == Measure::sold_premium ? 1 : -1;
  const KeptPrint* best = nullptr;
  for (const KeptPrint& k : w.prints)
    if ((side < 0 || k.side == side) && (!best || k.size > best->size)) best = &k;
  if (!best)
    for (const KeptPrint& k : w.prints)
      if (!best || k.size > best->size) best = &k;
  f.largest_size = best->size;
  f.largest_price = best->price;
  f.largest_side = best->side;
  return f;
}

std::string format_measure_value(Measure m, double value) {
  switch (m) {
    case Measure::contracts:
    case Measure::prints: return format_int_grouped(value);
    case Measure::sold_to_bought:
    case Measure::bought_to_sold: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.2f", value);
      return std::string(buf) + "×";
    }
    default: return format_money_compact(value);
  }
}

namespace {

std::string_view group_key_of(const Rule& r, const AlertPrint& p) {
  return r.group == Group::contract ? std::string_view(p.contract)
         : r.group == Group::ticker ? std::string_view(p.ticker)
                                    : std::string_view();
}

// Whether the first detector's scope is already known for the print.
enum class FirstScope : uint8_t { unknown, matches, misses };

// evaluate_rules_on_print with the hash of each detector's group key worked
// out ahead (`key_hashes`, one per detector), or null to work them out here.
std::vector<AlertEvent> evaluate_print(AlertEngine& e, const AlertPrint& p, const uint64_t* key_hashes,
                                       FirstScope first_scope = FirstScope::unknown) {
  if (e.recent_fingerprints.contains(p.fingerprint)) {
    ++e.duplicates;
    return {};
  }
  e.recent_order.push_back(p.fingerprint);
  if (e.recent_order.size() > kDuplicateWindow) {
    e.recent_fingerprints.erase(e.recent_order.front());
    e.recent_order.pop_front();
  }
  e.recent_fingerprints.insert(p.fingerprint);
  ++e.prints;
  const int64_t now = std::max(e.latest_ms, p.time_ms);
  if (p.time_ms > e.latest_ms) {
    e.latest_ms = p.time_ms;
    const int64_t minute = p.time_ms / 60'000 - (p.time_ms % 60'000 < 0 ? 1 : 0);
    if (minute != e.day_minute) {
      e.day_minute = minute;
      e.day_of_minute = ny_day_from_ms(p.time_ms);
    }
    const int64_t day = e.day_of_minute;
    if (e.day && *e.day != day)
      for (RuleDetector& d : e.detectors) {
        d.fired_today = 0;
        d.held_today = 0;
        d.last_held_reason = kNoCaveat;
        d.windows.for_each([](WindowTable::Entry& entry) { entry.window.last_fired_ms.reset(); });
        for (WindowSlot& slot : d.slots) slot.fired_ms = INT64_MIN;
      }
    e.day = day;
  }
  const uint32_t c = e.sweep_counter + 1;
  const bool sweep = c >= kSweepEvery;
  e.sweep_counter = sweep ? 0 : c;

  std::vector<AlertEvent> events;
  bool late = false;
  for (size_t di = 0; di < e.detectors.size(); ++di) {
    RuleDetector& d = e.detectors[di];
    if (d.watch_state == WatchState::armed) {
      d.watch_state = WatchState::watching;
      d.watch_since_ms = now;
    }
    if (sweep) prune_detector(d, now);
    const Rule& r = d.rule;
    if (!r.enabled || !d.watched) continue;
    const bool in_scope = di == 0 && first_scope != FirstScope::unknown ? first_scope == FirstScope::matches
                                                                         : scope_matches(r, p, e.floor);
    if (!in_scope) continue;
    const int64_t window_ms = window_ms_of(r);
    const int64_t cooldown_ms = cooldown_ms_of(r);
    if (r.window_secs > 0 && p.time_ms <= now - window_ms) {
      late = true;
      continue;
    }
    const std::string_view key = group_key_of(r, p);
    const uint64_t hash = key_hashes ? key_hashes[di] : WindowTable::hash_key(key);

    GroupWindow single;
    GroupWindow* w = nullptr;
    std::optional<double> value;
    if (r.window_secs > 0) {
      WindowTable::Entry* found = d.windows.find(key, hash);
      if ((!found && d.windows.size() >= kMaxRuleWindows) || d.kept_prints >= kMaxKeptPrints) {
        if (prune_detector(d, now))
          restart_detector_watch(d, e.latest_ms, static_cast<uint8_t>(GapReason::over_keep_limit), 0);
        if (d.kept_prints >= kMaxKeptPrints && prune_detector(d, now))
          restart_detector_watch(d, e.latest_ms, static_cast<uint8_t>(GapReason::over_keep_limit), 0);
        found = d.windows.find(key, hash);  // the pruning may have taken it
      }
      w = found ? &found->window : &new_window(d, key, hash, now);
      const uint64_t removed = window_drop_until(*w, now - window_ms);
      const KeptPrint k = kept_of(p);
      w->prints.insert_in_time_order(k);
      window_add(*w, k);
      window_seen(d, *w, now);
      slot_note_front(d, *w);
      lower_kept(d, removed);
      d.kept_prints += 1;
      value = measure_value(*w, r.measure);
    } else {
      const KeptPrint k = kept_of(p);
      single.prints.push_back(k);
      window_add(single, k);
      value = measure_value(single, r.measure);
    }
    if (!value || std::isnan(*value) || std::isnan(r.threshold)) continue;
    const bool hit = r.cmp == Cmp::le ? *value <= r.threshold : *value >= r.threshold;
    if (!hit) continue;
    // A windowed rule's window is the key's own, and nothing went since it
    // was found or made.
    GroupWindow* keyed = w;
    if (!keyed) {
      WindowTable::Entry* existing = d.windows.find(key, hash);
      keyed = existing ? &existing->window : nullptr;
    }
    if (keyed && keyed->last_fired_ms && now - *keyed->last_fired_ms < cooldown_ms) continue;
    const bool incomplete = d.watch_state == WatchState::watching && now - d.watch_since_ms < window_ms;
    const uint8_t caveat = incomplete ? d.gap_reason : kNoCaveat;
    if (incomplete && (r.cmp == Cmp::le || !is_monotone(r.measure))) {
      // Only windowed rules are ever incomplete, so the key's window exists.
      if (keyed && keyed->last_held_ms && now - *keyed->last_held_ms < cooldown_ms) continue;
      if (keyed) keyed->last_held_ms = now;
      ++d.held_today;
      d.last_held_ms = now;
      d.last_held_reason = caveat;
      ++e.held;
      continue;
    }
    const AlertFacts facts = window_facts(w ? *w : single, r.measure);
    if (r.cooldown_secs > 0) {
      if (!keyed && d.windows.size() >= kMaxRuleWindows) prune_detector(d, now);
      GroupWindow& mark = window_for_key(d, key, hash, now);
      mark.last_fired_ms = now;
      slot_note_fired(d, mark);
      window_seen(d, mark, now);
    }
    ++d.fired_today;
    ++e.fired;
    AlertEvent ev;
    if (r.scope.tickers.empty() && e.floor > effective_minimum(r)) ev.floor_note = e.floor;
    ev.rule_id = r.id;
    ev.rule_name = r.name;
    ev.ticker = p.ticker;
    if (r.group == Group::contract) ev.contract = AlertContract{p.contract, expiry_text_of(p.expiry)};
    ev.strike = p.strike;
    ev.put = p.put;
    ev.facts = facts;
    ev.value = *value;
    ev.threshold = r.threshold;
    ev.at_ms = now;
    ev.window_secs = r.window_secs;
    ev.cmp = r.cmp;
    ev.author = r.author;
    ev.group = r.group;
    ev.caveat = caveat;
    ev.measure = r.measure;
    events.push_back(std::move(ev));
  }
  if (late) ++e.late;
  return events;
}

}  // namespace

std::vector<AlertEvent> evaluate_rules_on_print(AlertEngine& e, const AlertPrint& p) {
  return evaluate_print(e, p, nullptr);
}

void rebuild_detectors(AlertEngine& e, const std::vector<Rule>& rules) {
  std::unordered_map<std::string, RuleDetector> old;
  for (RuleDetector& d : e.detectors) {
    std::string id = d.rule.id;
    old.emplace(std::move(id), std::move(d));
  }
  e.detectors.clear();
  const size_t n = std::min(rules.size(), kMaxRules);
  for (size_t i = 0; i < n; ++i) {
    const Rule& r = rules[i];
    if (validate_rule(r)) continue;
    auto it = old.find(r.id);
    if (it != old.end() && it->second.rule == r && r.enabled) {
      e.detectors.push_back(std::move(it->second));
      old.erase(it);
      continue;
    }
    RuleDetector d;
    d.rule = r;
    d.watch_state = e.test_mode ? WatchState::from_start : WatchState::armed;
    if (it != old.end()) {
      d.last_held_ms = it->second.last_held_ms;
      d.last_held_reason = it->second.last_held_reason;
      d.fired_today = it->second.fired_today;
      d.held_today = it->second.held_today;
      old.erase(it);
    }
    e.detectors.push_back(std::move(d));
  }
}

AlertEngine build_alert_engine(const std::vector<Rule>& rules) {
  AlertEngine e;
  rebuild_detectors(e, rules);
  return e;
}

void restart_rule_watch(AlertEngine& e, std::string_view rule_id, GapReason reason, uint64_t missed) {
  for (RuleDetector& d : e.detectors)
    if (d.rule.id == rule_id) {
      restart_detector_watch(d, e.latest_ms, static_cast<uint8_t>(reason), missed);
      return;
    }
}

RuleTestDetector new_rule_detector(const Rule& rule, double floor) {
  RuleTestDetector t;
  t.engine.test_mode = true;
  t.engine.floor = std::isfinite(floor) && floor > 0 ? floor : 0;
  rebuild_detectors(t.engine, {rule});
  t.rule = rule;
  t.floor = floor;
  return t;
}

namespace {

void feed_one(RuleTestDetector& t, const AlertPrint& print, const uint64_t* key_hashes) {
  ++t.prints_considered;
  const bool in_scope = scope_matches(t.rule, print, t.floor);
  if (in_scope) ++t.in_scope;
  // The one detector is the test's rule; with the same floor its scope is
  // the one just judged.
  const FirstScope first = t.engine.detectors.size() == 1 && t.engine.floor == t.floor
                               ? (in_scope ? FirstScope::matches : FirstScope::misses)
                               : FirstScope::unknown;
  std::vector<AlertEvent> fired = evaluate_print(t.engine, print, key_hashes, first);
  for (AlertEvent& ev : fired) t.events.push_back(std::move(ev));
}

}  // namespace

void detector_feed_print(RuleTestDetector& t, const AlertPrint& print) { feed_one(t, print, nullptr); }

void detector_feed_prints(RuleTestDetector& t, std::span<const AlertPrint> prints) {
  AlertEngine& e = t.engine;
  if (e.detectors.size() != 1) {
    for (const AlertPrint& p : prints) feed_one(t, p, nullptr);
    return;
  }
  // Each print's duplicate-check slot, the slot of the fingerprint it will
  // push out and its window's index cell are asked for this many prints
  // ahead: the look-ups are cache misses, and so they overlap.
  constexpr size_t kAhead = 8;
  uint64_t hashes[kAhead];
  const RuleDetector& d = e.detectors[0];
  const auto ask = [&](size_t j) {
    const AlertPrint& p = prints[j];
    const uint64_t h = WindowTable::hash_key(group_key_of(d.rule, p));
    hashes[j % kAhead] = h;
    d.windows.prefetch(h);
    e.recent_fingerprints.prefetch(p.fingerprint);
    if (e.recent_order.size() >= kDuplicateWindow) e.recent_fingerprints.prefetch(e.recent_order[kAhead - 1]);
  };
  const size_t n = prints.size();
  for (size_t j = 0; j < std::min(n, kAhead); ++j) ask(j);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t h = hashes[i % kAhead];
    feed_one(t, prints[i], &h);
    if (i + kAhead < n) ask(i + kAhead);
  }
}

void detector_reserve(RuleTestDetector& t, uint64_t prints) {
  // The check holds at most the last kDuplicateWindow prints.
  t.engine.recent_fingerprints.reserve(static_cast<size_t>(std::min<uint64_t>(prints, kDuplicateWindow)));
}

DetectorSummary take_detector_summary(RuleTestDetector&& t) {
  return DetectorSummary{std::move(t.events), t.prints_considered, t.in_scope};
}

}  // namespace kova::alerts
