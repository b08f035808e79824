#include "core/market/pane_freshness.h"

#include <algorithm>
#include <array>
#include <climits>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/family/families.h"
#include "core/family/price_basis.h"
#include "core/market/market_kind.h"
#include "core/text/duration_text.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/date_text.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace {

struct KindLabel {
  std::string_view en;
  std::string_view ar;
};

constexpr std::array<KindLabel, 10> kKindLabels = {{
    {"tape", "الشريط"},
    {"price", "السعر"},
    {"greeks", "اليونانيات"},
    {"chain snapshot", "لقطة السلسلة"},
    {"stream", "البث"},
    {"ZQF 2", "ZQF 2"},
    {"platform levels", "مستويات المنصة"},
    {"platform", "المنصة"},
    {"today so far", "اليوم حتى الآن"},
    {"futures book", "دفتر العقود الآجلة"},
}};

// now - time, saturated: a time so far back that the difference does not
// fit gives no age.
std::optional<int64_t> source_age(const SourceState& s, int64_t now_ms) {
  if (s.held != 1) return 0;
  int64_t age = 0;
  if (__builtin_sub_overflow(now_ms, s.time, &age)) return std::nullopt;
  return age;
}

int64_t saturating_minus(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? INT64_MAX : INT64_MIN;
  return out;
}

