#include "native/src/shell/chrome_texts.h"

#include <cmath>

#include <fmt/format.h>

#include "core/replay/checkpoints.h"

namespace kova {

std::string_view alert_kind_label(std::string_view source, std::string_view label, bool arabic) {
  if (!arabic) return label;
  if (source == "gexws-level") return "ملامسة مستوى";
  if (source == "gexws-flow") return "تدفق كبير";
  if (source == "gexws-iv") return "قفزة التقلب";
  if (source == "gexws-news") return label == "NEWS RISK" ? "خطر الأخبار" : "أخبار";
  return label;
}

std::string fmt_age_coarse(double seconds) {
  const double clamped = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
  const int64_t b = static_cast<int64_t>(std::llround(std::min(clamped, 9.0e15)));
  if (b > 119) {
    if (b > 7199) return fmt::format("{} h", b / 3600);
    return fmt::format("{} min", b / 60);
  }
  return fmt::format("{} s", b);
}

std::string ny_clock_label(int64_t ms) { return replay::ny_clock_text(ms) + " NY"; }

std::string replay_status_text(const replay::ReplayState& s, bool arabic) {
  const std::string t = ny_clock_label(s.position_ms);
  if (const auto* f = std::get_if<replay::PhaseFilling>(&s.phase)) {
    const double pct = (std::isfinite(f->fraction) ? f->fraction : 0.0) * 100;
    return fmt::format(fmt::runtime(arabic ? "تحميل {:.0f}% · {}" : "filling {:.0f}% · {}"), pct, t);
  }
  if (std::holds_alternative<replay::PhaseEnded>(s.phase))
    return fmt::format(fmt::runtime(arabic ? "انتهت · {}" : "ended · {}"), t);
  if (s.paused) return fmt::format(fmt::runtime(arabic ? "متوقفة · {}" : "paused · {}"), t);
  return fmt::format("{:.0f}x · {}", s.speed, t);
}

}  // namespace kova
