// The big-flow pass and the per-symbol alert state.

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_index.h"
#include "core/greeks/greeks_board.h"
#include "core/tapeq/prints.h"
#include "core/text/setting_text.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/date_text.h"
#include "core/time/gex_dates.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/tools/realtime_gex/alerts/alert_state.h"
#include "native/src/ui/alert_chimes.h"

namespace kova::tools::realtime_gex {

namespace {

double flow_number(const PaneParams& params, std::string_view key, double fallback) {
  const double v = setting_number_or(pane_view::param_text(params, key), 0, HUGE_VAL, fallback);
  return v == 0 ? 0.0 : v;  // a negative zero counts as zero
}

}  // namespace

std::string_view gex_param(const PaneParams& params, std::string_view key) {
  return pane_view::param_text(params, key);
}

FlowOptions read_flow_options(const PaneParams& params) {
  FlowOptions o;
  o.min_premium = flow_number(params, "fa_min", o.min_premium);
  o.min_volume = flow_number(params, "fa_vol", o.min_volume);
  o.min_vol_oi = flow_number(params, "fa_voloi", o.min_vol_oi);
  o.z = flow_number(params, "fa_z", o.z);
  o.always = flow_number(params, "fa_always", o.always);
  o.spreads = setting_on_unless_off(pane_view::param_text(params, "fa_spr"));
  o.notify_min = flow_number(params, "fa_notify", o.notify_min);
  o.sound = setting_on_unless_off(pane_view::param_text(params, "fa_sound"));
  o.sound_min = flow_number(params, "fa_soundmin", o.sound_min);
  return o;
}

std::string flow_options_text(const FlowOptions& o) {
  return fmt::format(
      "FlowOptions {{ min_premium: {}, min_volume: {}, min_vol_oi: {}, z: {}, always: {}, spreads: {}, "
      "notify_min: {}, sound: {}, sound_min: {} }}",
      o.min_premium, o.min_volume, o.min_vol_oi, o.z, o.always, o.spreads, o.notify_min, o.sound, o.sound_min);
}

bool flow_alerts_on(const PaneParams& params) {
  return setting_on_unless_off(pane_view::param_text(params, "falerts"));
}

bool is_spread_condition(std::optional<uint16_t> code) {
  if (!code) return false;
  const uint16_t c = *code;
  return c == 35 || c == 38 || c == 67 || c == 124 || (c >= 130 && c <= 144);
}

std::string gex_strike_text(double strike) {
  if (std::isfinite(strike) && strike == std::trunc(strike)) return fmt::format("{:.0f}", strike);
  return fmt::format("{}", strike);
}

std::string gex_premium_text(double premium) {
  const double a = std::fabs(premium);
  if (a >= 1'000'000) return fmt::format("${:.2f}M", premium / 1'000'000);
  if (a >= 1'000) return fmt::format("${:.0f}K", premium / 1'000);
  return fmt::format("${:.0f}", premium);
}

std::string gex_root_name(std::string_view weekly_root) {
  while (!weekly_root.empty() && weekly_root.back() == 'W') weekly_root.remove_suffix(1);
  return std::string(weekly_root);
}

std::string gex_dte_tag(std::string_view expiry, int64_t today) {
  const std::optional<int64_t> day = parse_date_epoch_day(expiry);
  if (!day) return {};
  if (*day == today) return "0DTE";
  return fmt::format("{}DTE", *day - today);
}

// ---- state ----

void start_trading_day(GexAlertState& st, int64_t today) {
  if (st.day && *st.day != today) {
    st.seen_prints.clear();
    st.session_high = 0;
    st.news_seen.clear();
    st.level_cooldowns.clear();
    st.primed_paths.clear();
  }
  st.day = today;
}

void play_chime(const GexAlertSinks& sinks, uint32_t chime) {
  const std::span<const uint8_t> wav = ui_sounds::alert_chime(chime);
  if (sinks.play) {
    sinks.play(wav);
  } else {
    ui_sounds::play_chime_in_background(wav);  // the audio device opens off the frame
  }
}

void post_alert(const GexAlertSinks& sinks, alerts::WorkspaceAlert alert) {
  if (sinks.post) sinks.post(std::move(alert));
}

// ---- the big-flow pass ----

namespace {

enum class FlowKind : uint8_t { Size, SessionHigh, ZScore, Plain };

struct FlowCandidate {
  FlowKind kind = FlowKind::Plain;
  double z_score = 0;
  const tapeq::TapePrintRecord* print = nullptr;
  std::string_view side_label;
  bool spread = false;
  bool new_position = false;
  uint8_t direction = 2;  // 1 bullish, 0 bearish, 2 neutral
};

struct PrintRef {
  const tapeq::TapePrintRecord* print = nullptr;
  int64_t time = 0;  // µs: ms and the micros past it
  bool from_primed = false;
};

int64_t print_time(const tapeq::TapePrintRecord& p) { return p.time_ms * 1000 + p.time_micros; }

uint64_t flow_signature(std::span<const PrintListInput> lists, const std::string& options_text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  const auto mix = [&h](const void* data, size_t n) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 0x100000001b3ULL;
    }
  };
  for (const PrintListInput& l : lists) {
    mix(l.path.data(), l.path.size());
    mix(&l.generation, sizeof l.generation);
    const uint64_t n = l.answer ? l.answer->prints.size() : 0;
    mix(&n, sizeof n);
  }
  mix(options_text.data(), options_text.size());
  const uint8_t end = 0xFF;
  mix(&end, 1);
  return h;
}

