#include "core/replay/replay_fetch.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "core/diag/named_thread.h"

namespace kova::replay {

tl::expected<std::string, uint16_t> fetch_minute_file(const FetchBytes& fetch, Clock& clock,
                                                      std::string_view day, std::string_view name) {
  const std::string path = minute_file_path(day, name);
  for (int k = 1;; ++k) {
    auto r = fetch(path, kMaxMinuteFileBytes);
    if (r) return std::move(*r);
    const uint16_t status = r.error().status;
    if (status == 401 || status == 403 || status == 404) return tl::unexpected(status);
    if (status == 429) {
      clock.sleep_ms(2'000 * k);
      if (k >= 6) return tl::unexpected(status);
      continue;
    }
    if (k >= 4) return tl::unexpected(status);
    clock.sleep_ms(700 * k);
  }
}

namespace {
std::atomic<int> fetch_threads_running{0};
}  // namespace

int replay_fetch_threads_running() { return fetch_threads_running.load(); }

std::pair<Sender<MinuteFileRequest>, Receiver<MinuteFileReply>> spawn_replay_fetch(
    FetchBytes fetch, std::string day, Clock& clock, int threads) {
  auto [request_tx, request_rx] = make_channel<MinuteFileRequest>();
  auto [reply_tx, reply_rx] = make_channel<MinuteFileReply>();
  struct SharedRequests {
    explicit SharedRequests(Receiver<MinuteFileRequest> r) : rx(std::move(r)) {}
    std::mutex mu;
    Receiver<MinuteFileRequest> rx;
  };
  auto requests = std::make_shared<SharedRequests>(std::move(request_rx));
  auto replies = std::make_shared<Sender<MinuteFileReply>>(std::move(reply_tx));
  for (int i = 0; i < threads; ++i) {
    // Each thread owns its copies of the day and the fetch (with its token).
    fetch_threads_running.fetch_add(1);
    const Result<void> spawned = spawn_detached_named_thread(
        "replay-fetch", [requests, out = Sender<MinuteFileReply>(*replies), fetch, day, &clock]() mutable {
          struct Leaving {
            ~Leaving() { fetch_threads_running.fetch_sub(1); }
          } leaving;
          while (true) {
            std::optional<MinuteFileRequest> req;
            {
              std::lock_guard g(requests->mu);
              req = requests->rx.recv();
            }
            if (!req) return;
            MinuteFileReply reply{req->index, req->tag,
                                  fetch_minute_file(fetch, clock, day, req->name)};
            if (!out.send(std::move(reply))) return;
          }
        });
    if (!spawned) fetch_threads_running.fetch_sub(1);
  }
  return {std::move(request_tx), std::move(reply_rx)};
}

}  // namespace kova::replay