bool starts(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

bool has(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

void add_source(std::vector<SourceState>& list, const SourceState& s) {
  for (const SourceState& o : list)
    if (same_source(o, s)) return;
  list.push_back(s);
}

std::string duration_lang(int64_t ms, bool arabic) {
  return arabic ? format_duration_short_lang(ms, Lang::ar) : format_duration_short(ms);
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}


}  // namespace

std::string_view source_kind_label(SourceKind kind, bool arabic) {
  size_t i = static_cast<size_t>(kind);
  if (i >= kKindLabels.size()) i = static_cast<size_t>(SourceKind::platform);
  return arabic ? kKindLabels[i].ar : kKindLabels[i].en;
}

bool same_source(const SourceState& a, const SourceState& b) {
  if (a.kind != b.kind || a.interval_ms != b.interval_ms) return false;
  bool timed_a = a.held == 1;
  bool timed_b = b.held == 1;
  if (timed_a && timed_b) return a.time == b.time;
  return !timed_a && !timed_b;
}

PaneStaleness pane_staleness(const std::vector<SourceState>& sources, int64_t now_ms) {
  PaneStaleness out;
  if (sources.empty()) return out;
  for (const SourceState& s : sources) {
    if (s.held == 0) {
      out.state = 3;
      out.kind = s.kind;
      return out;
    }
  }
  // A source whose age does not fit is older than any other.
  auto age_of = [&](const SourceState& s) { return source_age(s, now_ms).value_or(INT64_MAX); };
  const SourceState* decider = nullptr;
  for (const SourceState& s : sources) {
    int64_t age = age_of(s);
    if (age <= 2000) continue;
    if (!decider) {
      decider = &s;
      continue;
    }
    int64_t lag = saturating_minus(age, s.interval_ms);
    int64_t best = saturating_minus(age_of(*decider), decider->interval_ms);
    if (lag > best || (lag == best && age >= age_of(*decider))) decider = &s;
  }
  if (decider) {
    std::optional<int64_t> age = source_age(*decider, now_ms);
    out.kind = decider->kind;
    out.interval_ms = decider->interval_ms;
    out.age_known = age.has_value();
    out.age_ms = age.value_or(0);
    bool stale = !age || decider->interval_ms < 1 ||
                 *age > saturating_minus(decider->interval_ms, -2000);
    out.state = stale ? 2 : 1;
    return out;
  }
  const SourceState* oldest = &sources.front();
  for (const SourceState& s : sources)
    if (age_of(s) >= age_of(*oldest)) oldest = &s;
  out.kind = oldest->kind;
  out.interval_ms = oldest->interval_ms;
  out.age_ms = std::max<int64_t>(age_of(*oldest), 0);
  out.state = 0;
  return out;
}

PaneChip pane_chip_state(std::string_view symbol, const std::vector<std::string>& read_paths,
                         const std::vector<SourceState>& sources, bool us_market_open,
                         int64_t now_ms) {
  PaneChip chip;
  auto judge = [&](const std::vector<SourceState>& list) {
    chip.staleness = pane_staleness(list, now_ms);
    chip.state = chip.staleness.state == 255 ? 4 : chip.staleness.state;
  };
  if (us_market_open) {
    chip.market = 0;
    judge(sources);
    return chip;
  }
  FamilyLookup family = family_of_ticker(symbol);
  bool family_market = family.family != nullptr && family.kind != MemberKind::Options;
  bool open = false;
  if (family_market) {
    std::string session_symbol = family.kind == MemberKind::Crypto ? std::string("BTC")
                                 : family.family->futures_root
                                     ? std::string(*family.family->futures_root)
                                     : std::string("ES");
    open = symbol_market_kind(session_symbol) == SymbolMarket::Cfd ||
           symbol_session_state(session_symbol, now_ms).open;
  } else {
    bool reads_levels = std::any_of(read_paths.begin(), read_paths.end(), [](const auto& p) {
      return starts(p, "/api/levels?") || starts(p, "local:levels/");
    });
    open = reads_levels && symbol_session_state("ES", now_ms).open;
  }
  if (!open) {
    chip.market = 2;
    chip.state = 6;
    auto first = std::find_if(sources.begin(), sources.end(),
                              [](const SourceState& s) { return s.held != 0; });
    if (first == sources.end()) return chip;
    chip.held = first->held;
    chip.last_time = first->time;
    if (first->held == 1)
      for (auto it = first; it != sources.end(); ++it)
        if (it->held != 0) chip.last_time = std::max(chip.last_time, it->time);
    return chip;
  }
  chip.market = 1;
  if (family_market) {
    judge(sources);
    return chip;
  }
  std::vector<SourceState> kept;
  for (const SourceState& s : sources) {
    switch (s.kind) {
      case SourceKind::tape:
      case SourceKind::chain_snapshot:
      case SourceKind::stream:
      case SourceKind::second_feed:
      case SourceKind::today_so_far: continue;
      default: break;
    }
    if (s.held == 2) continue;
    kept.push_back(s);
  }
  judge(kept);
  return chip;
}

bool is_reference_read_path(std::string_view path) {
  static constexpr std::array<std::string_view, 22> kPrefixes = {
      "/api/zqf-flow/sessions", "/api/zqf2/sessions", "/api/zqf2/flow/sessions",
      "/api/zqf2/flow/contracts", "/api/legacy-zqf/contracts",
      "/api/ois/report-pulse-daily-book-dates", "/api/zqf2/expiries", "/api/expirations",
      "/api/options/expirations", "/api/stable/expiries", "/api/tracked", "/api/symbols",
      "/api/historical/", "/api/iv-tracking/tv/history", "/api/iv-tracking/tv/spikes",
      "/api/surface/baseline", "/api/edge/gamma-shift", "/api/chart/layers", "/api/net-drift",
      "/api/trade-portal/overlay/follows", "push:/chain?", "push:/chainbook?"};
  for (std::string_view p : kPrefixes)
    if (starts(path, p)) return true;
  if (has(path, "expiries_only=1") || has(path, "&session=")) return true;
  return starts(path, "local:") && !starts(path, "local:levels/");
}

std::optional<std::string> path_list_values(std::string_view path) {
  size_t q = path.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view rest = path.substr(q + 1);
  while (true) {
    size_t amp = rest.find('&');
    std::string_view param = rest.substr(0, amp);
    size_t eq = param.find('=');
    std::string_view name = param.substr(0, eq);
    if (name == "symbol" || name == "underlyings" || name == "underlying") {
      std::string value(eq == std::string_view::npos ? std::string_view() : param.substr(eq + 1));
      replace_all(value, "%2C", ",");
      value = value.substr(0, value.find(','));
      std::string c = canonical_ticker(value);
      if (c.empty()) return std::nullopt;
      return c;
    }
    if (amp == std::string_view::npos) return std::nullopt;
    rest = rest.substr(amp + 1);
  }
}

std::vector<SourceState> pane_sources_status(const std::vector<CountedRead>& reads,
                                             bool has_live_feeds, const PaneSourcesContext& ctx) {
  std::vector<SourceState> list;
  std::vector<std::string> greeks_symbols;
  auto is_greeks_symbol = [&](const std::optional<std::string>& t) {
    return t && std::find(greeks_symbols.begin(), greeks_symbols.end(), *t) != greeks_symbols.end();
  };
  for (const CountedRead& r : reads) {
    if (!starts(r.path, "core:greeks")) continue;
    std::optional<std::string> ticker = path_list_values(r.path);
    if (!ticker) continue;
    GreeksHeld g = ctx.greeks ? ctx.greeks(*ticker) : GreeksHeld{};
    switch (g.kind) {
      case GreeksHeld::nothing: add_source(list, {0, 0, 0, SourceKind::chain_snapshot}); break;
      case GreeksHeld::device:
        add_source(list, {1, g.time, g.interval_ms > 2000 ? g.interval_ms : 0, SourceKind::greeks});
        greeks_symbols.push_back(*ticker);
        break;
      case GreeksHeld::chain_snapshot:
        add_source(list, {g.held, g.time, 0, SourceKind::chain_snapshot});
        break;
    }
  }
  bool any_levels_ready = false;
  for (const CountedRead& r : reads)
    if (starts(r.path, "local:levels/") && ctx.device_levels_ready && ctx.device_levels_ready(r.path))
      any_levels_ready = true;
  for (const CountedRead& r : reads) {
    std::string_view p = r.path;
    std::optional<int64_t> answered;
    if (starts(p, "local:levels/")) {
      if (ctx.answer_time && (answered = ctx.answer_time(p))) {
        int64_t every = ctx.levels_interval_ms ? ctx.levels_interval_ms(p) : 10000;
        add_source(list, {1, *answered, every, SourceKind::futures_book});
      }
      continue;
    }
    if (starts(p, "core:greeks") || is_reference_read_path(p)) continue;
    if (starts(p, "/api/levels?") && has(p, "mode=auto") &&
        (!greeks_symbols.empty() || any_levels_ready))
      continue;
    if (p.size() < 5) continue;
    if (starts(p, "core:")) {
      add_source(list, {static_cast<uint8_t>(ctx.tape_has_day ? 1 : 0), ctx.tape_newest_ms, 0,
                        SourceKind::tape});
      if (ctx.filling && !starts(p, "core:tquotes") && !starts(p, "core:edge_scan"))
        add_source(list, {0, 0, 0, SourceKind::today_so_far});
      continue;
    }
    if (!starts(p, "/api/") && !starts(p, "push:")) continue;
    if (is_greeks_symbol(path_list_values(p)) &&
        ((starts(p, "/api/accumulated-data") && has(p, "source=stable")) ||
         starts(p, "/api/iv-tracking/")))
      continue;
    SourceKind kind = SourceKind::platform;
    if (starts(p, "/api/levels?"))
      kind = SourceKind::platform_levels;
    else if (starts(p, "/api/zqf2/"))
      kind = SourceKind::second_feed;
    else if (starts(p, "/api/accumulated-data") && has(p, "source=stable"))
      kind = SourceKind::chain_snapshot;
    if (ctx.answer_time && (answered = ctx.answer_time(p)))
      add_source(list, {1, *answered, r.interval_s * 1000, kind});
    else
      add_source(list, {0, 0, 0, kind});
  }
  if (has_live_feeds)
    add_source(list, {static_cast<uint8_t>(ctx.stream_known ? 1 : 0), ctx.stream_ms, 0,
                      SourceKind::stream});
  return list;
}

std::string staleness_badge_text(const PaneStaleness& s, bool arabic) {
  std::string_view kind = source_kind_label(s.kind, arabic);
  std::string age = duration_lang(s.age_ms, arabic);
  switch (s.state) {
    case 1: {
      std::string every = duration_lang(s.interval_ms, arabic);
      replace_all(every, arabic ? ".0 ث" : ".0 s", arabic ? " ث" : " s");
      return fmt::format(fmt::runtime(arabic ? "كل {} · {} · {}" : "EVERY {} · {} · {}"), every,
                         age, kind);
    }
    case 2:
      if (!s.age_known) return fmt::format(fmt::runtime(arabic ? "قديم · {}" : "STALE · {}"), kind);
      return fmt::format(fmt::runtime(arabic ? "قديم · {} · {}" : "STALE · {} · {}"), age, kind);
    case 3:
      if (s.kind == SourceKind::today_so_far) return arabic ? "يُملأ اليوم…" : "FILLING TODAY…";
      return fmt::format(fmt::runtime(arabic ? "بانتظار · {}" : "WAITING · {}"), kind);
    default: return fmt::format(fmt::runtime(arabic ? "مباشر · {}" : "LIVE · {}"), age);
  }
}

std::string market_closed_last_badge(int64_t t_ms, bool arabic) {
  std::string hhmm = fmt_hhmm_ny(t_ms);
  return arabic ? "السوق مغلق · آخرها " + hhmm : "Market closed · last at " + hhmm + " NY";
}

std::string chip_label_upper(std::string_view prefix, std::string_view text,
                             std::optional<std::string_view> mode) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return fmt::format("{} {} {}", prefix, upper, mode.value_or("auto"));
}

