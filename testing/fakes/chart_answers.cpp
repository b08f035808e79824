#include "testing/fakes/chart_answers.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/time/market_calendar.h"
#include "testing/fakes/query_value.h"

namespace kova::testing {

namespace chart_answers_detail {

std::string num(double v) {
  char b[48];
  std::snprintf(b, sizeof b, "%.4f", v);
  return b;
}

int64_t open_s(int64_t day) {
  const int64_t noon = day * 86'400 + 43'200;
  return day * 86'400 + 34'200 - ny_utc_offset(noon);
}

double base_price(std::string_view symbol) {
  if (symbol == "SPX") return 6000;
  if (symbol == "SPY") return 600;
  return 100;
}

}  // namespace chart_answers_detail

std::string chart_5m_bars_answer(int64_t day, double start, uint64_t seed, int count) {
  namespace d = chart_answers_detail;
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> step(0, 0.0007);
  std::string out = "{\"bars\":[";
  double p = start;
  for (int i = 0; i < std::min(count, 78); ++i) {
    const double o = p;
    const double c = p * (1 + step(rng));
    const double h = std::max(o, c) * 1.0004, l = std::min(o, c) * 0.9996;
    if (i) out += ',';
    out += "{\"t\":" + std::to_string(d::open_s(day) + i * 300) + ",\"o\":" + d::num(o) + ",\"h\":" + d::num(h) +
           ",\"l\":" + d::num(l) + ",\"c\":" + d::num(c) + ",\"v\":" + std::to_string(1000 + i) + "}";
    p = c;
  }
  return out + "]}";
}

std::string chart_daily_bars_answer(int64_t last_day, int days, double start, uint64_t seed) {
  namespace d = chart_answers_detail;
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> step(0, 0.008);
  std::vector<int64_t> list;
  for (int64_t day = last_day; int(list.size()) < days; --day)
    if (is_us_trading_day(day)) list.insert(list.begin(), day);
  std::string out = "{\"bars\":[";
  double p = start;
  for (size_t i = 0; i < list.size(); ++i) {
    const double c = p * (1 + step(rng));
    if (i) out += ',';
    out += "{\"t\":" + std::to_string((d::open_s(list[i]) + 23'400) * 1000) + ",\"o\":" + d::num(p) +
           ",\"h\":" + d::num(std::max(p, c) * 1.003) + ",\"l\":" + d::num(std::min(p, c) * 0.997) +
           ",\"c\":" + d::num(c) + "}";
    p = c;
  }
  return out + "]}";
}

std::string chart_levels_answer(std::string_view mode, double spot, std::string_view code) {
  namespace d = chart_answers_detail;
  if (mode == "client") return R"({"use_client_path":true,"mode":"auto"})";
  if (mode == "refused") return "{\"ok\":false,\"error\":\"" + std::string(code) + "\"}";
  const auto levels = [&](double k) {
    return "{\"gammaFlip\":" + d::num(spot * (1 - 0.002 * k)) + ",\"zeroGamma\":" + d::num(spot * (1 - 0.004 * k)) +
           ",\"callWall\":" + d::num(spot * (1 + 0.01 * k)) + ",\"putWall\":" + d::num(spot * (1 - 0.01 * k)) +
           ",\"vgf\":" + d::num(spot * (1 + 0.001 * k)) + ",\"vmax\":" + d::num(spot * (1 + 0.006 * k)) +
           ",\"vmin\":" + d::num(spot * (1 - 0.006 * k)) + "}";
  };
  std::string source = mode == "futures" ? R"("source":{"root":"ES"})" : R"("basis":{"symbol":"SPX","spot":)" + d::num(spot) + "}";
  return "{\"ok\":true,\"mode\":\"" + std::string(mode) + "\",\"spot\":" + d::num(spot) + ",\"price_of\":\"SPX\"," +
         source + ",\"walls_rule\":\"gamma\",\"groups\":[{\"dte\":\"0dte\",\"levels\":" + levels(0.5) +
         "},{\"dte\":\"all\",\"levels\":" + levels(1) + "}]}";
}

std::string chart_stable_lite_chain(std::string_view root, int64_t day, double spot) {
  namespace d = chart_answers_detail;
  std::string rows;
  for (int e = 0; e < 2; ++e) {
    const std::string expiry = day_text(day + e);
    for (double k = std::floor((spot - 30) / 5) * 5; k <= spot + 30; k += 5)
      for (const char* right : {"C", "P"}) {
        if (!rows.empty()) rows += ',';
        rows += "{\"underlying\":\"" + std::string(root) + "\",\"expiry\":\"" + expiry + "\",\"strike\":" + d::num(k) +
                ",\"right\":\"" + right + "\",\"open_interest\":" + std::to_string(500 + int(k) % 97) +
                ",\"iv\":0.18,\"bid\":1.1,\"ask\":1.3}";
      }
  }
  return "{\"rows\":[" + rows + "]}";
}

void route_chart_answers(HttpServer& api, int64_t day, std::function<int64_t()> now_ms) {
  namespace d = chart_answers_detail;
  api.route_handler("GET", "/api/historical/equity-bars", [day, now_ms](const RecordedRequest& r) {
    const std::string symbol = query_value(r.target, "symbol");
    const double base = d::base_price(symbol);
    if (query_value(r.target, "interval") == "1d") return Reply::json(200, chart_daily_bars_answer(day, 12, base));
    int count = 78;
    if (now_ms) {
      const int64_t since_open = now_ms() / 1000 - d::open_s(day);
      count = since_open <= 0 ? 0 : int(std::min<int64_t>((since_open + 299) / 300, 78));
    }
    return Reply::json(200, chart_5m_bars_answer(day, base, 1, count));
  });
  api.route_handler("GET", "/api/levels", [](const RecordedRequest& r) {
    const std::string symbol = query_value(r.target, "symbol");
    return Reply::json(200, chart_levels_answer(query_value(r.target, "mode"), d::base_price(symbol)));
  });
  api.route_handler("GET", "/api/accumulated-data", [day](const RecordedRequest& r) {
    return Reply::json(200, chart_stable_lite_chain(query_value(r.target, "underlyings"), day, 6000));
  });
}

}  // namespace kova::testing
