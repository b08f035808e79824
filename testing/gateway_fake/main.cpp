// kova-gateway-fake: runs the fake live gateway by hand on 127.0.0.1 with a
// fresh test certificate authority, replaying a seeded synthetic trading day
// to every core-feed subscription at the chosen speed.
//
//   kova-gateway-fake [--seed N] [--tickers N] [--prints N] [--format json|compact|explicit]
//                     [--deflate] [--speed X] [--rows-per-frame N] [--run TEXT]
//
// It prints the gateway address and the CA file to point the terminal at
// (KOVA_TERMINAL_GATEWAY_URL, KOVA_TERMINAL_CA_FILE) and runs until stopped.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "testing/fake_gateway.h"

namespace {

std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }

int usage() {
  std::fprintf(stderr,
               "usage: kova-gateway-fake [--seed N] [--tickers N] [--prints N] "
               "[--format json|compact|explicit] [--deflate] [--speed X] [--rows-per-frame N] [--run TEXT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kova::testing;
  SyntheticDayOptions day_options;
  FakeGatewayOptions options;
  options.auto_play = false;
  double speed = 1.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--deflate") {
      options.deflate = true;
    } else if ((a == "--seed" || a == "--tickers" || a == "--prints" || a == "--rows-per-frame" ||
                a == "--speed" || a == "--format" || a == "--run") &&
               (v = next())) {
      if (a == "--seed") day_options.seed = std::strtoull(v, nullptr, 10);
      if (a == "--tickers") day_options.tickers = std::max<size_t>(1, std::strtoull(v, nullptr, 10));
      if (a == "--prints") day_options.prints = std::strtoull(v, nullptr, 10);
      if (a == "--rows-per-frame") options.rows_per_frame = std::max<size_t>(1, std::strtoull(v, nullptr, 10));
      if (a == "--speed") speed = std::strtod(v, nullptr);
      if (a == "--run") options.run = v;
      if (a == "--format") {
        const std::string f = v;
        if (f == "json") options.format = TapeWireFormat::json;
        else if (f == "compact") options.format = TapeWireFormat::bin_compact;
        else if (f == "explicit") options.format = TapeWireFormat::bin_explicit;
        else return usage();
      }
    } else {
      return usage();
    }
  }
  if (!(speed > 0)) return usage();

  auto ca = TestCa::create();
  if (!ca) {
    std::fprintf(stderr, "kova-gateway-fake: %s\n", ca.error().text.c_str());
    return 1;
  }
  auto day = std::make_shared<const SyntheticDay>(make_synthetic_day(day_options));
  auto gw = FakeGateway::start(ca->server().identity, day, options);
  if (!gw) {
    std::fprintf(stderr, "kova-gateway-fake: %s\n", gw.error().text.c_str());
    return 1;
  }
  std::printf("KOVA_TERMINAL_GATEWAY_URL=%s\nKOVA_TERMINAL_CA_FILE=%s\n%zu prints, %zu tickers\n",
              gw->url().c_str(), ca->ca_file().c_str(), day->prints.size(), day->tickers.size());
  std::fflush(stdout);
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);

  kova::Clock& clock = kova::system_clock();
  size_t seen = 0;
  while (!g_stop) {
    auto requests = gw->requests();
    for (; seen < requests.size(); ++seen) {
      const GatewayRequest& r = requests[seen];
      std::printf("%s %s %s\n", r.op.c_str(), r.id.c_str(), r.ch.c_str());
      std::fflush(stdout);
      if (r.op != "sub" || r.id.empty() || r.id[0] != 'c') continue;
      // Paced by the prints' own times, scaled by the speed.
      const auto frames = gw->tape_frames(r.id, r.from_n);
      const size_t per = options.rows_per_frame;
      const int64_t start_us = day->prints.empty() ? 0 : day->prints.front().time_us;
      const int64_t began = clock.monotonic_ms();
      for (size_t f = 0; f < frames.size() && !g_stop; ++f) {
        const size_t first = std::min(day->prints.size() - 1, f * per);
        const int64_t due = began + static_cast<int64_t>(static_cast<double>(day->prints[first].time_us - start_us) / 1000.0 / speed);
        while (!g_stop && clock.monotonic_ms() < due) clock.sleep_ms(std::min<int64_t>(100, due - clock.monotonic_ms()));
        gw->server().send(frames[f]);
      }
    }
    clock.sleep_ms(100);
  }
  return 0;
}
