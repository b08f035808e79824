#include "core/live/live_session.h"

#include <algorithm>
#include <cmath>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/live/feed_helpers.h"

namespace kova::live {

namespace {

bool listed_in(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

double asked_floor(const LiveSubscription& sub) {
  if (!sub.params) return 0;
  const auto* v = sub.params->if_contains("min_premium");
  return v && v->is_number() ? v->to_number<double>() : 0;
}

uint64_t skipped_count(const boost::json::object& m) {
  const auto* v = m.if_contains("skipped");
  if (!v) return 0;
  if (const auto* u = v->if_uint64()) return *u;
  if (const auto* i = v->if_int64(); i && *i >= 0) return static_cast<uint64_t>(*i);
  return 0;
}

}  // namespace

bool tape_sub_from_params(std::string_view channel, const boost::json::object* params,
                          double wildcard_floor) {
  if (channel != "tape") return true;
  if (!params) return wildcard_floor <= 0;
  for (const char* key : {"symbols", "contract"}) {
    const auto* v = params->if_contains(key);
    if (!v) continue;
    if (v->is_string() && !v->as_string().empty()) return true;
    if (v->is_array() && !v->as_array().empty()) return true;
  }
  const auto* mp = params->if_contains("min_premium");
  const double floor = mp && mp->is_number() ? mp->to_number<double>() : 0;
  return floor >= wildcard_floor;
}

LiveSession::LiveSession(LiveSinks sinks, int64_t now_ms)
    : sinks_(std::move(sinks)), last_message_ms_(now_ms), flushed_ms_(now_ms) {}

void LiveSession::resend_core_feed() {
  std::erase_if(sent_, [](const std::string& id) { return id.starts_with('c'); });
}

void LiveSession::forget_sent(std::string_view id) {
  std::erase_if(sent_, [&](const std::string& s) { return s == id; });
}

std::vector<std::string> LiveSession::outgoing(int64_t now_ms) {
  std::vector<std::string> out;
  if (wanted_.empty()) {
    if (!idle_since_ms_) idle_since_ms_ = now_ms;
  } else {
    idle_since_ms_.reset();
  }
  if (!hello_seen_) return out;
  for (auto it = sent_.begin(); it != sent_.end();) {
    if (wanted_.contains(*it)) {
      ++it;
      continue;
    }
    if (sinks_.unsubscribing) sinks_.unsubscribing(*it);
    out.push_back(unsubscribe_message(*it));
    std::erase(floored_, *it);
    it = sent_.erase(it);
  }
  uint64_t room = subs_room(limits_.subs, sent_.size());
  for (const auto& [id, sub] : wanted_) {
    if (room == 0) break;
    if (listed_in(sent_, id)) continue;
    if (!tape_sub_from_params(sub.channel, sub.params.get(), limits_.wildcard_min_premium)) continue;
    std::optional<uint64_t> from_n;
    if (id.starts_with('c') && sinks_.from_n) from_n = sinks_.from_n(id, sub);
    static const boost::json::object kNoParams;
    if (sinks_.subscribing) sinks_.subscribing(id, sub);
    out.push_back(subscribe_message(id, sub.channel, sub.params ? *sub.params : kNoParams, from_n));
    sent_.push_back(id);
    --room;
  }
  return out;
}

void LiveSession::on_text(std::string_view text, int64_t now_ms) {
  last_message_ms_ = now_ms;
  // Core-feed data goes to the tape without being parsed here.
  if (auto light = scan_light_envelope(text); light && light->id && light->id->starts_with('c') &&
                                               light->ch != "pong" && light->ch != "hello" &&
                                               light->ch != "error" && light->ch != "status" &&
                                               wanted_.find(*light->id) != wanted_.end()) {
    if (auto ms = live_ms_in_text(text); ms && sinks_.live_clock) sinks_.live_clock(*ms);
    if (sinks_.core_text) sinks_.core_text(*light->id, text);
    return;
  }
  auto parsed = json::parse_strict(text);
  if (!parsed || !parsed->is_object()) return;  // dropped; the connection stays
  const boost::json::object& m = parsed->as_object();
  const LiveEnvelope env = read_envelope(m);
  if (env.ch == "status") {
    if (sinks_.replay_clock) sinks_.replay_clock(read_replay_clock(m.if_contains("replay")));
  } else if (env.id) {
    if (auto ms = live_ms_in_text(text); ms && sinks_.live_clock) sinks_.live_clock(*ms);
  }
  const std::string_view id = env.id ? std::string_view(*env.id) : std::string_view{};
  const bool wanted = env.id && wanted_.contains(id);
  if (wanted && id.starts_with('c')) {
    if (env.ch == "pong") return;
    if (env.ch != "hello" && env.ch != "error" && env.ch != "status") {
      if (sinks_.core_text) sinks_.core_text(id, text);
      return;
    }
  }
  if (env.ch == "push" && wanted && id.starts_with('p')) {
    if (sinks_.push_message && sinks_.push_message(id, m) && sinks_.push_changed) sinks_.push_changed();
    return;
  }
  if (env.ch == "pong") return;
  if (env.ch == "status") {
    FeedStatusFacts f;
    if (const auto* feed = m.if_contains("feed"); feed && feed->is_string()) f.feed_up = feed->as_string() == "up";
    if (const auto* age = m.if_contains("last_print_age_ms"); age && age->is_number()) {
      const double d = age->to_number<double>();
      if (d >= 0 && !std::isnan(d)) {
        f.age_present = true;
        f.age_ms = d >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(d);
      }
    }
    const auto* lost = m.if_contains("feed_lost");
    if (lost && !lost->is_null() && sinks_.feed_lost) sinks_.feed_lost(*lost);
    if (sinks_.feed_status) sinks_.feed_status(f, lost && !lost->is_null());
    return;
  }
  if (env.ch == "hello") {
    limits_ = read_limits(m.if_contains("limits"));
    ++hello_count_;
    hello_seen_ = true;
    if (sinks_.hello) sinks_.hello(limits_, env.epoch.value_or(""));
    return;
  }
  if (env.ch == "error") {
    std::string_view code;
    if (const auto* c = m.if_contains("code"); c && c->is_string()) code = c->as_string();
    if (id.starts_with('d') && sinks_.day_error) sinks_.day_error(id, code);
    if (id.starts_with('p') && sinks_.push_error && sinks_.push_error(id, code) && sinks_.push_changed)
      sinks_.push_changed();
    return;
  }
  on_rows(m, env.ch, id);
}

void LiveSession::on_rows(const boost::json::object& m, std::string_view ch, std::string_view id) {
  const auto* rows_value = m.if_contains("rows");
  if (!rows_value || !rows_value->is_array()) return;
  const boost::json::array& rows = rows_value->as_array();
  const size_t keep = ch == "tape" ? kTapeBatchRows : kOtherBatchRows;
  auto sub = wanted_.find(id);
  if (const auto* mp = m.if_contains("min_premium"); mp && mp->is_number() && sub != wanted_.end()) {
    if (mp->to_number<double>() > asked_floor(sub->second) + kFloorSlack) {
      if (!listed_in(floored_, id)) floored_.emplace_back(id);
      // Sent once; the id stays in `sent` so it is not subscribed again.
      pending_unsubs_.push_back(unsubscribe_message(id));
      return;
    }
  }
  if (listed_in(floored_, id)) return;
  if (sinks_.data_rows) sinks_.data_rows(id, rows.size());
  const char role = id.empty() ? 's' : id.front();
  if (role == 'e') {
    static const boost::json::object kNoParams;
    const auto& params = sub != wanted_.end() && sub->second.params ? *sub->second.params : kNoParams;
    if (sinks_.alert_rows && sinks_.alert_rows(rows, params, skipped_count(m)) && sinks_.alerts_fired)
      sinks_.alerts_fired();
    return;
  }
  if (role == 'm') {
    if (sinks_.market_rows && sinks_.market_rows(rows, m) && sinks_.market_changed) sinks_.market_changed();
    return;
  }
  if (role == 'q') {
    if (sinks_.quote_rows) sinks_.quote_rows(rows);
    return;
  }
  auto batch = std::find_if(batches_.begin(), batches_.end(), [&](const FrameBatch& b) { return b.id == id; });
  if (batch == batches_.end()) {
    batches_.push_back(FrameBatch{std::string(id), {}, nullptr});
    batch = batches_.end() - 1;
  }
  if (ch != "tape") {
    if (auto extras = frame_facts_object(m)) batch->rows.push_back(std::move(extras));
  }
  for (const auto& r : rows) batch->rows.push_back(std::make_shared<const boost::json::value>(r));
  if (batch->rows.size() > keep)
    batch->rows.erase(batch->rows.begin(), batch->rows.begin() + static_cast<ptrdiff_t>(batch->rows.size() - keep));
  auto rest = std::make_shared<boost::json::object>(m);
  rest->erase("rows");
  rest->erase("ch");
  rest->erase("id");
  batch->rest = std::move(rest);
}

void LiveSession::flush() {
  for (auto& b : batches_)
    if (sinks_.frames) sinks_.frames(std::move(b));
  batches_.clear();
}

std::optional<LiveEnd> LiveSession::after_read(int64_t now_ms) {
  if (!batches_.empty() && now_ms - flushed_ms_ >= kFlushEveryMs) {
    flush();
    flushed_ms_ = now_ms;
  }
  if (idle_since_ms_ && now_ms - *idle_since_ms_ > kIdleMs) return LiveEnd{4, 0};
  if (now_ms - last_message_ms_ > kSilenceMs) return LiveEnd{2, 0};
  return std::nullopt;
}

}  // namespace kova::live
