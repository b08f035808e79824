#include "core/news/release_history.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>

#include "core/json/fields.h"
#include "core/news/answer_text.h"
#include "core/news/news_dates.h"
#include "core/text/symbol_text.h"

namespace kova::news {

namespace release_history_detail {

std::optional<double> finite_number(const boost::json::value& v, std::string_view key) {
  const boost::json::object* o = v.if_object();
  const boost::json::value* f = o ? o->if_contains(key) : nullptr;
  if (!f) return std::nullopt;
  double x = 0;
  if (f->is_double()) x = f->get_double();
  else if (f->is_int64()) x = static_cast<double>(f->get_int64());
  else if (f->is_uint64()) x = static_cast<double>(f->get_uint64());
  else return std::nullopt;
  return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

}  // namespace release_history_detail

std::optional<HistoryPoint> decode_history_point(const boost::json::value& element) {
  namespace d = release_history_detail;
  const std::optional<int64_t> date = parse_date_time_secs(json_field_text(element, "date"));
  if (!date) return std::nullopt;
  HistoryPoint p;
  p.date = *date;
  p.actual = json_field_trimmed(element, "actual");
  p.forecast = json_field_trimmed(element, "forecast");
  p.previous = json_field_trimmed(element, "previous");
  p.revised = json_field_trimmed(element, "revised");
  p.actual_value = d::finite_number(element, "actualN");
  p.forecast_value = d::finite_number(element, "forecastN");
  p.previous_value = d::finite_number(element, "previousN");
  return p;
}

ReleaseHistory read_release_history(const boost::json::value& answer) {
  ReleaseHistory h;
  h.title = json_field_trimmed(answer, "title");
  h.currency = to_upper_text(json_field_trimmed(answer, "currency"));
  h.impact = json_field_trimmed(answer, "impact");
  for (const boost::json::value& e : json_field_array(answer, "points"))
    if (std::optional<HistoryPoint> p = decode_history_point(e)) h.points.push_back(std::move(*p));
  std::stable_sort(h.points.begin(), h.points.end(),
                   [](const HistoryPoint& a, const HistoryPoint& b) { return a.date < b.date; });
  return h;
}

std::optional<int> result_verdict(std::optional<double> actual, std::optional<double> forecast,
                                  std::optional<double> previous, bool higher_better) {
  const std::optional<double> ref = forecast ? forecast : previous;
  if (!actual || !ref) return std::nullopt;
  const double tolerance = std::max(std::abs(*ref) * 1e-9, 1e-12);
  if (std::abs(*actual - *ref) <= tolerance) return 0;
  return (*actual > *ref) == higher_better ? 1 : -1;
}

}  // namespace kova::news
