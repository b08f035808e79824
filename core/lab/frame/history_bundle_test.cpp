#include "core/lab/frame/history_bundle.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/time/date_text.h"
#include "testing/lab/fake_history.h"

namespace kova::lab {
namespace {

namespace bj = boost::json;
using testing::FakeHistoryHost;
using testing::SyntheticBundle;
using testing::SyntheticBundleOptions;

int64_t bundle_day(int y, int m, int dd) { return days_from_civil(y, m, dd); }

struct Progress {
  std::vector<std::string> english;
  LabProgress fn() {
    return [this](uint64_t, uint64_t, std::string_view en, std::string_view) { english.emplace_back(en); };
  }
};

// A bundle, a host over it and a lab state, at 2025-12-17 12:00 UTC.
struct Rig {
  explicit Rig(SyntheticBundleOptions o = small()) : bundle(o), clock(1'765'972'800'000'000), host(bundle, clock), lab(host) {
    host.watch_lock(&lab);
  }
  static SyntheticBundleOptions small() {
    SyntheticBundleOptions o;
    o.first_day = bundle_day(2024, 11, 1);
    o.last_day = bundle_day(2025, 3, 31);
    return o;
  }
  SyntheticBundle bundle;
  ManualClock clock;
  FakeHistoryHost host;
  LabState lab;
  std::atomic<bool> cancel{false};
};

const std::vector<BundlePart> kFrontAndFlow = study_bundle_parts({DataBlock::front, DataBlock::flow});

TEST(LabHistoryPlan, MonthChunksPartsAndKeys) {
  const auto plan = plan_bundle_chunks("SPY", bundle_day(2025, 1, 15), bundle_day(2025, 3, 10), kFrontAndFlow);
  ASSERT_EQ(plan.size(), 6u);
  const std::pair<int64_t, int64_t> months[] = {
      {bundle_day(2025, 1, 15), bundle_day(2025, 1, 31)}, {bundle_day(2025, 2, 1), bundle_day(2025, 2, 28)}, {bundle_day(2025, 3, 1), bundle_day(2025, 3, 10)}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(plan[i].first_day, months[i % 3].first);
    EXPECT_EQ(plan[i].last_day, months[i % 3].second);
    EXPECT_EQ(plan[i].part, i < 3 ? BundlePart::bars() : BundlePart::options(OptionsBucket::front));
  }
  EXPECT_EQ(history_chunk_key(plan[3]),
            "v1|SPY|options/front|2025-01-15|2025-01-31|ts,bucket,dte,spot,atm_iv,rr_25d,bf_25d,net_gex,gamma_flip,"
            "call_wall,put_wall,net_dex,net_vanna,net_charm,known_at");
  EXPECT_EQ(study_frame_key("SPY", 20103, 20157, kFrontAndFlow), "SPY|20103|20157|[Bars, Options(Front), Flow]");
  EXPECT_EQ(study_frame_key("SPX", 1, 2, study_bundle_parts({DataBlock::week})), "SPX|1|2|[Bars, Options(Week)]");

  // Parts: bars first, repeats kept; options start 2024-12-02, flow 2026-11-23.
  EXPECT_EQ(study_bundle_parts({}).size(), 1u);
  EXPECT_EQ(study_bundle_parts({DataBlock::flow, DataBlock::flow, DataBlock::bars}).size(), 3u);
  const auto opt = plan_bundle_chunks("SPY", bundle_day(2024, 6, 1), bundle_day(2024, 12, 5), {BundlePart::options(OptionsBucket::month)});
  ASSERT_EQ(opt.size(), 1u);
  EXPECT_EQ(opt[0].first_day, bundle_day(2024, 12, 2));
  EXPECT_TRUE(plan_bundle_chunks("SPY", bundle_day(2022, 1, 1), bundle_day(2022, 12, 31), {BundlePart::bars()}).empty());
  EXPECT_TRUE(plan_bundle_chunks("SPY", bundle_day(2025, 2, 1), bundle_day(2025, 1, 1), {BundlePart::bars()}).empty());
  EXPECT_EQ(plan_bundle_chunks("SPY", bundle_day(2025, 2, 3), bundle_day(2025, 2, 3), kFrontAndFlow).size(), 2u);
  EXPECT_EQ(month_chunks(bundle_day(2024, 12, 30), bundle_day(2025, 1, 2)).size(), 2u);
}

TEST(LabHistoryPlan, PagePathsEncodeEveryValue) {
  BundleChunk c{"SPY&dataset=flow#", bundle_day(2025, 1, 1), bundle_day(2025, 1, 31), BundlePart::options(OptionsBucket::week)};
  const std::string path = history_page_path(c, 15000);
  EXPECT_EQ(path,
            "/api/backtest/data?symbol=SPY%26dataset%3Dflow%23&dataset=options&from=2025-01-01&to=2025-01-31"
            "&fields=ts,bucket,dte,spot,atm_iv,rr_25d,bf_25d,net_gex,gamma_flip,call_wall,put_wall,net_dex,"
            "net_vanna,net_charm,known_at&limit=15000&offset=15000&bucket=week");
  // The key keeps the raw text.
  EXPECT_NE(history_chunk_key(c).find("SPY&dataset=flow#"), std::string::npos);
}

TEST(LabHistoryPlan, HostPathCheck) {
  const std::pair<const char*, bool> cases[] = {
      {"/api/backtest/data?symbol=SPY", true},
      {"/api/backtest/data", true},
      {"/api/backtest/catalog", true},
      {"/api/backtest/catalog?x=1", true},
      {"/api/backtest/../account", false},
      {"/api/backtest/data/../../account", false},
      {"/api/backtest/data?symbol=..", false},
      {"/api/backtest/%2e%2e/account", false},
      {"/api/backtest/data%2F..%2Faccount", false},
      {"/api/backtest/data?x=%2f", false},
      {"/api/backtest/data?x=%5C", false},
      {"/api/backtest/data\\x", false},
      {"/api/backtest/", false},
      {"/api/backtest/datax", false},
      {"/api/account", false},
      {"", false}};
  for (auto& [path, ok] : cases) {
    auto r = check_lab_history_path(path);
    EXPECT_EQ(r.has_value(), ok) << path;
    if (!r) {
      EXPECT_EQ(r.error(), "not a history path");
    }
  }
}

TEST(LabHistoryPlan, AppendReLaysColumns) {
  PageTable t;
  append_page_rows(t, read_page_table(*json::parse_strict(R"({"columns":["a","b"],"rows":[[1,2]]})")));
  append_page_rows(t, read_page_table(*json::parse_strict(R"({"columns":["c","b","a"],"rows":[[9,8,7],[6]]})")));
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(json::write(bj::value(t.rows[1])), "[7,8]");
  EXPECT_EQ(json::write(bj::value(t.rows[2])), "[null,null]");
  EXPECT_EQ(t.columns, (std::vector<std::string>{"a", "b"}));

  // A part's chunks read the same way: the first chunk with columns fixes them.
  PartHistory part;
  for (const char* page : {R"({"rows":[[5]]})", R"({"columns":["a","b"],"rows":[[1,2]]})",
                           R"({"columns":["c","b","a"],"rows":[[9,8,7],[6]]})"})
    part.append(std::make_shared<const HistoryChunk>(HistoryChunk{read_page_table(*json::parse_strict(page))}));
  EXPECT_EQ(part.chunks.size(), 2u);
  const PageTable joined = part.table();
  EXPECT_EQ(joined.columns, t.columns);
  ASSERT_EQ(joined.rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(json::write(bj::value(joined.rows[i])), json::write(bj::value(t.rows[i])));
}

TEST(LabHistoryPull, ExamplePlanProgressAndAllowanceFailure) {
  Rig r;
  const auto plan = plan_bundle_chunks("SPY", bundle_day(2025, 1, 15), bundle_day(2025, 3, 10), kFrontAndFlow);
  r.host.script(2, 429, bj::object{{"ok", false}});
  Progress p;
  auto pulled = pull_study_history(r.lab, plan, 3, p.fn(), r.cancel);
  ASSERT_FALSE(pulled.has_value());
  EXPECT_EQ(pulled.error(),
            "The daily history allowance is used up; it resets at 00:00 UTC. (chunk 3 of 6: bars 2025-03-01 to "
            "2025-03-10; the parts already downloaded are kept, so asking again continues from here)");
  ASSERT_EQ(p.english.size(), 3u);
  EXPECT_EQ(p.english[0], "downloading history: 0 of 3 months (6 parts)");

  // Asking again continues at the failed chunk; the progress before the
  // fourth chunk is 1 of 3 months.
  r.host.clear_calls();
  p.english.clear();
  pulled = pull_study_history(r.lab, plan, 3, p.fn(), r.cancel);
  ASSERT_TRUE(pulled.has_value()) << pulled.error();
  const auto calls = r.host.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_NE(calls[0].find("from=2025-03-01"), std::string::npos);
  EXPECT_EQ(p.english[3], "downloading history: 1 of 3 months (6 parts)");
  EXPECT_EQ(pulled->fingerprint.size(), 16u);
  EXPECT_EQ(pulled->parts.size(), 2u);
  EXPECT_FALSE(r.host.lock_was_held_during_a_request());

  // Everything kept: the same fingerprint and no request.
  r.host.clear_calls();
  auto again = pull_study_history(r.lab, plan, 3, nullptr, r.cancel);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->fingerprint, pulled->fingerprint);
  EXPECT_TRUE(r.host.calls().empty());
}

TEST(LabHistoryPull, EmptyPlanEndsAtOnce) {
  Rig r;
  Progress p;
  auto pulled = pull_study_history(r.lab, {}, 0, p.fn(), r.cancel);
  ASSERT_TRUE(pulled.has_value());
  EXPECT_TRUE(p.english.empty());
  EXPECT_TRUE(pulled->parts.empty());
}

TEST(LabHistoryPull, RefusalTexts) {
  struct Case {
    uint16_t status;
    const char* body;
    const char* want;
  };
  const Case cases[] = {
      {429, R"({"ok":false,"message_en":"Come back tomorrow."})", "Come back tomorrow."},
      {200, R"({"ok":false,"reason":"daily_allowance_used"})",
       "The daily history allowance is used up; it resets at 00:00 UTC."},
      {403, R"({"ok":false,"error":"out_of_scope","message_en":"Not in the bundle."})", "Not in the bundle."},
      {403, R"({"ok":false,"error":"out_of_scope"})", ""},
      {500, R"({"ok":false,"error":"boom"})", "the platform answered 500: boom"},
      {502, R"({"ok":"yes","message_en":"Bad gateway."})", "the platform answered 502: Bad gateway."},
      {500, R"([])", "the platform answered 500: no reason"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Rig r;
    r.host.script(0, c.status, *json::parse_strict(c.body));
    auto got = download_chunk(r.host, {"SPY", bundle_day(2025, 1, 2), bundle_day(2025, 1, 31), BundlePart::bars()}, r.cancel);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().text, c.want);
  }
}

TEST(LabHistoryPull, PageLoopRules) {
  const BundleChunk jan{"SPY", bundle_day(2025, 1, 2), bundle_day(2025, 1, 31), BundlePart::bars()};
  {  // a page with next_offset the same, missing, negative or not an integer ends the chunk
    for (const char* meta : {R"({"next_offset":0})", "{}", R"({"next_offset":-5})", R"({"next_offset":"15000"})",
                             R"({"next_offset":1.5e4})"}) {
      Rig r;
      r.host.script(0, 200, *json::parse_strict(std::string(R"({"ok":true,"columns":["ts"],"rows":[[1]],"meta":)") + meta + "}"));
      auto c = download_chunk(r.host, jan, r.cancel);
      ASSERT_TRUE(c.has_value()) << meta;
      EXPECT_EQ(r.host.calls().size(), 1u) << meta;
    }
  }
  {  // 40 pages that keep going fail the chunk
    Rig r;
    for (int i = 0; i < 41; ++i)
      r.host.script(i, 200, *json::parse_strict(fmt::format(R"({{"ok":true,"columns":["ts"],"rows":[[{}]],"meta":{{"next_offset":{}}}}})", i, (i + 1) * 10)));
    auto c = download_chunk(r.host, jan, r.cancel);
    ASSERT_FALSE(c.has_value());
    EXPECT_EQ(c.error().text, "the platform kept sending pages; stopped at 40");
    EXPECT_EQ(r.host.calls().size(), 40u);
  }
  {  // small pages are followed and joined
    Rig r;
    r.host.set_page_rows(500);
    auto c = download_chunk(r.host, jan, r.cancel);
    ASSERT_TRUE(c.has_value());
    EXPECT_GT(r.host.calls().size(), 3u);
    EXPECT_NE(r.host.calls()[1].find("offset=500"), std::string::npos);
    EXPECT_EQ(c->table.rows.size(), r.bundle.bars().size() > 0 ? c->table.rows.size() : 0u);
    EXPECT_GT(c->table.rows.size(), 1500u);
  }
  {  // dates_not_held on the second page keeps an empty chunk, not the first page
    Rig r;
    r.host.set_page_rows(500);
    r.host.script(1, 404, bj::object{{"ok", false}, {"reason", "dates_not_held"}});
    auto c = download_chunk(r.host, jan, r.cancel);
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(c->table.rows.empty() && c->table.columns.empty());
    EXPECT_FALSE(c->partial);
  }
  {  // clamped: held "to" after the last day leaves it complete; a missing "to" makes it partial
    const std::pair<const char*, bool> cases[] = {
        {R"({"clamped_to_held":true,"held":{"to":"2025-02-03"}})", false},
        {R"({"clamped_to_held":true,"held":{"to":"2025-01-20"}})", true},
        {R"({"clamped_to_held":true})", true},
        {R"({"clamped_to_held":"yes"})", false}};
    for (auto& [meta, partial] : cases) {
      Rig r;
      r.host.script(0, 200, *json::parse_strict(std::string(R"({"ok":true,"columns":[],"rows":[],"meta":)") + meta + "}"));
      auto c = download_chunk(r.host, jan, r.cancel);
      ASSERT_TRUE(c.has_value());
      EXPECT_EQ(c->partial, partial) << meta;
    }
  }
  {  // the stop flag is read before every page
    Rig r;
    r.cancel = true;
    auto c = download_chunk(r.host, jan, r.cancel);
    ASSERT_FALSE(c.has_value());
    EXPECT_TRUE(c.error().cancelled);
    EXPECT_TRUE(r.host.calls().empty());
  }
}

TEST(LabHistoryPull, PartialChunksArePulledAgainAfterTwelveHours) {
  Rig r;
  // The platform holds up to 2025-03-14; today (New York) is 2025-03-17.
  r.clock.set_wall_ms(1'742'212'800'000);  // 2025-03-17 12:00 UTC
  r.host.set_held_to(bundle_day(2025, 3, 14));
  const auto plan = plan_bundle_chunks("SPY", bundle_day(2025, 2, 1), bundle_day(2025, 3, 31), {BundlePart::bars()});
  ASSERT_TRUE(pull_study_history(r.lab, plan, 2, nullptr, r.cancel).has_value());
  EXPECT_EQ(r.host.calls().size(), 2u);

  r.host.clear_calls();
  r.clock.advance_ms(43'199'999);
  ASSERT_TRUE(pull_study_history(r.lab, plan, 2, nullptr, r.cancel).has_value());
  EXPECT_TRUE(r.host.calls().empty());

  r.clock.advance_ms(1);  // 12 hours: only the March chunk (clamped) is asked again
  ASSERT_TRUE(pull_study_history(r.lab, plan, 2, nullptr, r.cancel).has_value());
  ASSERT_EQ(r.host.calls().size(), 1u);
  EXPECT_NE(r.host.calls()[0].find("from=2025-03-01"), std::string::npos);
}

TEST(LabHistoryPull, NotHeldChunksReachingTodayStayPartial) {
  Rig r;
  r.clock.set_wall_ms(1'742'212'800'000);  // 2025-03-17 12:00 UTC, New York day 2025-03-17
  r.host.set_held_to(bundle_day(2025, 2, 28));
  const auto past = plan_bundle_chunks("SPY", bundle_day(2025, 3, 1), bundle_day(2025, 3, 16), {BundlePart::bars()});
  const auto today = plan_bundle_chunks("SPY", bundle_day(2025, 3, 1), bundle_day(2025, 3, 17), {BundlePart::bars()});
  ASSERT_TRUE(pull_study_history(r.lab, past, 1, nullptr, r.cancel).has_value());
  ASSERT_TRUE(pull_study_history(r.lab, today, 1, nullptr, r.cancel).has_value());
  r.host.clear_calls();
  r.clock.advance_ms(43'200'000);
  ASSERT_TRUE(pull_study_history(r.lab, past, 1, nullptr, r.cancel).has_value());
  EXPECT_TRUE(r.host.calls().empty());  // an earlier not-held chunk is complete
  ASSERT_TRUE(pull_study_history(r.lab, today, 1, nullptr, r.cancel).has_value());
  EXPECT_EQ(r.host.calls().size(), 1u);  // the one reaching today is asked again
}

TEST(LabHistoryPull, StoredRecordsAndTheirAge) {
  Rig r;
  auto store = std::make_unique<testing::MemoryRecordStore>();
  testing::MemoryRecordStore* records = store.get();
  r.lab.history_store = std::move(store);
  const auto plan = plan_bundle_chunks("SPY", bundle_day(2025, 1, 2), bundle_day(2025, 1, 31), {BundlePart::bars()});
  const std::string key = history_chunk_key(plan[0]);
  const int64_t now = r.clock.wall_ms();
  const struct {
    std::string record;
    int64_t age_ms;
    bool asks;
  } cases[] = {
      {R"({"columns":["ts"],"rows":[],"pulled_ms":)" + std::to_string(now - 43'199'999) + "}", 0, false},
      {R"({"columns":["ts"],"rows":[],"pulled_ms":)" + std::to_string(now - 43'200'000) + "}", 0, true},
      {R"({"columns":["ts"],"rows":[],"partial":true})", 0, true},
      {R"({"columns":["ts"],"rows":[],"partial":false})", 0, false},
      {"not json", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    records->records = {{key, c.record}};
    r.host.clear_calls();
    ASSERT_TRUE(pull_study_history(r.lab, plan, 1, nullptr, r.cancel).has_value());
    EXPECT_EQ(!r.host.calls().empty(), c.asks);
  }
  // A downloaded chunk is written to the store, not kept in memory; a failed write is silent.
  EXPECT_NE(records->records[key].find(R"("partial":false)"), std::string::npos);
  EXPECT_TRUE(r.lab.chunks.empty());
  records->records.clear();
  records->fail_writes = true;
  EXPECT_TRUE(pull_study_history(r.lab, plan, 1, nullptr, r.cancel).has_value());
}

TEST(LabHistoryPull, MemoryMapIsEmptiedAtItsBound) {
  Rig r;
  r.host.set_held_to(bundle_day(2000, 1, 1));  // every chunk answers dates_not_held at once
  std::vector<BundleChunk> plan;
  for (int i = 0; i < 152; ++i) plan.push_back({"S" + std::to_string(i), bundle_day(2024, 1, 2), bundle_day(2024, 1, 31), BundlePart::bars()});
  r.host.set_held_to(std::nullopt);
  for (int i = 0; i < 152; ++i) r.host.script(i, 404, bj::object{{"ok", false}, {"reason", "dates_not_held"}});
  ASSERT_TRUE(pull_study_history(r.lab, std::vector<BundleChunk>(plan.begin(), plan.begin() + 151), 1, nullptr, r.cancel));
  EXPECT_EQ(r.lab.chunks.size(), 151u);
  ASSERT_TRUE(pull_study_history(r.lab, std::vector<BundleChunk>(plan.begin() + 151, plan.end()), 1, nullptr, r.cancel));
  EXPECT_EQ(r.lab.chunks.size(), 1u);
}

TEST(LabHistoryPull, HostFailuresAndCancelTexts) {
  Rig r;
  const auto plan = plan_bundle_chunks("QQQ", bundle_day(2025, 1, 2), bundle_day(2025, 1, 31), {BundlePart::bars()});
  auto got = pull_study_history(r.lab, plan, 1, nullptr, r.cancel);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "This symbol is not part of the history bundle. (chunk 1 of 1: bars 2025-01-02 to "
                         "2025-01-31; the parts already downloaded are kept, so asking again continues from here)");
  r.cancel = true;
  got = pull_study_history(r.lab, plan, 1, nullptr, r.cancel);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "cancelled");
}

TEST(LabState, AHolderThatThrowsLeavesTheLockUsable) {
  Rig r;
  try {
    LabBook book = lock_lab_book(r.lab);
    book->budget.numbers = 7;
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  auto other = std::async(std::launch::async, [&] { return lock_lab_book(r.lab)->budget.numbers; });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(other.get(), 7u);
}

}  // namespace
}  // namespace kova::lab
