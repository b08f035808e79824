// Level touches and crosses, news-risk pop-ups and banner, and the IV spike
// alert, run after the big-flow pass under the same locks.

#include <cmath>

#include <fmt/format.h>

#include "core/text/setting_text.h"
#include "core/text/white_space.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/realtime_gex/alerts/alert_state.h"

namespace kova::tools::realtime_gex {

namespace {

// Whether one of the label's names (the pieces between " · ", each cut at
// its first "·" and trimmed) is an item of the comma-separated list.
bool level_watched(std::string_view label, std::string_view watched) {
  if (watched.empty()) return true;
  const auto in_list = [watched](std::string_view name) {
    size_t start = 0;
    while (true) {
      const size_t comma = watched.find(',', start);
      const std::string_view item = watched.substr(start, comma == std::string_view::npos ? comma : comma - start);
      if (item == name) return true;
      if (comma == std::string_view::npos) return false;
      start = comma + 1;
    }
  };
  constexpr std::string_view kCut = " \xC2\xB7 ";
  size_t start = 0;
  while (true) {
    const size_t cut = label.find(kCut, start);
    std::string_view piece = label.substr(start, cut == std::string_view::npos ? cut : cut - start);
    piece = piece.substr(0, piece.find("\xC2\xB7"));
    if (in_list(trim_white_space(piece))) return true;
    if (cut == std::string_view::npos) return false;
    start = cut + kCut.size();
  }
}

struct LevelHit {
  std::string_view label;
  std::string_view kind;
  double level = 0;
  double price = 0;
  double previous = 0;
};

std::string_view level_verb(std::string_view kind, Lang lang) {
  if (lang == Lang::en) return kind == "touch" ? "touched" : "crossed";
  if (kind == "touch") return "لمس";
  return kind == "cross-up" ? "اختراق للأعلى" : "اختراق للأسفل";
}

constexpr std::string_view kStatementEn = "NEWS RISK · VEXIL · HIGH RISK — {} · {}";
constexpr std::string_view kStatementAr = "مخاطر الأخبار · فيكسل · مخاطر عالية — {} · {}";
constexpr std::string_view kStatementAdviceEn = "Hold new entries for 10 min";
constexpr std::string_view kStatementAdviceAr = "أوقف الدخول في صفقات جديدة 10 دقائق";
constexpr std::string_view kReleaseEn = "NEWS RISK · RELEASED · HIGH IMPACT — {} · {}";
constexpr std::string_view kReleaseAr = "مخاطر الأخبار · صدر الآن · تأثير عالٍ — {} · {}";
constexpr std::string_view kReleaseAdviceEn =
    "Hold new entries for 5 min: spreads widen and levels break on the print.";
constexpr std::string_view kReleaseAdviceAr = "تحذير: لا تتداول الخبر. أوقف الدخول في صفقات جديدة 5 دقائق.";

std::string statement_text(const NewsEvent& e, Lang lang) {
  return lang == Lang::en ? fmt::format(fmt::runtime(kStatementEn), e.title_en, kStatementAdviceEn)
                          : fmt::format(fmt::runtime(kStatementAr), e.title_ar, kStatementAdviceAr);
}
std::string release_text(const NewsEvent& e, Lang lang) {
  return lang == Lang::en ? fmt::format(fmt::runtime(kReleaseEn), e.title_en, kReleaseAdviceEn)
                          : fmt::format(fmt::runtime(kReleaseAr), e.title_ar, kReleaseAdviceAr);
}

struct NewsStage {
  int64_t minutes;
  std::string_view en, ar;
};

struct NewsPopup {
  std::string text_en, text_ar;
  bool high_risk = false;
};

std::string iv_value_text(std::optional<double> v) { return v ? fmt::format("{:.1f}", *v) : "\xE2\x80\x93"; }

}  // namespace

void run_level_alerts(GexAlertState& st, const GexAlertInputs& in, const GexAlertSinks& sinks) {
  const PaneParams& params = *in.params;
  if (!setting_on_only_if_on(gex_param(params, "lalerts"))) return;
  // Panes of one symbol on other level sources draw other lines: each keeps its own previous price.
  const std::string price_key = fmt::format("{}|{}|{}", gex_param(params, "lmode"), gex_param(params, "ldte"),
                                            gex_param(params, "range"));
  if (!in.last_price || !(*in.last_price > 0)) {
    st.prev_prices.erase(price_key);
    return;
  }
  const double price = *in.last_price;
  const std::string_view watched = gex_param(params, "lat");
  std::optional<double> previous;
  if (const auto it = st.prev_prices.find(price_key); it != st.prev_prices.end()) previous = it->second;
  st.prev_prices[price_key] = price;
  if (!previous || in.levels.empty()) return;

  std::vector<LevelHit> hits;
  for (const LevelLine& line : in.levels) {
    if (!level_watched(line.label, watched)) continue;
    const double level = line.price;
    const double tolerance = std::max(std::fabs(level) * 0.0002, 0.0125);
    std::string_view kind;
    if (std::fabs(price - level) <= tolerance) {
      kind = "touch";
    } else if (*previous < level && price > level) {
      kind = "cross-up";
    } else if (*previous > level && price < level) {
      kind = "cross-down";
    } else {
      continue;
    }
    std::string key = fmt::format("{}|{:.2f}", line.label, level);
    const auto it = st.level_cooldowns.find(key);
    if (it != st.level_cooldowns.end() && in.now_ms - it->second < 300'000) continue;
    st.level_cooldowns[std::move(key)] = in.now_ms;
    hits.push_back({line.label, kind, level, price, *previous});
  }
  for (const LevelHit& h : hits) {
    alerts::WorkspaceAlert a;
    a.rule_id = "gexws-level";
    a.rule_name = "Level touch";
    a.ticker = std::string(in.symbol);
    a.at_ms = in.now_ms;
    a.line_en = fmt::format("{} {} {:.2f} ({})", h.label, level_verb(h.kind, Lang::en), h.level, in.symbol);
    a.line_ar = fmt::format("{} {} {:.2f} ({})", h.label, level_verb(h.kind, Lang::ar), h.level, in.symbol);
    a.why_en = fmt::format("{} · now {:.2f} · from {:.2f}", h.kind, h.price, h.previous);
    a.why_ar = fmt::format("{} · الآن {:.2f} · من {:.2f}", level_verb(h.kind, Lang::ar), h.price, h.previous);
    post_alert(sinks, std::move(a));
    if (setting_on_unless_off(gex_param(params, "lsound"))) play_chime(sinks, kChimeFalling);
  }
}

std::optional<std::string> run_news_and_iv(GexAlertState& st, GexBannerState& banner, const GexAlertInputs& in,
                                           const GexAlertSinks& sinks) {
  const PaneParams& params = *in.params;
  const int64_t second = in.now_ms >= 0 ? in.now_ms / 1000 : -((-in.now_ms + 999) / 1000);
  if (!in.events) {
    banner.banner.reset();
  } else if (banner.events_generation == in.events->generation && banner.events_second == second) {
    return banner.banner;  // examined this second already
  } else {
    banner.events_generation = in.events->generation;
    banner.events_second = second;
    const std::vector<NewsEvent>& events = in.events->events;
    std::vector<NewsPopup> popups;
    if (setting_on_unless_off(gex_param(params, "popups"))) {
      static constexpr NewsStage kStatement[] = {{0, "VEXIL", "VEXIL"}};
      static constexpr NewsStage kHigh[] = {
          {10, "IN 10 MIN", "بعد 10 د"}, {1, "IN 1 MIN", "بعد 1 د"}, {0, "RELEASED", "صدر الآن"}};
      static constexpr NewsStage kMedium[] = {{5, "IN 5 MIN", "بعد 5 د"}, {0, "RELEASED", "صدر الآن"}};
      static constexpr NewsStage kOther[] = {{0, "RELEASED", "صدر الآن"}};
      for (const NewsEvent& e : events) {
        std::span<const NewsStage> stages;
        int64_t window = 120'000;
        if (e.kind == 1) {
          if (e.impact != 3) continue;
          stages = kStatement;
          window = 900'000;
        } else if (e.kind == 0) {
          stages = e.impact == 3 ? std::span<const NewsStage>(kHigh)
                   : e.impact == 2 ? std::span<const NewsStage>(kMedium)
                                   : std::span<const NewsStage>(kOther);
        } else {
          continue;
        }
        for (const NewsStage& stage : stages) {
          const int64_t at = e.time_ms - stage.minutes * 60'000;
          if (in.now_ms < at || in.now_ms - at > window) continue;
          // Keyed by the English title: a language switch does not pop the same stage again.
          if (!st.news_seen.insert(fmt::format("{}@{}|{}", e.time_ms, stage.minutes, e.title_en)).second) continue;
          if (e.kind == 1) {
            popups.push_back({statement_text(e, Lang::en), statement_text(e, Lang::ar), true});
          } else if (stage.minutes == 0 && e.impact == 3) {
            popups.push_back({release_text(e, Lang::en), release_text(e, Lang::ar), true});
          } else {
            popups.push_back({fmt::format("{} · {}", stage.en, e.title_en),
                              fmt::format("{} · {}", stage.ar, e.title_ar), false});
          }
        }
      }
    }
    for (NewsPopup& p : popups) {
      const bool high = p.high_risk;
      post_alert(sinks, {"gexws-news", high ? "NEWS RISK" : "News", std::string(in.symbol), in.now_ms,
                         std::move(p.text_en), std::move(p.text_ar), "", ""});
      if (high && setting_on_unless_off(gex_param(params, "nrsound"))) play_chime(sinks, kChimeTriple);
    }
    const NewsEvent* latest = nullptr;
    for (const NewsEvent& e : events) {
      if (e.impact != 3 || (e.kind != 0 && e.kind != 1)) continue;
      const int64_t limit = e.kind == 1 ? 600'000 : 300'000;
      if (in.now_ms < e.time_ms || in.now_ms - e.time_ms > limit) continue;
      if (!latest || e.time_ms >= latest->time_ms) latest = &e;
    }
    if (latest) {
      banner.banner = latest->kind == 1 ? statement_text(*latest, in.lang) : release_text(*latest, in.lang);
    } else {
      banner.banner.reset();
    }
  }

  if (setting_on_only_if_on(gex_param(params, "ivalert")) && in.iv) {
    const IvReading& iv = *in.iv;
    const bool spike = iv.spike_live || (iv.iv && iv.spike_threshold && *iv.iv >= *iv.spike_threshold);
    if (spike && !st.iv_latched) {
      alerts::WorkspaceAlert a;
      a.rule_id = "gexws-iv";
      a.rule_name = "IV spike";
      a.ticker = std::string(in.symbol);
      a.at_ms = in.now_ms;
      a.line_en = fmt::format("{} IV spike: IV {} ≥ spike line {}", in.symbol, iv_value_text(iv.iv),
                              iv_value_text(iv.spike_threshold));
      a.line_ar = fmt::format("قفزة تقلب {}: IV {} ≥ خط القفزة {}", in.symbol, iv_value_text(iv.iv),
                              iv_value_text(iv.spike_threshold));
      post_alert(sinks, std::move(a));
      play_chime(sinks, kChimeFalling);
      st.iv_latched = true;
    } else if (!spike) {
      st.iv_latched = false;
    }
  }
  return banner.banner;
}

ToolElement news_risk_banner(std::string_view text) {
  using namespace shell_colors;
  return ui::Container<PaneMsg>(bidi_text<PaneMsg>(text).size(12).color(kAmber))
      .padding(ui::Padding{4, 8, 4, 8})
      .width(ui::Length::fill())
      .style([](const ui::Theme&) {
        ui::ContainerStyle s;
        s.background = ui::Background{kAmber.with_alpha(0.14f)};
        s.border = ui::Border{kAmber, 1, ui::Radius{4}};
        return s;
      });
}

}  // namespace kova::tools::realtime_gex
