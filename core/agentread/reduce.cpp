#include "core/agentread/reduce.h"

#include <algorithm>
#include <array>
#include <vector>

#include <boost/json.hpp>

#include "core/text/symbol_text.h"
#include "core/text/utf8.h"

namespace kova::agentread {

namespace {

constexpr std::array<std::string_view, 8> kPrintsMarks = {
    "/options-flow/flow", "historical-trades", "contract-tape", "prints",
    "crypto-app/me",      "crypto-app/desk",   "/trades",       "legacy-zqf/contracts"};

// Credential names are scrubbed too: a key holding a token under another name
// ("authorization", "apiKey", "x-signature") must not reach an agent.
constexpr std::array<std::string_view, 20> kAlwaysScrubbed = {
    "token",  "email",       "password",   "secret",    "session",   "cookie",      "url",
    "link",   "path",        "endpoint",   "auth",      "credential", "bearer",     "signature",
    "jwt",    "account",     "apikey",     "api_key",   "access_key", "private_key"};

constexpr std::array<std::string_view, 12> kNewsScrubbed = {
    "title",   "headline",    "text",       "body",      "summary", "content",
    "description", "statement", "snippet", "excerpt", "translation", "message"};

bool holds_any(std::string_view text, auto const& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

boost::json::value reduce_string(std::string_view text) {
  return boost::json::value(utf8_first_chars(text, kAgentMaxChars));
}

}  // namespace

bool is_prints_path(std::string_view path) { return holds_any(path, kPrintsMarks); }

bool is_news_path(std::string_view path) {
  return path.find("/news/") != std::string_view::npos || path.find("vexil") != std::string_view::npos;
}

bool agent_key_scrubbed(std::string_view key, bool news) {
  const std::string lower = to_lower_text(key);
  return holds_any(lower, kAlwaysScrubbed) || (news && holds_any(lower, kNewsScrubbed));
}

boost::json::value reduce_json_for_agent(const boost::json::value& value, bool news, unsigned depth) {
  switch (value.kind()) {
    case boost::json::kind::string:
      return reduce_string(value.get_string());
    case boost::json::kind::array: {
      const auto& items = value.get_array();
      if (depth > kAgentMaxDepth) return boost::json::value(std::to_string(items.size()) + " items");
      boost::json::array out;
      const size_t kept = std::min(items.size(), kAgentMaxItems);
      out.reserve(kept + 1);
      for (size_t i = 0; i < kept; ++i) out.push_back(reduce_json_for_agent(items[i], news, depth + 1));
      if (items.size() > kAgentMaxItems)
        out.push_back(boost::json::value("\u2026 " + std::to_string(items.size() - kAgentMaxItems) +
                                         " more left out"));
      return out;
    }
    case boost::json::kind::object: {
      const auto& members = value.get_object();
      if (depth > kAgentMaxDepth) return boost::json::value(std::to_string(members.size()) + " fields");
      std::vector<const boost::json::key_value_pair*> order;
      order.reserve(members.size());
      for (const auto& kv : members) order.push_back(&kv);
      std::sort(order.begin(), order.end(),
                [](const auto* a, const auto* b) { return a->key() < b->key(); });
      boost::json::object out;
      size_t kept = 0;
      for (const auto* kv : order) {
        if (kept == kAgentMaxItems) break;
        if (agent_key_scrubbed(kv->key(), news)) continue;
        out[kv->key()] = reduce_json_for_agent(kv->value(), news, depth + 1);
        ++kept;
      }
      return out;
    }
    default:
      return value;
  }
}

void ReducedAnswerCache::trim_locked(uint64_t revision) {
  if (revision != revision_) {
    kept_.clear();
    revision_ = revision;
  }
  if (kept_.size() <= kTrimAbove) return;
  auto oldest = std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
    return a.second.stored_ns < b.second.stored_ns;
  });
  kept_.erase(oldest);
}

void ReducedAnswerCache::keep(std::string_view path, const boost::json::value& body, int64_t now_ns,
                              uint64_t revision) {
  put(path, reduce_json_for_agent(body, is_news_path(path)), now_ns, revision);
}

void ReducedAnswerCache::put(std::string_view path, boost::json::value reduced, int64_t now_ns,
                             uint64_t revision) {
  std::lock_guard lock(mu_);
  trim_locked(revision);
  auto it = kept_.find(path);
  if (it == kept_.end()) it = kept_.emplace(std::string(path), Kept{}).first;
  it->second = Kept{now_ns, std::move(reduced)};
}

std::optional<boost::json::value> ReducedAnswerCache::find(std::string_view path, uint64_t revision) {
  std::lock_guard lock(mu_);
  trim_locked(revision);
  auto it = kept_.find(path);
  if (it == kept_.end()) return std::nullopt;
  return it->second.value;
}

bool ReducedAnswerCache::contains(std::string_view path, uint64_t revision) {
  std::lock_guard lock(mu_);
  trim_locked(revision);
  return kept_.find(path) != kept_.end();
}

void ReducedAnswerCache::erase(std::string_view path) {
  std::lock_guard lock(mu_);
  if (auto it = kept_.find(path); it != kept_.end()) kept_.erase(it);
}

void ReducedAnswerCache::clear() {
  std::lock_guard lock(mu_);
  kept_.clear();
}

size_t ReducedAnswerCache::size() const {
  std::lock_guard lock(mu_);
  return kept_.size();
}

ReducedAnswerCache& reduced_answer_cache() {
  static ReducedAnswerCache cache;
  return cache;
}

}  // namespace kova::agentread
