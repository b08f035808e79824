#pragma once
// What agents are given of a platform answer: the body reduced (strings cut
// to 120 characters, lists to 60 items, objects to 60 members, six levels of
// containers) with every key that may carry a credential, an address or a
// link left out, and the paths whose answers are rows of single prints,
// which never reach an agent. The reduced copies are kept per path in one
// process-wide cache tagged with the data revision (the member's identity).
// Pure apart from the cache, which has its own lock.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

namespace kova::agentread {

// Paths whose answers are rows of single option prints (plain substring
// tests, case-sensitive, anywhere in the path).
bool is_prints_path(std::string_view path);

// Whether a member keyed `key` is removed before an agent sees an object:
// its Unicode lower case holds a credential, address or link word, or (for
// `news`) a headline or body word.
bool agent_key_scrubbed(std::string_view key, bool news);

// Whether a path's answer is news text ("/news/" or "vexil").
bool is_news_path(std::string_view path);

inline constexpr size_t kAgentMaxItems = 60;
inline constexpr size_t kAgentMaxChars = 120;
inline constexpr unsigned kAgentMaxDepth = 5;  // containers deeper become counts

// The reduced copy of `value` at container depth `depth` (0 at the top).
boost::json::value reduce_json_for_agent(const boost::json::value& value, bool news, unsigned depth = 0);

// Reduced platform bodies by read path, at most 97 (a store first drops the
// oldest while more than 96 are held). Every entry belongs to one data
// revision: an operation under another revision first empties the cache.
// Times are monotonic nanoseconds.
class ReducedAnswerCache {
 public:
  static constexpr size_t kTrimAbove = 96;

  // Reduces `body` (outside the lock) and stores it under `path`.
  void keep(std::string_view path, const boost::json::value& body, int64_t now_ns, uint64_t revision);
  // Stores an already reduced value.
  void put(std::string_view path, boost::json::value reduced, int64_t now_ns, uint64_t revision);
  // A copy of the value kept for `path`; a lookup trims like a store.
  std::optional<boost::json::value> find(std::string_view path, uint64_t revision);
  bool contains(std::string_view path, uint64_t revision);
  void erase(std::string_view path);
  void clear();
  size_t size() const;

 private:
  struct Kept {
    int64_t stored_ns = 0;
    boost::json::value value;
  };
  void trim_locked(uint64_t revision);  // revision check, then drop the oldest above 96

  mutable std::mutex mu_;
  std::map<std::string, Kept, std::less<>> kept_;
  uint64_t revision_ = 0;
};

// The process-wide cache.
ReducedAnswerCache& reduced_answer_cache();

}  // namespace kova::agentread
