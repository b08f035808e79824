#include "testing/fakes/levels_answers.h"

#include <cmath>

#include <fmt/format.h>

namespace kova::testing {

namespace levels_answers_detail {

std::string profile_rows(double spot, int strikes) {
  std::string out;
  const double first = std::round(spot / 5) * 5 - 5.0 * (strikes / 2);
  for (int i = 0; i < strikes; ++i) {
    if (i) out += ',';
    const double k = first + 5.0 * i;
    const double net = (k - spot) * 4e6;
    out += fmt::format(
        R"({{"strike":{},"net_gex":{},"call_gex":{},"put_gex":{},"call_oi":{},"put_oi":{},"call_vol":{},"put_vol":{}}})",
        k, net, std::max(net, 0.0), std::min(net, 0.0), 1000 + i * 20, 1800 - i * 20, 300 + i, 400 - i);
  }
  return out;
}

}  // namespace levels_answers_detail

std::string iv_tracking_answer(double spot, int strikes, bool with_gex) {
  namespace d = levels_answers_detail;
  std::string out = R"({"underlying":"SPX","implied_volatility":"14.25","iv_rank":"31","realized_vol":{"intraday":"11.8"})";
  if (with_gex)
    out += fmt::format(
        R"(,"gex":{{"spot":"{}","net_gex_bn":"1.23","gamma_flip":"{}","call_wall":{},"put_wall":{},"regime":"positive","profile":[{}]}})",
        spot, spot - 20, spot + 50, spot - 50, d::profile_rows(spot, strikes));
  return out + "}";
}

std::string levels_answer(LevelsForm form, double spot) {
  namespace d = levels_answers_detail;
  const std::string group = fmt::format(
      R"("groups":[{{"dte":"all","levels":{{"gammaFlip":{},"zeroGamma":{},"callWall":{},"putWall":{},"vgf":{},"vmax":{},"vmin":{},"netGex":2.1e9,"regime":"positive","callWallOI":{},"putWallOI":{}}},"profile":[{}]}}])",
      spot - 15, spot - 25, spot + 50, spot - 50, spot - 10, spot + 25, spot - 40, spot + 100, spot - 100,
      d::profile_rows(spot, 40));
  if (form == LevelsForm::consolidated)
    return fmt::format(
        R"({{"mode":"consolidated","basis":{{"symbol":"SPX","price_of":"SPX","spot":{},"built_on":"close","close_date":"2025-03-13"}},"walls_rule":"gamma","as_of":"2025-03-14T15:00:00Z",)"
        R"("members":[{{"symbol":"SPX","kind":"index","rows":0,"spot":{}}},{{"symbol":"ES","kind":"futures","share":0.63,"rows":812,"spot":{},"mapped_on":"live"}},{{"symbol":"NDX","kind":"index","share":0.37,"stale":true,"rows":40}}],{}}})",
        spot, spot, spot + 40, group);
  return fmt::format(
      R"({{"mode":"futures","source":{{"root":"ES"}},"price_of":"ESH5","spot":{},"volume_date":"2025-03-13","walls_rule":"gamma","stale":{},{}}})",
      spot, form == LevelsForm::stale ? "true" : "false", group);
}

std::string gamma_shift_answer(int sessions, int points, std::string_view latest) {
  std::string history;
  std::string by_session;
  std::string names;
  const int last_day = std::stoi(std::string(latest.substr(8, 2)));
  const std::string month(latest.substr(0, 8));
  std::string latest_points;
  for (int s = 0; s < sessions; ++s) {
    const int day = last_day - (sessions - 1 - s);
    const std::string session = fmt::format("{}{:02}", month, day);
    std::string pts;
    for (int p = 0; p < points; ++p) {
      if (p) pts += ',';
      const int minute = 14 * 60 + 30 + p * 5;  // 09:30 EST is 14:30 UTC
      pts += fmt::format(
          R"({{"ts":"{}T{:02}:{:02}:00Z","spot":{},"gamma_flip":{},"vmax":6010,"max_gamma":6025,"vmin":5960,"vgf":5990,"call_wall":{},"put_wall":5950,"min_gamma":5940}})",
          session, minute / 60, minute % 60, 6000 + (p % 13) - 6, 5980 + (p / 20) * 5, p < points / 2 ? 6050 : 6075);
    }
    if (s) history += ',', by_session += ',', names += ',';
    history += fmt::format(R"({{"session":"{}","points":[{}]}})", session, pts);
    by_session += fmt::format(
        R"({{"session":"{}","n_points":{},"close":{{"spot":{},"gamma_flip":5980,"call_wall":6075,"net_gex":2.1e9}},"d_prev_close":{{"spot":{},"net_gex":-4e8}}}})",
        session, points, 6000 + s, s ? 1 : 0);
    names += fmt::format(R"("{}")", session);
    if (s + 1 == sessions) latest_points = pts;
  }
  return fmt::format(
      R"({{"ok":true,"session":"{}","sessions":[{}],"sources":["live"],)"
      R"("summary":{{"spot":{{"open":5994,"now":6012.3,"change":18.3,"high":6020,"low":5990}},"call_wall":{{"open":6050,"now":6075,"change":25,"moves":1,"last_move_ts":"{}T18:00:00Z"}},"net_gex":{{"now":2.34e9,"change":1.5e8}}}},)"
      R"("events":[{{"level":"gamma_flip","ts":"{}T16:10:00Z","from":5980,"to":5985,"change":5}},{{"level":"call_wall","ts":"{}T18:00:00Z","from":6050,"to":6075,"change":25}},{{"level":"put_wall","ts":"bad","from":5950,"to":5925,"change":-25}}],)"
      R"("by_session":[{}],"history":[{}],"points":[{}],"last_point":"{}T20:00:00Z"}})",
      latest, names, latest, latest, latest, by_session, history, latest_points, latest);
}

std::string gamma_shift_refusal(std::string_view error) {
  if (error.empty()) return R"({"ok":false})";
  return fmt::format(R"({{"ok":false,"error":"{}"}})", error);
}

std::optional<std::string> levels_fake_answer(std::string_view path) {
  if (path.starts_with("/api/iv-tracking/indicator")) return iv_tracking_answer(6000);
  if (path.starts_with("/api/levels")) {
    if (path.find("mode=consolidated") != std::string_view::npos) return levels_answer(LevelsForm::consolidated, 6000);
    return levels_answer(LevelsForm::futures, 6040);
  }
  if (path.starts_with("/api/edge/gamma-shift")) {
    if (path.find("symbol=NOPE") != std::string_view::npos) return gamma_shift_refusal("unknown_symbol");
    return gamma_shift_answer(path.find("days=20") != std::string_view::npos ? 20 : 5, 60);
  }
  return std::nullopt;
}

}  // namespace kova::testing
