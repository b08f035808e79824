#include "testing/fakes/calendar_answers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "testing/fakes/query_value.h"

namespace kova::testing {

namespace calendar_answers_detail {

constexpr std::string_view kCurrencies[] = {"USD", "EUR", "GBP", "JPY", "CAD", "AUD",
                                            "NZD", "CHF", "CNY", "",    "XAU"};
constexpr std::string_view kImpacts[] = {"high", "medium", "low", "unknown"};
constexpr std::string_view kTitles[] = {"CPI m/m", "Nonfarm Payrolls", "Initial Jobless Claims", "Retail Sales",
                                        "Unemployment Rate", "GDP q/q", "Trade Balance", "Rate Decision"};

std::string date_time(int64_t s) {
  const int64_t day = s / 86'400 - (s % 86'400 < 0 ? 1 : 0);
  const int64_t in_day = s - day * 86'400;
  char out[32];
  std::snprintf(out, sizeof out, "T%02d:%02d:00Z", int(in_day / 3'600), int(in_day % 3'600 / 60));
  return day_text(day) + out;
}

std::string number(double x) {
  char out[32];
  std::snprintf(out, sizeof out, "%.1f", x);
  return out;
}

std::string releases(int64_t first_day, int64_t days, size_t count, int64_t results_until) {
  std::string out = R"({"events":[)";
  for (size_t i = 0; i < count; ++i) {
    const int64_t day = first_day + int64_t(i % size_t(days));
    const int64_t at = day * 86'400 + 3'600 * int64_t(1 + i * 7 % 22) + 1'800 * int64_t(i % 2);
    const bool holiday = i % 15 == 14, all_day = i % 10 == 9, untimed = i % 20 == 19;
    const std::string_view cur = kCurrencies[i % std::size(kCurrencies)];
    const std::string_view title = holiday ? std::string_view("Bank Holiday") : kTitles[i % std::size(kTitles)];
    const double prev = double(i % 13) / 10 + 1, forecast = prev + 0.1, actual = forecast + (i % 3 == 0 ? -0.2 : 0.1);
    if (i > 0) out += ',';
    out += R"({"title":")" + std::string(title) + R"(","eventId":"ev)" + std::to_string(i) + R"(","ebaseId":)" +
           std::to_string(1000 + i % 50) + R"(,"currency":")" + std::string(cur) + R"(","impact":")" +
           std::string(holiday ? "holiday" : kImpacts[i % std::size(kImpacts)]) + R"(")";
    const std::string clock = std::to_string(at % 86'400 / 3'600) + ":" + (i % 2 ? "30" : "00");
    out += R"(,"rawTime":")" + std::string(all_day && !holiday ? "All Day" : holiday ? "08:30" : clock) + R"(")";
    if (!untimed) out += R"(,"dateTimeUTC":")" + date_time(holiday ? day * 86'400 + 30'600 : at) + R"(")";
    out += R"(,"forecast":")" + number(forecast) + R"(%","forecastNumeric":)" + number(forecast);
    out += R"(,"previous":")" + number(prev) + R"(%","previousNumeric":)" + number(prev);
    if (i % 7 == 6) out += R"(,"revised":")" + number(prev - 0.1) + R"(%")";
    if (!untimed && at <= results_until)
      out += R"(,"actual":")" + number(actual) + R"(%","actualNumeric":)" + number(actual);
    out += '}';
  }
  return out + "]}";
}

}  // namespace calendar_answers_detail

std::string calendar_week_answer(int64_t week, size_t count, int64_t results_until) {
  return calendar_answers_detail::releases(week, 7, count, results_until);
}

std::string calendar_day_answer(int64_t day, size_t count, int64_t results_until) {
  return calendar_answers_detail::releases(day, 1, count, results_until);
}

std::string calendar_history_answer(HistoryShape shape, size_t points, int64_t last) {
  namespace d = calendar_answers_detail;
  const bool jobless = shape == HistoryShape::kLowerIsBetter;
  std::string out = R"({"title":")" + std::string(jobless ? "Initial Jobless Claims" : "CPI y/y") +
                    R"(","currency":"usd","impact":"high","points":[)";
  for (size_t k = 0; k < points; ++k) {
    const size_t i = shape == HistoryShape::kNewestFirst ? points - 1 - k : k;
    const int64_t at = last - int64_t(points - 1 - i) * 2'629'800;
    double actual = 2 + double(i % 9) / 10, forecast = 2.3, previous = 2.2;
    if (jobless) actual *= 100'000, forecast *= 100'000, previous *= 100'000;
    if (shape == HistoryShape::kNegative) actual = -actual * 1000, forecast = -2'300, previous = -2'200;
    if (shape == HistoryShape::kAllZero) actual = forecast = previous = 0;
    if (k > 0) out += ',';
    const bool bad_date = shape == HistoryShape::kBadDates && i % 3 == 2;
    out += R"({"date":")" + (bad_date ? std::string("soon") : d::date_time(at)) + R"(","actual":")" + d::number(actual) +
           R"(","forecast":")" + d::number(forecast) + R"(","previous":")" + d::number(previous) + R"(")";
    if (shape == HistoryShape::kStringNumbers) {
      out += R"(,"actualN":")" + d::number(actual) + R"(")";
    } else if (shape != HistoryShape::kNoNumbers) {
      out += R"(,"actualN":)" + d::number(actual);
    }
    if (shape != HistoryShape::kNoNumbers)
      out += R"(,"forecastN":)" + d::number(forecast) + R"(,"previousN":)" + d::number(previous);
    if (i % 5 == 4) out += R"(,"revised":")" + d::number(previous + 0.1) + R"(")";
    out += '}';
  }
  return out + "]}";
}

void route_calendar(HttpServer& api, int64_t now_s, size_t week_size) {
  api.route_handler("GET", "/api/news/terminal/calendar", [=](const RecordedRequest& r) {
    const std::string week = query_value(r.target, "week");
    int y = 0, m = 0, dd = 0;
    if (week.size() != 10 || std::sscanf(week.c_str(), "%4d-%2d-%2d", &y, &m, &dd) != 3)
      return Reply::json(400, R"({"error":"bad week"})");
    return Reply::json(200, calendar_week_answer(days_from_civil(y, m, dd), week_size, now_s));
  });
  api.route_handler("GET", "/api/news/terminal/calendar/today", [=](const RecordedRequest&) {
    return Reply::json(200, calendar_day_answer(now_s / 86'400, 12, now_s));
  });
  api.route_handler("GET", "/api/news/terminal/calendar/history", [=](const RecordedRequest& r) {
    const std::string id = query_value(r.target, "ebaseId");
    const long n = std::atol(id.c_str());
    if (n < 1000 || n > 1049) return Reply::json(404, R"({"error":"unknown series"})");
    return Reply::json(200, calendar_history_answer(HistoryShape(n % 8), 200, now_s - 86'400));
  });
}

}  // namespace kova::testing
