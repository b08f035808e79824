#include "testing/fakes/gex_answers.h"

#include <fmt/format.h>

#include "testing/http_server.h"

namespace kova::testing {

std::string gex_fake_chain_row(std::string_view expiry, double strike, bool call, double bid_volume,
                               double ask_volume, double delta) {
  return fmt::format(
      R"({{"Strike":{},"Expiry Date":"{}","Option Type":"{}","Bid Volume accumelated":{},"Ask Volume accumelated":{},"Delta accumelated":{}}})",
      strike, expiry, call ? "Call" : "Put", bid_volume, ask_volume, delta);
}

std::optional<std::string> gex_fake_answer(std::string_view path) {
  auto starts = [&](std::string_view p) { return path.starts_with(p); };
  if (starts("/api/levels"))
    return std::string(R"({"mode":"rth","source":{"root":"SPX"},"price_of":"SPX","spot":5800,"groups":[{"dte":"all","levels":{"gammaFlip":5790,"callWall":5850,"putWall":5700,"vmax":5805,"netGex":2.4e9,"regime":"positive"},"profile":[{"strike":5790,"netGex":1.2e9,"callGex":2e9,"putGex":-0.8e9,"callOI":12000,"putOI":9000,"callVol":3000,"putVol":2500},
                           {"strike":5850,"netGex":0.6e9,"callGex":0.9e9,"putGex":-0.3e9,"callOI":4000,"putOI":2000,"callVol":100,"putVol":80}]}]})");
  if (starts("/api/trade-portal/overlay/follows"))
    return std::string(R"({"follows":["ann",{"user":"bob"}],"available":[{"user":"ann","kind":"member","state":"approved","paper":false},{"user":"kova","kind":"desk","state":"pending","paper":true}]})");
  if (starts("/api/trade-portal/overlay/trades"))
    return std::string(R"({"success":true,"trades":[
      {"status":"OPEN","user":"ann","strategyId":"7","strategy":"Call spread","chartSymbol":"SPX","instrument":"option","action":"BUY","side":"CALL","qty":1,"strike":5800,"expiry":"2025-01-17","pnl":120.5,"entryTimeMs":1736951400000},
      {"status":"OPEN","user":"ann","strategyId":"7","chartSymbol":"SPX","instrument":"option","action":"SELL","side":"CALL","qty":1,"strike":5850,"expiry":"2025-01-17","pnl":-20,"entryTimeMs":1736951400000},
      {"status":"CLOSED","user":"bob","strategyId":"9","chartSymbol":"SPX","instrument":"option","strike":5700}]})");
  if (starts("/api/iv-tracking/tv/spikes"))
    return std::string(R"({"events":[{"peak_ts":"2025-01-14T15:00:00Z","peak_iv":31.5},{"start_ts":1736800000,"peak_iv":"28"}]})");
  if (starts("/api/iv-tracking/tv/history"))
    return std::string(R"({"t":[1736942400,1736942700,1736943000],"iv":[0.18,0.19],"rv_intraday":[0.12,0.13,0.14]})");
  if (starts("/api/iv-tracking/tv"))
    return std::string(R"({"spot":5801.25,"iv":18.2,"iv_rank":"44","rv_intraday":12.5,"hv20":14,"gex_regime":"Positive","spike_live":true,"net_gex_bn":2.4})");
  if (starts("/api/net-drift"))
    return std::string(R"({"series":{"t":[1736951400,1736951700,1736952000],"price":[5800,5803,5799],"net_gex":[1.2e9,1.1e9,9e8]},
      "shifts":[{"t":"2025-01-15T14:40:00Z","level":"gf","from":5790,"to":5795.6},{"t":"2025-01-15T14:50:00Z","level":"call_wall"}]})");
  if (starts("/api/chart/layers"))
    return std::string(R"({"vexil_indicator":{"label_en":"Vexil-o-Meter: Calm","label_ar":"هادئ","reading":41.6,"color":"#4dd0c4"},
      "climate":{"regime":{"label":"Risk-on"}},"reference":{"price":5800.456},
      "colors":{"impact":{"high":"#ff5722"}},
      "events":[{"ts":"2025-01-15T13:30:00Z","title":"CPI","title_ar":"مؤشر الأسعار","impact":"high","currency":"USD","forecast":"2.9%","previous":"2.7%"}],
      "statements":[{"ts":1736950000,"title":"Post","title_ar":"منشور","headline_risk":0.7,"summary":"Tariffs","summary_ar":"رسوم","assets":{"SPX":{"dir":"down"}}}],
      "earnings":[{"ts":"2025-01-16 21:00","symbol":"nflx","when":"amc","name":"Netflix"}]})");
  if (starts("/api/historical/"))
    return std::string(R"({"bars":[{"t":1736951400000,"o":580,"h":581,"l":579.5,"c":580.5},{"t":1736951700000,"o":580.5,"h":582,"l":580,"c":"581.75"}]})");
  if (starts("/api/options-flow/"))
    return std::string(R"({"data":[
      {"DTE":0,"Bid_Ask":"ASK","Option Type":"Call","Strike":5800,"Volume":1200,"Premium":2400000,"Expiry Date":"2025-01-15"},
      {"DTE":"0","Bid_Ask":"","Side":"bid","Option Type":"Put","Strike":"5,750","Volume":900,"Premium":"1,100,000","Expiry Date":"2025-01-15"},
      {"DTE":2,"Bid_Ask":"mid","Option Type":"Call","Strike":5900,"Volume":300,"Premium":500000,"Expiry Date":"2025-01-17"}]})");
  if (starts("/api/zqf2/") || starts("/api/accumulated-data?source=zqf_legacy"))
    return "{\"data\":[" + gex_fake_chain_row("2025-01-17", 5800, true, 100, 250, 40) + "," +
           gex_fake_chain_row("01/17/2025", 5800, false, 80, 20, 30) + "," +
           R"({"strike":5850,"expiry_date":"2025-01-17","option_type":"c","Bid Volume accumulated":5,"Ask Volume accumulated":7,"Delta accumelated":2})" +
           "]}";
  if (starts("/api/accumulated-data"))
    return std::string(R"({"data":[
      {"Expiry Date":"2025-01-15","Strike":5800,"Option Type":"Call","Gamma":0.004,"Open Interest":"12,000","Volume":3000,"Delta":0.5,"Underlying Price":5801,"Bid":10,"Ask":10.4},
      {"Expiry Date":"2025-01-15","Strike":5800,"Option Type":"Put","Gamma":0.004,"Open Interest":9000,"Volume":2500,"Delta":-0.5,"Underlying Price":5801,"Mid":9.8},
      {"expiry_date":"2025-01-17","strike":5850,"option_type":"C","gamma":0.002,"open_interest":4000,"volume":100,"Delta":0.3,"underlying_price":5801}]})");
  return std::nullopt;
}

void route_gex_answers(HttpServer& api, HttpServer& portal) {
  api.route_if([](const RecordedRequest& r) { return r.method == "GET" && gex_fake_answer(r.target).has_value(); },
               [](const RecordedRequest& r) { return Reply::json(200, *gex_fake_answer(r.target)); });
  const auto portal_path = [](const RecordedRequest& r) { return "/api/trade-portal" + r.target.substr(4); };
  portal.route_if(
      [portal_path](const RecordedRequest& r) {
        return r.method == "GET" && r.target.starts_with("/api/") && gex_fake_answer(portal_path(r)).has_value();
      },
      [portal_path](const RecordedRequest& r) { return Reply::json(200, *gex_fake_answer(portal_path(r))); });
  for (const char* path : {"/api/overlay/follow", "/api/overlay/unfollow"})
    portal.route("POST", path, Reply::json(200, R"({"ok":true})"));
}

}  // namespace kova::testing
