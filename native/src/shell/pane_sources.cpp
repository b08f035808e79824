#include "native/src/shell/pane_sources.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/diag/diag_log.h"
#include "core/greeks/greeks_board.h"
#include "core/live/live_session.h"
#include "core/market/market_kind.h"
#include "core/replay/checkpoints.h"
#include "core/text/duration_text.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/chrome_texts.h"
#include "native/src/shell/feed_chip.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"

namespace kova {

namespace pane_sources_detail {

using namespace shell_colors;

struct KindTexts {
  std::string_view label_en, label_ar, short_en, short_ar, explain_en, explain_ar;
};

// Indexed by ChipSourceKind.
constexpr KindTexts kKinds[] = {
    {"LIVE TAPE", "الشريط المباشر", "", "",
     "Computed on this device from the live tape (every print), at most 2 s old.",
     "محسوبة على هذا الجهاز من الشريط المباشر (كل صفقة)، عمرها ثانيتان على الأكثر."},
    {"ZQF · LIVE TAPE", "ZQF · الشريط المباشر", "", "",
     "The live ZQF stream: ZQF rows counted by the platform from our own live tape, about every second. Not ZQF 2 (the stored rows) and not the Stable chain.",
     "بث ZQF المباشر: صفوف ZQF تحتسبها المنصة من شريطنا المباشر، كل ثانية تقريباً. ليست ZQF 2 (الصفوف المخزنة) ولا سلسلة Stable."},
    {"ZQF 2", "ZQF 2", "", "",
     "ZQF 2 (the website's ZQF 2 beta) read from the platform: its stored snapshots, about 10 s behind the tape. The age is its own as-of.",
     "ZQF 2 مقروءة من المنصة (لقطاتها المخزنة، متأخرة نحو 10 ث عن الشريط). العمر من وقتها هي."},
    {"STABLE", "مستقر", "", "",
     "The Stable chain fetch: contract list, open interest and the snapshot's quotes, as fetched at this time. Not ZQF 2 and not live; live values in chain tools are computed on this device.",
     "جلب سلسلة Stable: قائمة العقود والفائدة المفتوحة وأسعار اللقطة كما جُلبت في هذا الوقت. ليست ZQF 2 وليست مباشرة؛ القيم المباشرة تُحسب على جهازك."},
    {"LEGACY ZQF", "ZQF القديم", "", "",
     "The old ZQF feed, fed from outside. Its answers carry no data time, so the age is how long this device has seen no change in it.",
     "تدفق ZQF القديم، يُغذّى من الخارج. إجاباته بلا وقت للبيانات، فالعمر هو مدة عدم رؤية أي تغيير فيه على هذا الجهاز."},
    {"FUTURES FEED", "تغذية العقود الآجلة", "FUTURES", "آجلة",
     "Levels from the futures options feed (open interest and the last session's cleared volume; no option quotes), computed by the platform and put on this symbol's scale. The age is the answer's own as-of.",
     "مستويات من تغذية خيارات العقود الآجلة (الفائدة المفتوحة وحجم الجلسة السابقة؛ بلا أسعار خيارات)، تحسبها المنصة وتُحوَّل إلى مقياس هذا الرمز. العمر من وقت الإجابة."},
    {"CONSOLIDATED", "مُجمَّع", "CONSOL", "",
     "Every option source of the family (index, ETFs, futures, crypto) merged by the platform in dollars of gamma, put on this symbol's scale.",
     "كل مصادر خيارات العائلة (المؤشر وصناديقه والعقود الآجلة والعملات الرقمية) مدمجة بدولارات جاما، محوّلة إلى مقياس هذا الرمز."},
    {"CRYPTO OPTS", "خيارات العملات الرقمية", "CRYPTO", "",
     "Levels from the crypto options book, around the clock.",
     "مستويات من دفتر خيارات العملات الرقمية، على مدار الساعة."},
    {"AUTO LEVELS", "مستويات تلقائية", "AUTO LV", "تلقائي",
     "The platform's levels for the hour: the index/ETF chain in the US session, the futures options outside it, the crypto options for the coin.",
     "مستويات المنصة حسب الساعة: سلسلة المؤشر في الجلسة الأمريكية، وخيارات العقود الآجلة خارجها، وخيارات العملات الرقمية للعملة."},
    {"DEVICE LEVELS", "مستويات الجهاز", "DEVICE", "الجهاز",
     "Futures levels computed on this device from the futures options book the gateway pushes (every expiry the levels need, one live key per root). The age is the oldest quoted expiry's last read by the gateway: the two nearest quoted expiries are read every 2 s, further quoted ones every 8 s.",
     "مستويات عقود آجلة محسوبة على هذا الجهاز من دفتر خيارات العقود الآجلة الذي تدفعه البوابة (كل الآجال التي تحتاجها، مفتاح بث واحد لكل عقد). العمر هو آخر قراءة لأقدم أجل مُسعَّر: يُقرأ أقرب أجلين كل ثانيتين والبقية كل 8 ثوانٍ."},
    {"PLATFORM", "المنصة", "", "",
     "A server answer (pushed on change by the platform, or read on a timer). The age is how old that answer is.",
     "إجابة خادم (تُدفع عند التغيير أو تُقرأ على مؤقت). العمر هو عمر تلك الإجابة."},
};

const KindTexts& texts_of(ChipSourceKind k) { return kKinds[static_cast<uint8_t>(k)]; }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string ny_hms(int64_t ms) { return replay::ny_clock_text(ms); }

// Epoch ms of a monotonic instant, on the facts' clocks.
int64_t epoch_of_mono(const ChromeFacts& f, int64_t mono) { return f.system_ms - (f.mono_ms - mono); }

// When the response cache last stored an answer of (tool, path), epoch ms.
std::optional<int64_t> cache_answered(const ShellState& s, std::string_view tool, std::string_view path) {
  if (!s.cache) return std::nullopt;
  const ReadEntry* e = find_entry(*s.cache, tool, path);
  if (!e || !e->received) return std::nullopt;
  const int64_t at_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(e->received->time_since_epoch()).count();
  const int64_t elapsed_ms = std::max<int64_t>(s.chrome.steady_ns - at_ns, 0) / 1'000'000;
  return s.chrome.system_ms - elapsed_ms;
}

// The greeks time of a pane: the earliest of its "core:greeks" answer
// times and of the boards' own clocks; none when none is held.
std::optional<int64_t> pane_greeks_time(const ShellState& s, const std::vector<ReadRequest>& reads,
                                        std::string_view tool) {
  std::optional<int64_t> out;
  const auto keep = [&](int64_t t) { out = out ? std::min(*out, t) : t; };
  for (const ReadRequest& r : reads) {
    if (r.path.size() <= 10 || !r.path.starts_with("core:greeks")) continue;
    if (const std::optional<int64_t> at = cache_answered(s, tool, r.path)) keep(*at);
    const ReadEntry* e = s.cache ? find_entry(*s.cache, tool, r.path) : nullptr;
    if (e && e->model)
      if (const GreeksBoard* b = e->model->get<GreeksBoard>()) keep(b->clock_ms);
  }
  return out;
}

bool us_market_open(int64_t system_ms) {
  const int64_t s = system_ms >= 0 ? system_ms / 1000 : -((-system_ms + 999) / 1000);
  return market_state_label(s, false).text == "MARKET OPEN";
}

// The diagnostic chip table and the pair last logged per (tool id, symbol).
struct ChipTable {
  std::mutex mu;
  std::map<std::string, std::pair<std::string, int64_t>> entries;
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> logged;
};
ChipTable& chip_table() {
  static ChipTable t;
  return t;
}

constexpr std::string_view kStateNames[] = {"Live", "Scheduled", "Stale", "Waiting"};

}  // namespace pane_sources_detail

std::optional<PaneAsks> ask_pane(const ShellState& s, const ShellPane& pane) {
  if (!pane.tool) return std::nullopt;
  const Tool& tool = **pane.tool;
  PaneAsks a;
  a.tool_id = std::string(tool.id());
  const ReadParams params{pane.symbol, pane.params, s.lang, s.wall_clock, s.chart_sources, s.device_levels};
  const Answers answers{a.tool_id, s.cache};
  a.reads = tool.reads_with_answers(params, answers);
  a.extra = tool.extra_reads(params, answers);
  a.feeds = tool.live_feeds(params, answers);
  return a;
}

std::vector<ReadRequest> merge_read_lists(const PaneAsks& asks) {
  std::vector<ReadRequest> out = asks.reads;
  for (const ReadRequest& r : asks.extra)
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  return out;
}

std::optional<ChipSourceKind> pane_source_path(std::string_view p) {
  using K = ChipSourceKind;
  using pane_sources_detail::contains;
  if (p.size() < 5) return std::nullopt;
  if (p.starts_with("local:levels/") || p.starts_with("push:/chain?") || p.starts_with("push:/chainbook?"))
    return K::DeviceLevels;
  if (p.starts_with("core:")) return K::LiveTape;
  if (p.starts_with("live:")) return p.size() >= 8 && p.substr(5, 3) == "zqf" ? K::StreamTape : K::LiveTape;
  if (p.starts_with("/api/zqf2/")) return K::StoredSnapshots;
  if (p.starts_with("/api/legacy-zqf/") || p.starts_with("/api/zqf-flow/")) return K::LegacyFeed;
  if (p.starts_with("/api/accumulated-data") && contains(p, "source=zqf_legacy")) return K::LegacyFeed;
  if (p.starts_with("/api/levels?")) {
    if (contains(p, "mode=futures")) return K::FuturesFeedLevels;
    if (contains(p, "mode=consolidated")) return K::ConsolidatedLevels;
    if (contains(p, "mode=crypto")) return K::CryptoLevels;
    return K::AutoLevels;
  }
  if (p.starts_with("/api/accumulated-data") && contains(p, "source=stable")) return K::StableChain;
  if (p.starts_with("/api/") || p.starts_with("push:")) return K::Platform;
  return std::nullopt;
}

std::string_view chip_source_label(ChipSourceKind k, bool ar) {
  const auto& t = pane_sources_detail::texts_of(k);
  return ar ? t.label_ar : t.label_en;
}
std::string_view chip_source_short_label(ChipSourceKind k, bool ar) {
  const auto& t = pane_sources_detail::texts_of(k);
  const std::string_view s = ar ? t.short_ar : t.short_en;
  return s.empty() ? chip_source_label(k, ar) : s;
}
std::string_view chip_source_explanation(ChipSourceKind k, bool ar) {
  const auto& t = pane_sources_detail::texts_of(k);
  return ar ? t.explain_ar : t.explain_en;
}

std::string chip_age_text(int64_t ms) { return fmt_age_coarse(double(ms) / 1000.0); }

std::vector<SourceChip> pane_source_entries(const ShellState& s, const PaneAsks& asks) {
  namespace d = pane_sources_detail;
  using K = ChipSourceKind;
  const bool ar = s.arabic();
  const ChromeFacts& f = s.chrome;
  // Entries in first-seen order, one per kind.
  std::vector<SourceChip> entries;
  auto find = [&](K k) -> SourceChip* {
    for (SourceChip& e : entries)
      if (e.kind == k) return &e;
    return nullptr;
  };
  for (const LiveFeedRequest& feed : asks.feeds) {
    const std::optional<K> k = feed.channel == "zqf"    ? std::optional(K::StreamTape)
                               : feed.channel == "tape" ? std::optional(K::LiveTape)
                                                        : std::nullopt;
    if (k && !find(*k)) entries.push_back({*k, std::nullopt, {}, {}, {}});
  }
  for (const ReadRequest& r : asks.reads) {
    const std::optional<K> k = pane_source_path(r.path);
    if (!k) continue;
    if (SourceChip* e = find(*k)) {
      if (!e->path && *k >= K::StoredSnapshots) e->path = r.path;
    } else {
      entries.push_back({*k, r.path, {}, {}, {}});
    }
  }
  // Each kind follows its most frequent read (the earliest of equals).
  for (SourceChip& e : entries) {
    const ReadRequest* best = nullptr;
    for (const ReadRequest& r : asks.reads)
      if (pane_source_path(r.path) == e.kind && (!best || r.refresh_secs < best->refresh_secs)) best = &r;
    if (best) e.path = best->path;
  }
  std::stable_partition(entries.begin(), entries.end(), [](const SourceChip& e) {
    return e.kind == K::LiveTape || e.kind == K::StreamTape || e.kind == K::StoredSnapshots;
  });

  const int64_t now = f.system_ms >= 0 ? f.system_ms / 1000 * 1000 : f.system_ms;
  const bool ages_matter = !f.replay && feed_quiet_check(f).kind != FeedState::Replaying && d::us_market_open(f.system_ms);
  const int64_t today = ny_wall_time(now).day;
  for (SourceChip& e : entries) {
    const std::string label(chip_source_label(e.kind, ar));
    e.explanation = std::string(chip_source_explanation(e.kind, ar));
    e.colour = d::kMuted;
    e.text = label;
    std::optional<DataEnvelope> stamp;
    std::optional<int64_t> answered, pushed;
    bool pushed_held = false;
    if (e.path) {
      if (f.stamp) stamp = f.stamp(*e.path);
      answered = d::cache_answered(s, asks.tool_id, *e.path);
      if (f.push_received) pushed = f.push_received(*e.path);
      pushed_held = pushed || (f.push_exists && f.push_exists(*e.path));
    }
    const bool nothing_known = !stamp && !answered && !pushed;
    const std::optional<int64_t> base = pushed ? pushed : stamp ? std::optional(stamp->seen_ms) : answered;
    auto with = [&](std::string_view part) { e.text = fmt::format("{} · {}", label, part); };
    switch (e.kind) {
      case K::LiveTape:
        e.colour = d::kAmber;
        if (f.tape_newest_ms && now - *f.tape_newest_ms > 2000 && ages_matter)
          with(chip_age_text(now - *f.tape_newest_ms));
        break;
      case K::StreamTape:
        e.colour = d::kAmber;
        if (f.stream.last_frame_mono) {
          const int64_t at = d::epoch_of_mono(f, *f.stream.last_frame_mono);
          if (now - at > 2000 && ages_matter) with(chip_age_text(now - at));
        }
        break;
      case K::StoredSnapshots:
        if (!stamp) break;
        if (stamp->stale) {
          with(ar ? "متوقف" : "paused");
          e.colour = d::kOrange;
          break;
        } else {
          const int64_t t = stamp->as_of_ms ? *stamp->as_of_ms : base.value_or(now);
          with(chip_age_text(now - t));
          if (ages_matter && now - t > 600'000) e.colour = d::kOrange;
          if (stamp->as_of_ms)
            e.explanation = fmt::format("{}\n{} {} NY", e.explanation, ar ? "وقت البيانات:" : "Data as of",
                                        d::ny_hms(*stamp->as_of_ms));
        }
        break;
      case K::StableChain:
        if (nothing_known) with(ar ? "لم يُجلب" : "not fetched");
        else with(fmt::format("{} {}", ar ? "جُلب" : "fetched", d::ny_hms(*base)));
        break;
      case K::LegacyFeed:
        if (e.path && e.path->size() > 13 && e.path->starts_with("/api/zqf-flow/")) {
          with(ar ? "سجل المنصة" : "platform history");
          break;
        }
        if (!stamp) break;
        {
          const int64_t age = now - stamp->changed_ms;
          const std::string no_change = fmt::format("{} {}", ar ? "بلا تغيير" : "no change", chip_age_text(age));
          if (stamp->earliest_expiry_day && *stamp->earliest_expiry_day < today) {
            with(fmt::format("{} · {}", ar ? "جلسة سابقة" : "earlier session", no_change));
            e.colour = d::kOrange;
          } else {
            with(no_change);
            if (ages_matter && age > 60'000) e.colour = d::kOrange;
          }
          e.explanation = fmt::format(
              fmt::runtime(ar ? "{}\nآخر تغيير رآه هذا الجهاز: {} بتوقيت نيويورك (أو قبل ذلك، إن كان هذا أول ما قُرئ)."
                              : "{}\nLast change this device saw: {} NY (or earlier, if that is when it was first read)."),
              e.explanation, d::ny_hms(stamp->changed_ms));
          if (stamp->earliest_expiry_day) {
            const CivilDate c = civil_from_days(*stamp->earliest_expiry_day);
            e.explanation = fmt::format(fmt::runtime(ar ? "{}\nأقرب انتهاء في صفوفه: {}." : "{}\nNearest expiry in its rows: {}."),
                                        e.explanation, fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day));
          }
        }
        break;
      case K::DeviceLevels: {
        std::optional<int64_t> t;
        if (e.path) {
          if (e.path->starts_with("push:/chainbook?")) {
            t = pushed;
          } else if (f.levels_state) {
            if (auto held = f.levels_state(*e.path); held && held->first) t = held->second;
          }
        }
        if (t) {
          with(chip_age_text(now - *t));
          const int64_t limit = e.path && f.levels_age_limit_ms ? f.levels_age_limit_ms(*e.path) : 10'000;
          e.colour = now - *t > limit + 2000 ? d::kOrange : d::kAmber;
        }
        break;
      }
      default: {
        std::optional<int64_t> t;
        if (stamp && stamp->as_of_ms) t = stamp->as_of_ms;
        else if (!nothing_known) t = base;
        if (!t) break;
        with(fmt::format("{}{}", pushed_held ? (ar ? "مدفوعة · " : "pushed · ") : "", chip_age_text(now - *t)));
        if (ages_matter && now - *t > 600'000) e.colour = d::kOrange;
        break;
      }
    }
  }
  return entries;
}

std::string short_chip_text(const SourceChip& chip, bool ar) {
  const std::string_view label = chip_source_label(chip.kind, ar);
  std::string out(chip_source_short_label(chip.kind, ar));
  if (chip.text.size() > label.size()) {
    constexpr std::string_view kSep = " · ";
    const std::size_t cut = chip.text.rfind(kSep);
    if (cut != std::string::npos) {
      const std::string_view tail = std::string_view(chip.text).substr(cut + kSep.size());
      if (!label.ends_with(tail)) out += fmt::format(" · {}", tail);
    }
  }
  return out;
}

std::optional<ShellElement> pane_source_chips(const ShellState& s, const PaneAsks& asks, std::size_t max_chips,
                                              bool short_labels) {
  using Msg = ShellMsg;
  const bool ar = s.arabic();
  const std::vector<SourceChip> entries = pane_source_entries(s, asks);
  if (entries.empty()) return std::nullopt;
  std::string tip;
  for (const SourceChip& e : entries) {
    if (!tip.empty()) tip += "\n\n";
    tip += fmt::format("{}: {}", e.text, e.explanation);
  }
  std::vector<ShellElement> chips;
  for (std::size_t i = 0; i < entries.size() && i < max_chips; ++i) {
    const SourceChip& e = entries[i];
    const ui::Color c = e.colour;
    chips.push_back(ui::Container<Msg>(bidi_text<Msg>(short_labels ? short_chip_text(e, ar) : e.text)
                                           .size(9)
                                           .color(c)
                                           .wrapping(ui::Wrapping::None))
                        .padding(ui::Padding(1, 5))
                        .style(fill_style(ui::Color::rgb8(0, 0, 0, 0), c.with_alpha(c.a * 0.55f), 3)));
  }
  if (entries.size() > max_chips)
    chips.push_back(text_label<Msg>(fmt::format("+{}", entries.size() - max_chips)).size(9).color(shell_colors::kMuted));
  return with_tooltip<Msg>(row_in_reading_order<Msg>(std::move(chips), ar).spacing(4).align(ui::Alignment::Center),
                           tip, ui::TooltipPosition::Bottom);
}

PaneSources collect_pane_sources(const ShellState& s, const ShellPane& pane, const PaneAsks& asks) {
  const ChromeFacts& f = s.chrome;
  PaneSources out;
  out.now_ms = f.now_ms;
  const std::vector<ReadRequest> merged = merge_read_lists(asks);
  std::vector<CountedRead> reads;
  for (const ReadRequest& r : merged) reads.push_back({r.path, int64_t(r.refresh_secs)});
  PaneSourcesContext ctx;
  ctx.tape_has_day = f.tape_newest_ms.has_value();
  ctx.tape_newest_ms = f.tape_newest_ms.value_or(0);
  if (f.stream.last_frame_mono) {
    ctx.stream_known = true;
    ctx.stream_ms = pane_sources_detail::epoch_of_mono(f, *f.stream.last_frame_mono);
  }
  ctx.filling = f.filling_today;
  // A greeks source is no newer than the pane's own greeks answers.
  if (f.greeks) {
    ctx.greeks = [&f, cap = pane_sources_detail::pane_greeks_time(s, merged, asks.tool_id)](
                     std::string_view ticker) {
      GreeksHeld held = f.greeks(ticker);
      if (cap && held.kind != GreeksHeld::nothing) held.time = std::min(held.time, *cap);
      return held;
    };
  }
  if (f.answer_time) {
    ctx.answer_time = [&f, tool = asks.tool_id](std::string_view path) { return f.answer_time(tool, path); };
  } else {
    ctx.answer_time = [&s, tool = asks.tool_id](std::string_view path) {
      return pane_sources_detail::cache_answered(s, tool, path);
    };
  }
  ctx.levels_interval_ms = f.levels_age_limit_ms;
  ctx.device_levels_ready = f.device_levels_ready;
  (void)pane;
  out.statuses = pane_sources_status(reads, !asks.feeds.empty(), ctx);
  return out;
}

bool pane_reads_device_tape(const PaneAsks& asks) {
  for (const ReadRequest& r : asks.reads)
    if (r.path.starts_with("core:") && !r.path.starts_with("core:greeks") && !r.path.starts_with("core:tquotes"))
      return true;
  return false;
}

std::vector<std::pair<uint64_t, double>> pane_read_ages(const ShellState& s, const PaneAsks& asks, int64_t now) {
  std::vector<std::pair<uint64_t, double>> out;
  for (const ReadRequest& r : asks.reads) {
    if (!r.path.starts_with("/api/") && !r.path.starts_with("push:")) continue;
    std::optional<int64_t> pushed = s.chrome.push_received ? s.chrome.push_received(r.path) : std::nullopt;
    if (pushed) {
      out.emplace_back(r.refresh_secs, std::max(double(now - *pushed) / 1000.0, 0.0));
    } else if (auto answered = pane_sources_detail::cache_answered(s, asks.tool_id, r.path)) {
      out.emplace_back(r.refresh_secs, std::max(double(s.chrome.system_ms - *answered) / 1000.0, 0.0));
    }
  }
  return out;
}

std::string_view staleness_input_name(SourceKind kind, bool ar) {
  switch (kind) {
    case SourceKind::price: return ar ? "السعر" : "price";
    case SourceKind::greeks: return ar ? "اليونانيات" : "greeks";
    case SourceKind::chain_snapshot: return ar ? "لقطة السلسلة" : "chain snapshot";
    case SourceKind::stream: return ar ? "البث" : "stream";
    case SourceKind::second_feed: return "ZQF 2";
    case SourceKind::platform_levels: return ar ? "مستويات المنصة" : "platform levels";
    case SourceKind::platform: return ar ? "المنصة" : "platform";
    case SourceKind::today_so_far: return ar ? "اليوم حتى الآن" : "today so far";
    case SourceKind::futures_book: return ar ? "دفتر العقود الآجلة" : "futures book";
    default: return ar ? "الشريط" : "tape";
  }
}

std::optional<BadgeFace> pane_badge_face(const ShellState& s, const ShellPane& pane, const PaneAsks& asks) {
  namespace d = pane_sources_detail;
  const ChromeFacts& f = s.chrome;
  const bool ar = s.arabic();
  if (f.replay || feed_quiet_check(f).kind == FeedState::Replaying) return std::nullopt;
  const int64_t now = f.system_ms >= 0 ? f.system_ms / 1000 * 1000 : f.system_ms;
  // The pane's freshness reference.
  double age = 0;
  int64_t time = 0;
  bool polled = false;
  const bool device = std::any_of(asks.reads.begin(), asks.reads.end(),
                                  [](const ReadRequest& r) { return r.path.size() > 4 && r.path.starts_with("core:"); });
  if (device) {
    if (!f.tape_newest_ms) return std::nullopt;
    age = double(std::max<int64_t>(now - *f.tape_newest_ms, 0)) / 1000.0;
    time = *f.tape_newest_ms;
  } else if (!asks.feeds.empty()) {
    if (!f.stream.last_frame_mono) return std::nullopt;
    age = double(f.mono_ms - *f.stream.last_frame_mono) / 1000.0;
    time = now - int64_t(std::llround(age * 1000));
  } else {
    const auto ages = pane_read_ages(s, asks, now);
    if (ages.empty()) return std::nullopt;
    auto best = ages.front();
    for (const auto& a : ages)
      if (a.first < best.first || (a.first == best.first && a.second > best.second)) best = a;
    age = best.second;
    time = now - int64_t(std::llround(age * 1000));
    polled = true;
  }
  const PaneSources sources = collect_pane_sources(s, pane, asks);
  std::vector<std::string> paths;
  for (const ReadRequest& r : asks.reads) paths.push_back(r.path);
  const PaneChip chip = pane_chip_state(pane.symbol, paths, sources.statuses, d::us_market_open(f.system_ms), sources.now_ms);
  BadgeFace b;
  if (chip.state == 6) {
    const int64_t t = chip.held ? chip.last_time : time;
    b.text = market_closed_last_badge(t, ar);
    b.english = market_closed_last_badge(t, false);
    b.colour = d::kMuted;
    return b;
  }
  if (chip.state == 4) {
    const bool levels = std::any_of(paths.begin(), paths.end(), [](const std::string& p) {
      return p.find("levels") != std::string::npos;
    });
    if (levels && f.in_family_table && !f.in_family_table(pane.symbol)) return std::nullopt;
    if (age <= 2.0) return std::nullopt;
    b.text = fmt::format("{} · {}", ar ? "قديم" : "STALE", fmt_age_coarse(age));
    b.colour = d::kOrange;
    b.hint = polled ? (ar ? "أقدم من ثانيتين: مصدر هذه الأداة إجابة خادم تُقرأ على مؤقت ولا تُدفع مباشرة بعد. تُقرأ من جديد لحظة استحقاقها."
                          : "Older than 2 seconds: this tool's source is a server answer read on a timer, not pushed live yet. It is read again the moment it is due.")
                    : (ar ? "أقدم من ثانيتين: يُعاد وصل البث المباشر." : "Older than 2 seconds: the live stream is being reconnected.");
    return b;
  }
  if (chip.state > 3) return std::nullopt;
  const PaneStaleness& st = chip.staleness;
  b.state = st.state;
  b.kind = st.kind;
  b.boxed = true;
  b.text = staleness_badge_text(st, ar);
  b.english = staleness_badge_text(st, false);
  b.colour = st.state == 0 ? d::kAmber : st.state == 2 ? d::kOrange : d::kMuted;
  b.fill_alpha = st.state == 0 ? 0.10f : 0.14f;
  const std::string_view name = staleness_input_name(st.kind, ar);
  const std::string age_text = format_duration_short(st.age_ms);
  switch (st.state) {
    case 0:
      b.hint = fmt::format(fmt::runtime(ar ? "كل مدخلات هذه اللوحة عمرها ثانيتان على الأكثر (أقدمها، {}، عمره {})"
                                           : "Every input of this pane is at most 2 s old (the oldest, the {}, is {})."),
                           name, age_text);
      break;
    case 1:
      b.hint = fmt::format(fmt::runtime(ar ? "أقدم من ثانيتين، في موعده: {} يُقرأ كل {} بالتصميم وعمره {}. بعد {} يظهر قديماً."
                                           : "Older than 2 s, on schedule: the {} is read every {} by design and is {} old. Past {} it shows STALE."),
                           name, format_duration_short(st.interval_ms), age_text,
                           format_duration_short(st.interval_ms + 2000));
      break;
    case 2:
      b.hint = fmt::format(fmt::runtime(ar ? "أقدم من ثانيتين: {} الذي تقوم عليه أرقام هذه اللوحة عمره {}."
                                           : "Older than 2 s: the {} this pane's numbers rest on is {} old."),
                           name, age_text);
      break;
    default:
      b.hint = st.kind == SourceKind::today_so_far
                   ? std::string(ar ? "أرقام اليوم قبل بدء هذه المحطة في الطريق من الخادم (ملخص اليوم)؛ حتى تصل تُحتسب منذ البدء."
                                    : "Today's figures before this terminal started are on their way from the server (its day summary); until then they count from the start.")
                   : fmt::format(fmt::runtime(ar ? "لم يصل {} بعد." : "The {} has not arrived yet."), name);
      break;
  }
  if (st.kind != SourceKind::today_so_far && pane_reads_device_tape(asks) && f.filling_note)
    if (auto note = f.filling_note(ar)) b.hint = fmt::format("{}\n{}", *b.hint, *note);
  return b;
}

std::string diag_safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text)
    if (c >= 0x20 && c != 0x7F) out.push_back(char(c));
  return out;
}

namespace pane_sources_detail {

void record_badge(const ShellState& s, const ShellPane& pane, const PaneAsks& asks, const std::optional<BadgeFace>& b) {
  if (!s.chrome.diagnostics || !b) return;
  const auto mode = pane.params->find("lmode");
  const std::string label = chip_label_upper(
      asks.tool_id, pane.symbol,
      mode == pane.params->end() ? std::nullopt : std::optional<std::string_view>(mode->second));
  const std::string tool = diag_safe_text(asks.tool_id), symbol = diag_safe_text(pane.symbol);
  std::optional<std::string> line;
  {
    ChipTable& t = chip_table();
    std::lock_guard lock(t.mu);
    if (t.entries.size() > 64) t.entries.clear();
    // A pane without polled sources records an empty text.
    t.entries[diag_safe_text(label)] = {b->state || !b->hint ? b->english : std::string(), s.chrome.system_ms};
    if (b->state) {
      const std::pair<std::string, std::string> now_pair{std::string(kStateNames[*b->state]),
                                                         std::string(staleness_input_name(b->kind, false))};
      auto [it, fresh] = t.logged.try_emplace({tool, symbol}, now_pair);
      if (fresh || it->second != now_pair) {
        const std::string before = fresh ? "-" : fmt::format("{} ({})", it->second.first, it->second.second);
        it->second = now_pair;
        line = fmt::format("{} {}: {} -> {} ({})", tool, symbol, before, now_pair.first, now_pair.second);
      }
    }
  }
  if (!line) return;
  if (s.chrome.chip_log) s.chrome.chip_log(*line);
  else diag_line_write("chip", *line);
}

}  // namespace pane_sources_detail

std::optional<ShellElement> pane_status_badge(const ShellState& s, const ShellPane& pane, const PaneAsks& asks) {
  using Msg = ShellMsg;
  const std::optional<BadgeFace> b = pane_badge_face(s, pane, asks);
  pane_sources_detail::record_badge(s, pane, asks, b);
  if (!b) return std::nullopt;
  const bool ar = s.arabic();
  ui::Text<Msg> text = ar ? bidi_text<Msg>(b->text) : ui::Text<Msg>(b->text);
  if (!ar) text.font(face(kFaceLatin));
  text.size(10).color(b->colour).wrapping(ui::Wrapping::None);
  if (!b->state && !b->hint) return ShellElement(std::move(text));
  ui::Container<Msg> box(std::move(text));
  box.padding(ui::Padding(1, 6));
  if (b->boxed) {
    const ui::Color c = b->colour;
    box.style(fill_style(c.with_alpha(b->fill_alpha), c.with_alpha(0.6f), 3));
  }
  return with_tooltip<Msg>(std::move(box), b->hint.value_or(""), ui::TooltipPosition::Bottom);
}

std::map<std::string, std::pair<std::string, int64_t>> pane_chip_table() {
  auto& t = pane_sources_detail::chip_table();
  std::lock_guard lock(t.mu);
  return t.entries;
}

void clear_pane_chip_table() {
  auto& t = pane_sources_detail::chip_table();
  std::lock_guard lock(t.mu);
  t.entries.clear();
  t.logged.clear();
}

}  // namespace kova