double median_of(std::vector<double>& v) {
  const size_t n = v.size();
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(v.begin(), mid, v.end());
  const double hi = *mid;
  if (n % 2 == 1) return hi;
  const double lo = *std::max_element(v.begin(), mid);
  return (lo + hi) / 2;
}

std::pair<std::string_view, uint8_t> side_of(bool is_put, uint8_t side) {
  if (side == 0) return is_put ? std::pair<std::string_view, uint8_t>{"LP", 0} : std::pair<std::string_view, uint8_t>{"BC", 1};
  if (side == 1) return is_put ? std::pair<std::string_view, uint8_t>{"SP", 1} : std::pair<std::string_view, uint8_t>{"SC", 0};
  return {"??", 2};
}

// Ordering key of a double in IEEE total order.
int64_t total_order_key(double x) {
  const int64_t bits = std::bit_cast<int64_t>(x);
  return bits ^ static_cast<int64_t>(static_cast<uint64_t>(bits >> 63) >> 1);
}

}  // namespace

void run_big_flow_pass(GexAlertState& st, GexBannerState& banner, const GexAlertInputs& in,
                       const GexAlertSinks& sinks, int64_t today) {
  const PaneParams& params = *in.params;
  if (!flow_alerts_on(params)) return;
  const FlowOptions opt = read_flow_options(params);
  const std::string options_text = flow_options_text(opt);
  const uint64_t sig = flow_signature(in.print_lists, options_text);
  uint64_t& stored = banner.flow_signatures[options_text];
  if (stored == sig) return;
  stored = sig;

  std::vector<PrintRef> refs;
  bool all_primed = true;
  for (const PrintListInput& l : in.print_lists) {
    if (!l.answer) continue;
    const bool primed = st.primed_paths.contains(l.path);
    if (!primed && !l.answer->prints.empty()) all_primed = false;
    for (const tapeq::TapePrintRecord& p : l.answer->prints) refs.push_back({&p, print_time(p), primed});
  }
  if (refs.empty()) return;
  std::sort(refs.begin(), refs.end(), [](const PrintRef& a, const PrintRef& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.print->sequence != b.print->sequence) return a.print->sequence < b.print->sequence;
    return a.from_primed > b.from_primed;  // the primed copy of a print comes first
  });

  if (all_primed && !st.seen_prints.empty() &&
      std::all_of(refs.begin(), refs.end(), [&](const PrintRef& r) {
        return st.seen_prints.contains({r.time, r.print->sequence});
      })) {
    return;
  }

  std::unordered_map<uint64_t, const GreeksRow*> chain_index;
  if (in.chain) chain_index = index_chain_by_contract(*in.chain);

  std::vector<double> logs;
  logs.reserve(refs.size());
  for (const PrintRef& r : refs)
    if (r.print->premium > 0 && std::isfinite(r.print->premium)) logs.push_back(std::log(r.print->premium));
  const size_t n = logs.size();
  double m = 0, s = 0;
  if (n > 0) {
    m = median_of(logs);
    for (double& x : logs) x = std::fabs(x - m);
    s = 1.4826 * median_of(logs);
  }
  const bool z_available = n >= 30 && s > 0;

  std::vector<FlowCandidate> found;
  for (const PrintRef& r : refs) {
    const tapeq::TapePrintRecord& p = *r.print;
    if (!st.seen_prints.insert({r.time, p.sequence}).second) continue;  // a copy in a second list
    const double h = st.session_high;
    if (!std::isnan(p.premium)) st.session_high = std::max(h, p.premium);
    // A list seen for the first time only learns its prints: they may be hours old.
    if (!r.from_primed) continue;
    const bool spread = is_spread_condition(p.code9);
    if (spread && !opt.spreads) continue;
    if (opt.min_volume > p.size) continue;
    if (!std::isfinite(p.premium)) continue;
    bool new_position = false;
    if (!chain_index.empty()) {
      // The print's own contract: the same expiry, right and strike.
      const std::optional<int64_t> day = parse_date_epoch_day(p.expiry);
      const std::optional<uint64_t> key =
          day ? chain_contract_key(*day, p.is_put ? 1 : 0, p.strike) : std::nullopt;
      const auto it = key ? chain_index.find(*key) : chain_index.end();
      if (it != chain_index.end() && it->second->open_interest > 0) {
        const double ratio = p.size / it->second->open_interest;
        if (opt.min_vol_oi > 0 && ratio < opt.min_vol_oi) continue;
        new_position = ratio > 2;
      }
    }
    const double z = z_available ? (std::log(p.premium) - m) / s : 0;
    FlowKind kind;
    if (p.premium >= opt.always) {
      kind = FlowKind::Size;
    } else if (p.premium < opt.min_premium) {
      continue;
    } else if (h > 0 && p.premium > 1.1 * h) {
      kind = FlowKind::SessionHigh;
    } else if (n < 30 || opt.z == 0) {
      kind = FlowKind::Plain;
    } else if (z >= opt.z) {
      kind = FlowKind::ZScore;
    } else {
      continue;
    }
    const auto [label, direction] = side_of(p.is_put, p.side);
    found.push_back({kind, z, &p, label, spread, new_position, spread ? uint8_t{2} : direction});
  }
  for (const PrintListInput& l : in.print_lists)
    if (l.answer && !l.answer->prints.empty()) st.primed_paths.insert(l.path);

  std::stable_sort(found.begin(), found.end(), [](const FlowCandidate& a, const FlowCandidate& b) {
    return total_order_key(a.print->premium) > total_order_key(b.print->premium);
  });
  if (found.size() > 4) found.resize(4);

  const std::string root = gex_root_name(in.weekly_root);
  for (const FlowCandidate& c : found) {
    const tapeq::TapePrintRecord& p = *c.print;
    const std::string headline =
        fmt::format("{} {} {}{} · {} · {}", c.side_label, root, gex_strike_text(p.strike), p.is_put ? "P" : "C",
                    gex_dte_tag(p.expiry, today), gex_premium_text(p.premium));
    std::string detail = fmt::format("{}x @ {:.2f}", p.size, p.price);
    switch (c.kind) {
      case FlowKind::Size: detail += " · SIZE"; break;
      case FlowKind::SessionHigh: detail += " · session high"; break;
      case FlowKind::ZScore: detail += fmt::format(" · z{:.1f}", c.z_score); break;
      case FlowKind::Plain: break;
    }
    if (c.new_position) detail += " · NEW";
    if (c.spread) detail += " · SPREAD";
    if (p.premium >= opt.notify_min)
      post_alert(sinks, {"gexws-flow", "Big flow", std::string(in.symbol), in.now_ms, headline, headline, detail,
                         detail});
    if (opt.sound && p.premium >= opt.sound_min) play_chime(sinks, c.direction == 1 ? kChimeRising : kChimeFalling);
  }
}

std::optional<std::string> run_gex_alerts(GexStateMaps& maps, const GexAlertInputs& in, const GexAlertSinks& sinks) {
  static const PaneParams kNoParams;
  GexAlertInputs call = in;
  if (!call.params) call.params = &kNoParams;
  const std::string key = canonical_ticker(in.symbol);
  // Today by the system clock (a replay does not move the trading day of the state).
  const int64_t wall_s = in.wall_ms >= 0 ? in.wall_ms / 1000 : -((-in.wall_ms + 999) / 1000);
  const int64_t ny_s = wall_s + gex_ny_utc_offset(wall_s);
  const int64_t today = ny_s >= 0 ? ny_s / 86'400 : -((-ny_s + 86'399) / 86'400);
  std::lock_guard first(maps.alert_lock);
  std::lock_guard second(maps.banner_lock);
  GexAlertState& st = maps.alerts[key];
  GexBannerState& banner = maps.banners[key];
  start_trading_day(st, today);
  run_big_flow_pass(st, banner, call, sinks, today);
  run_level_alerts(st, call, sinks);
  return run_news_and_iv(st, banner, call, sinks);
}

}  // namespace kova::tools::realtime_gex
