#pragma once
// A fetch of data sources for tests, scripted per source key: each key answers
// its outcomes in turn (the last one given repeats), each after a delay slept on the
// test's clock. Calls are counted per key; thread-safe.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/playground/data/source_cache.h"
#include "platform/clock.h"

namespace kova::testing {

class ScriptedFetch {
 public:
  struct Outcome {
    int64_t delay_ms = 0;
    playground::ReaderResult<playground::SourceRead> result;
  };

  explicit ScriptedFetch(Clock& clock) : state_(std::make_shared<State>(clock)) {}

  // `key` is the display key, e.g. "bars|symbol=SPX".
  void script(const std::string& key, Outcome outcome) {
    std::lock_guard g(state_->mu);
    state_->scripts[key].push_back(std::move(outcome));
  }
  void script_table(const std::string& key, playground::ToolTable table, int64_t delay_ms = 0) {
    playground::SourceRead read;
    read.table = std::move(table);
    script(key, {delay_ms, std::move(read)});
  }
  void script_error(const std::string& key, std::string error, int64_t delay_ms = 0) {
    script(key, {delay_ms, tl::unexpected(std::move(error))});
  }
  size_t calls(const std::string& key) const {
    std::lock_guard g(state_->mu);
    const auto it = state_->calls.find(key);
    return it == state_->calls.end() ? 0 : it->second;
  }
  size_t total_calls() const {
    std::lock_guard g(state_->mu);
    size_t n = 0;
    for (const auto& [k, c] : state_->calls) n += c;
    return n;
  }
  // Reads running now, and the most ever running at once for one key.
  size_t most_concurrent_per_key() const {
    std::lock_guard g(state_->mu);
    return state_->most_per_key;
  }

  playground::FetchDataSource fetcher() const {
    return [state = state_](playground::SourceReader&, playground::SourceKind kind,
                            const playground::SourceArgs& args) -> playground::ReaderResult<playground::SourceRead> {
      const std::string key = playground::source_cache_key(playground::make_source_cache_key(kind, args));
      Outcome outcome{0, tl::unexpected(std::string("nothing scripted for ") + key)};
      {
        std::lock_guard g(state->mu);
        ++state->calls[key];
        const size_t running = ++state->running[key];
        state->most_per_key = std::max(state->most_per_key, running);
        auto& queue = state->scripts[key];
        if (!queue.empty()) {
          state->last.insert_or_assign(key, queue.front());
          queue.pop_front();
        }
        if (const auto last = state->last.find(key); last != state->last.end()) outcome = last->second;
      }
      if (outcome.delay_ms > 0) state->clock.sleep_ms(outcome.delay_ms);
      std::lock_guard g(state->mu);
      --state->running[key];
      return std::move(outcome.result);
    };
  }

 private:
  struct State {
    explicit State(Clock& c) : clock(c) {}
    Clock& clock;
    mutable std::mutex mu;
    std::map<std::string, std::deque<Outcome>> scripts;
    std::map<std::string, Outcome> last;
    std::map<std::string, size_t> calls;
    std::map<std::string, size_t> running;
    size_t most_per_key = 0;
  };
  std::shared_ptr<State> state_;
};

}  // namespace kova::testing
