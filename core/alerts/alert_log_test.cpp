#include "core/alerts/alert_log.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/alerts/alert_wording.h"

namespace kova::alerts {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kAt = 1'772'721'007'000;  // 2026-03-05 14:30:07 UTC

AlertEvent contract_event() {
  AlertEvent e;
  e.rule_id = "big";
  e.rule_name = "Big";
  e.ticker = "SPXW";
  e.contract = AlertContract{"SPXW260320C05800000", "2026-03-20"};
  e.strike = 5800;
  e.measure = Measure::bought_premium;
  e.value = 5'200'000;
  e.threshold = 5'000'000;
  e.window_secs = 300;
  e.at_ms = kAt;
  e.caveat = static_cast<uint8_t>(GapReason::connection_dropped);
  e.facts = AlertFacts{1200, 5'200'000, 0, 5'200'000, 1200, 3.45, 240'000, 3, 0};
  return e;
}

std::string log_file_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(AlertLog, LineTextKeysInByteOrder) {
  EXPECT_EQ(alert_log_line(contract_event()),
            R"({"at":"2026-03-05 14:30:07 UTC","at_ms":1772721007000,"author":"me","cmp":">=",)"
            R"("contract":{"expiry":"2026-03-20","occ":"SPXW260320C05800000","put":false,"strike":5800.0},)"
            R"("facts":{"bought":5200000.0,"contracts":1200,"largest_price":3.45,"largest_side":"bought",)"
            R"("largest_size":1200,"prints":3,"sold":0.0,"span_ms":240000,"total":5200000.0},"floor":null,)"
            R"("group":"contract","line":"SPXW 5800 Call Mar 20: $5.2M bought in 4 min","lower_bound":"reconnect",)"
            R"("measure":"bought_premium","rule_id":"big","rule_name":"Big","threshold":5000000.0,"ticker":"SPXW",)"
            R"("value":5200000.0,"why":"3 prints, largest 1,200 contracts at the ask. At least this much: the )"
            R"(connection dropped inside the window.","window_secs":300})");
  AlertEvent e = contract_event();
  e.contract.reset();
  e.group = Group::ticker;
  e.caveat = kNoCaveat;
  e.value = NAN;
  const std::string line = alert_log_line(e);
  EXPECT_NE(line.find(R"("contract":null)"), std::string::npos);
  EXPECT_NE(line.find(R"("lower_bound":null)"), std::string::npos);
  EXPECT_NE(line.find(R"("value":null)"), std::string::npos);
  EXPECT_EQ(line.find("notice"), std::string::npos);
  EXPECT_EQ(line.find("replay"), std::string::npos);
  e.replay_label = "2026-03-04";
  e.notice = AlertNotice{"en line", "ar line", "en why", "ar why"};
  EXPECT_NE(alert_log_line(e).find(R"("line":"en line")"), std::string::npos);
  EXPECT_NE(alert_log_line(e).find(R"("replay":"2026-03-04")"), std::string::npos);
}

TEST(AlertLog, FiveThousandLinesANewYorkDay) {
  const fs::path dir = fs::temp_directory_path() / ("kova_alert_log_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  AlertLog log;
  AlertEvent e = contract_event();
  EXPECT_FALSE(alert_event_json(log, e));  // no folder: nothing
  log.folder = dir;
  for (int i = 0; i < 5'000; ++i) ASSERT_TRUE(alert_event_json(log, e));
  EXPECT_FALSE(alert_event_json(log, e));
  const fs::path today = dir / "alerts-2026-03-05.log";
  EXPECT_EQ(fs::file_size(today), 5'000 * (alert_log_line(e).size() + 1));
  // 00:00:01 New York (05:00:01 UTC) is the next day's file.
  e.at_ms = 1'772'773'201'000;
  EXPECT_TRUE(alert_event_json(log, e));
  EXPECT_EQ(log_file_text(dir / "alerts-2026-03-06.log"), alert_log_line(e) + "\n");
  // A file that cannot be opened loses the line, which still counts.
  fs::remove_all(dir);
  EXPECT_FALSE(alert_event_json(log, e));
  EXPECT_EQ(log.count, 2u);
}

TEST(AlertWording, RulesAndAlertsInBothLanguages) {
  const auto builtins = builtin_alert_rules();
  EXPECT_EQ(rule_scope_text(builtins[3], false), "Bought premium ≥ $5M · SPXW · 0DTE · per ticker · in 5 min");
  EXPECT_EQ(rule_scope_text(builtins[2], false),
            "Sold ÷ bought premium ≥ 2.00× · SPY, QQQ, IWM, SPXW · per ticker · in 5 min");
  EXPECT_EQ(rule_scope_text(builtins[0], true), "إجمالي العلاوة ≥ $1M · كل الرموز · لكل عقد · كل صفقة منفردة");
  Rule r = builtins[0];
  r.scope.tickers = {"A", "B", "C", "D", "E"};
  r.scope.type = ContractType::put;
  r.scope.side = SideFilter::sold;
  r.scope.dte_min = 0;
  r.scope.min_premium = 25'000;
  EXPECT_EQ(rule_scope_text(r, false),
            "Total premium ≥ $1M · A, B, C +2 more puts, sold only · DTE ≥ 0 · prints ≥ $25K · per contract · "
            "each single print");
  EXPECT_EQ(rule_scope_text(r, true),
            "إجمالي العلاوة ≥ $1M · A, B, C +2 رمزاً · Put، المباعة فقط · DTE ≥ 0 · صفقات ≥ $25K · لكل عقد · "
            "كل صفقة منفردة");
  r.scope.dte_min.reset();
  r.scope.dte_max = 7;
  EXPECT_NE(rule_scope_text(r, false).find(" · DTE 0–7"), std::string::npos);

  AlertEvent e = contract_event();
  e.strike = 452.5;
  e.put = true;
  EXPECT_EQ(rule_group_label(e, true), "SPXW 452.5 Put 20/3");
  e.contract->expiry.clear();
  EXPECT_EQ(rule_group_label(e, false), "SPXW 452.5 Put");
  e.contract.reset();
  e.group = Group::scope;
  EXPECT_EQ(rule_group_label(e, true), "مجموع النطاق");
  e.group = Group::ticker;
  e.facts.prints = 1;
  EXPECT_EQ(alert_line_text(e, false), "SPXW: $5.2M bought in one print");
  e.caveat = kNoCaveat;
  EXPECT_EQ(alert_caveat_text(e, false), "1,200 contracts at 3.45, at the ask.");
  EXPECT_EQ(alert_caveat_text(e, true), "1,200 عقد بسعر 3.45 على سعر الطلب.");
  e.measure = Measure::net_premium;
  e.facts.largest_size = 1;
  e.facts.largest_side = kNoSide;
  EXPECT_EQ(alert_caveat_text(e, false), "1 contract at 3.45, between bid and ask. Bought $5.2M, sold $0.");
}

}  // namespace
}  // namespace kova::alerts
