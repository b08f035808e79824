// A replay started from the picker's hook at boot: the connection thread's
// replay driver fetches the day's minute files with the member's token, the
// published state goes from filling to playing, the prints reach the replay
// tape the device answers read, and a stop brings the live tape back.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "core/live/event_sink.h"
#include "core/replay/manifest.h"
#include "core/replay/replay_state.h"
#include "core/replay/replay_test_gzip.h"
#include "core/tape/store.h"
#include "native/src/main/live_boot.h"
#include "testing/synthetic_day.h"

namespace kova {
namespace {

using namespace std::chrono_literals;

// The synthetic day's prints stamped with their arrival, one gzip file per
// UTC minute, served from memory by file name.
struct MemoryRecordedDay {
  std::shared_ptr<replay::DayManifest> manifest = std::make_shared<replay::DayManifest>();
  std::map<std::string, std::string> files;
  std::mutex mu;
  std::vector<std::string> tokens;  // the token of every fetch

  MemoryRecordedDay() {
    testing::SyntheticDayOptions o;
    o.prints = 3'000;
    o.tickers = 50;
    o.span_us = 180'000'000;  // three minutes from 09:30
    const auto day = testing::make_synthetic_day(o);
    manifest->day = "2026-01-16";
    std::map<int64_t, std::string> by_minute;
    int64_t live = 0;
    for (const auto& p : day.prints) {
      live = std::max(live, p.time_us / 1000 + 250);
      const std::string row = testing::synthetic_json_row(day, p);
      by_minute[live / 60'000] += "{\"live_ms\":" + std::to_string(live) + "," + row.substr(1) + "\n";
    }
    for (const auto& [minute, text] : by_minute) {
      const int64_t of_day = minute % 1440;
      char m[8];
      std::snprintf(m, sizeof m, "%02d%02d", static_cast<int>(of_day / 60), static_cast<int>(of_day % 60));
      const std::string file = std::string(m) + "-e1.jsonl.gz";
      files[file] = replay::gzip_for_test(text);
      manifest->minutes.push_back(replay::Minute{m, "e1", file});
    }
  }
  replay::FetchBytes fetch(const std::string& token) {
    {
      std::lock_guard g(mu);
      tokens.push_back(token);
    }
    return [this](std::string_view path, uint64_t) -> tl::expected<std::string, replay::FetchFailure> {
      auto it = files.find(std::string(path.substr(path.rfind('=') + 1)));
      if (it == files.end()) return tl::unexpected(replay::FetchFailure{404, "missing"});
      return it->second;
    };
  }
};

bool wait_for(const std::function<bool()>& pred, std::chrono::seconds limit = 30s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return pred();
}

template <class Phase>
bool replay_phase_is(const replay::ReplayShared& shared) {
  auto s = shared.snapshot();
  return s && std::holds_alternative<Phase>(s->phase);
}

TEST(ReplayBoot, APickerStartPlaysTheDayOnTheReplayTapeAndAStopEndsIt) {
  MemoryRecordedDay day;
  live::ChannelEventSink events;
  Services services;
  LiveBootOptions o;
  // A gateway that is never reached: every dial fails.
  o.settings = [](std::string_view name) -> std::optional<std::string> {
    if (name == kGatewayUrlSetting) return "wss://127.0.0.1:9/api/live/stream";
    return std::nullopt;
  };
  o.events = &events;
  o.frames = [](LiveEvent) {};
  o.fetch_for_token = [&day](const std::string& token) { return day.fetch(token); };
  o.connect = [](const live::WsConnectOptions&)
      -> tl::expected<std::unique_ptr<live::WsConnection>, live::WsConnectFailure> {
    return tl::unexpected(live::WsConnectFailure{});
  };
  std::shared_ptr<LiveRuntime> rt = boot_live(services, std::move(o));
  ASSERT_TRUE(rt->connection_thread_running());
  services.session.live_command(LiveCommand{LiveCommand::Kind::access_token, "tok.en"});
  // The whole tape as a core-feed stream (the gateway's dial fails meanwhile).
  rt->want("c1", "tape", boost::json::object{});
  ASSERT_TRUE(services.replay.replay_start && services.replay.replay_control && services.replay.replay_state);
  EXPECT_FALSE(services.replay.replay_playing());

  const auto bounds = *replay::replay_bounds(*day.manifest);
  RecordedSession session;
  session.day = day.manifest->day;
  session.manifest = day.manifest;
  services.replay.replay_start(bounds.first, 60, session);
  // The state is published before the driver's first cycle.
  const replay::ReplayShared& published = *rt->replay_shared();
  ASSERT_TRUE(replay_phase_is<replay::PhaseFilling>(published) || replay_phase_is<replay::PhasePlaying>(published));
  EXPECT_TRUE(services.replay.replay_playing());
  EXPECT_EQ(services.replay.replay_state()->second, "2026-01-16");

  ASSERT_TRUE(wait_for([&] { return replay_phase_is<replay::PhasePlaying>(published); }));
  EXPECT_TRUE(published.tape_selected.load());
  {
    std::lock_guard g(day.mu);
    ASSERT_FALSE(day.tokens.empty());
    EXPECT_EQ(day.tokens.front(), "tok.en");
  }
  // The prints land on the replay tape, which the device answers now read.
  ASSERT_TRUE(wait_for([&] {
    auto store = rt->answer_tape();
    return store && rt->replay_tape() && store == rt->replay_tape()->store &&
           store->counters.prints_applied.load() > 0;
  }));

  // A seek is steered through the same channel and keeps playing or fills again.
  services.replay.replay_control(3, static_cast<double>(bounds.first + 60'000));
  services.replay.replay_control(4, 0);
  ASSERT_TRUE(wait_for([&] { return !published.snapshot() && !rt->replay_tape(); }));
  EXPECT_FALSE(published.tape_selected.load());
  EXPECT_FALSE(services.replay.replay_playing());
  EXPECT_EQ(rt->answer_tape(), rt->live_tape().store);
}

TEST(ReplayBoot, PickerSteeringBecomesDriverCommands) {
  using K = live::ReplayCommand::Kind;
  EXPECT_EQ(replay_command_of(1, 2.5)->kind, K::speed);
  EXPECT_EQ(replay_command_of(1, 2.5)->speed, 2.5);
  EXPECT_TRUE(replay_command_of(2, 1)->pause);
  EXPECT_FALSE(replay_command_of(2, 0)->pause);
  EXPECT_EQ(replay_command_of(3, 1'768'575'600'000.0)->at_ms, 1'768'575'600'000);
  EXPECT_FALSE(replay_command_of(3, std::nan("")));
  EXPECT_EQ(replay_command_of(4, 0)->kind, K::stop);
  EXPECT_FALSE(replay_command_of(7, 0));
}

}  // namespace
}  // namespace kova