std::string source_freshness_note(int64_t now_ms, std::optional<int64_t> stamp_ms) {
  if (!in_regular_session(now_ms))
    return "ZQF 2 is paused: no fresh data right now (normal outside market hours). / ZQF 2 "
           "متوقف: لا بيانات حديثة الآن (طبيعي خارج ساعات السوق).";
  if (stamp_ms) {
    int64_t age = saturating_minus(now_ms, *stamp_ms);
    std::string d = format_duration_short(age);
    return fmt::format(
        "ZQF 2 is behind: its newest data is {} old while the market is open (a server-side "
        "delay). Switch the source to Live tape for the live counts. / ZQF 2 متأخر: أحدث "
        "بياناته عمرها {} والسوق مفتوح (تأخر من الخادم). بدّل المصدر إلى الشريط المباشر "
        "للأرقام الحية.",
        d, d);
  }
  return "ZQF 2 is behind: no fresh data while the market is open (a server-side delay). Switch "
         "the source to Live tape for the live counts. / ZQF 2 متأخر: لا بيانات حديثة والسوق "
         "مفتوح (تأخر من الخادم). بدّل المصدر إلى الشريط المباشر للأرقام الحية.";
}

std::optional<int64_t> second_feed_stamp_ms(const boost::json::value& answer) {
  const boost::json::object* top = answer.if_object();
  if (!top) return std::nullopt;
  for (std::string_view key : {"trades_as_of", "as_of"}) {
    const boost::json::value* v = top->if_contains(key);
    if (!v || !v->is_string()) continue;
    // The reader gives microseconds.
    if (std::optional<int64_t> us = parse_iso_utc_ms(std::string_view(v->as_string())))
      return time_math::floor_div(*us, 1000);
  }
  return std::nullopt;
}

}  // namespace kova
