#include "testing/fakes/news_answers.h"

#include <cstdio>
#include <string_view>

#include "core/time/market_calendar.h"

namespace kova::testing {

std::string climate_full_answer() {
  return R"({"regime":{"label":"stressed","reasons":[
      "VIX above its 1-year 80th percentile",
      "Term structure flattening: VIX9D over VIX",
      "SPX below its 20-day average",
      "Credit spreads widening",
      "VVIX elevated at 112",
      "Breadth weak: 38% of members above their 50-day average"]},
    "tape":{
      "SPX":{"level":5012.3,"change_pct":-0.42,"prev_close":5033.44,"prev_close_date":"2026-03-13"},
      "NDX":{"level":"17650.25","change_pct":-0.8,"prev_close":17792.6,"prev_close_date":"2026-03-13"},
      "RUT":{"level":2031.7,"change_pct":0.15,"prev_close":2028.66,"prev_close_date":"2026-03-13"},
      "DJI":{"level":38902.1,"change_pct":-0.2,"prev_close":38980.0,"prev_close_date":"2026-03-13"},
      "VIX":{"level":18.6,"change_pct":6.1,"prev_close":17.53,"prev_close_date":"2026-03-13"},
      "ES":{"level":5030.5,"change_pct":-0.35},
      "NQ":{"level":17720,"change_pct":-0.7,"prev_close":17845.0,"prev_close_date":"2026-03-13"},
      "DXY":{"level":103.42,"change_pct":0.11,"prev_close":103.31,"prev_close_date":"2026-03-13"}},
    "vol_indices":{"term":{"shape":"contango"},
      "SKEW":{"close":141.2,"change_1d_pct":-0.6,"pct_252":55},
      "VIX":{"close":18.6,"change_1d_pct":6.1,"pct_252":81.4},
      "VIX1D":{"close":21.3,"change_1d_pct":12.5,"pct_252":88},
      "VIX9D":{"close":19.9,"change_1d_pct":8.2,"pct_252":84.6},
      "VIX3M":{"close":19.1,"change_1d_pct":3.4,"pct_252":70},
      "VIX6M":{"close":19.8,"change_1d_pct":2.0,"pct_252":64.5},
      "VVIX":{"close":112.4,"change_1d_pct":4.4,"pct_252":77},
      "VXN":{"close":22.7,"change_1d_pct":5.1,"pct_252":79.5},
      "RVX":{"close":24.05,"change_1d_pct":3.9,"pct_252":73},
      "OVX":{"close":33.1,"change_1d_pct":1.2,"pct_252":40}}})";
}

namespace news_answers_detail {

constexpr std::string_view kImpacts[] = {"high", "medium", "data-release", "normal"};
constexpr std::string_view kTopics[] = {"FX", "Equities", "Central Banks", "Energy", "Economic Data", "Geopolitics", ""};
constexpr std::string_view kHeadlinesEn[] = {
    "Treasury yields climb after stronger retail sales",
    "ECB officials signal patience on further cuts",
    "Oil slips as inventories build for a third week",
    "Chipmakers lead the Nasdaq higher into the close",
    "Dollar firms against the yen ahead of the rate decision",
};
constexpr std::string_view kHeadlinesAr[] = {
    "ارتفاع عوائد السندات بعد مبيعات تجزئة أقوى",
    "مسؤولو المركزي الأوروبي يدعون إلى التريث في خفض الفائدة",
    "تراجع النفط مع زيادة المخزونات للأسبوع الثالث",
    "أسهم الرقائق تقود ناسداك إلى الارتفاع قبل الإغلاق",
    "الدولار يرتفع أمام الين قبل قرار الفائدة",
};

std::string stamp(int64_t s) {
  const int64_t day = s / 86'400 - (s % 86'400 < 0 ? 1 : 0);
  const int64_t in_day = s - day * 86'400;
  char out[32];
  std::snprintf(out, sizeof out, "T%02d:%02d:%02dZ", int(in_day / 3'600), int(in_day % 3'600 / 60), int(in_day % 60));
  return day_text(day) + out;
}

}  // namespace news_answers_detail

std::string news_feed_answer(size_t count, int64_t newest, bool arabic) {
  namespace d = news_answers_detail;
  std::string out = R"({"as_of":")" + d::stamp(newest) + R"(","items":[)";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += R"({"headline":")";
    out += arabic ? d::kHeadlinesAr[i % 5] : d::kHeadlinesEn[i % 5];
    out += " #" + std::to_string(i + 1) + R"(","ts":")" + d::stamp(newest - int64_t(i) * 17 * 60) + '"';
    out += R"(,"impact":")" + std::string(d::kImpacts[i % 4]) + '"';
    out += R"(,"topic":")" + std::string(d::kTopics[i % 7]) + '"';
    if (i % 3 == 0)
      out += arabic ? R"(,"summary":"ملخص آلي للخبر في سطر واحد.")" : R"(,"summary":"A one-line automatic summary.")";
    if (i % 4 == 0) out += R"(,"currencies":["USD","EUR"])";
    if (i % 9 == 0) out += R"(,"status":"source")";
    out += '}';
  }
  return out + "]}";
}

}  // namespace kova::testing
