#include "core/live/live_command.h"

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/tape/tape_thread.h"

namespace kova::live {

std::string_view day_catchup_name(DayCatchup::Kind kind) {
  switch (kind) {
    case DayCatchup::Kind::idle: return "idle";
    case DayCatchup::Kind::want: return "want";
    case DayCatchup::Kind::asked: return "asked";
    case DayCatchup::Kind::retry: return "retry";
    case DayCatchup::Kind::applied: return "applied";
    case DayCatchup::Kind::gave_up: return "gave_up";
  }
  return "idle";
}

namespace {

std::vector<std::string> command_symbols(const boost::json::object* params) {
  std::vector<std::string> out;
  if (!params) return out;
  const auto* s = params->if_contains("symbols");
  if (!s || !s->is_array()) return out;
  for (const auto& e : s->as_array())
    if (e.is_string()) out.emplace_back(e.as_string());
  return out;
}

double command_floor(const boost::json::object* params) {
  if (!params) return 0;
  const auto* v = params->if_contains("min_premium");
  return v && v->is_number() ? v->to_number<double>() : 0;
}

tape::TapeMessage completeness_message(const CoreFeedStream& s) {
  tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::stream_completeness);
  m.id = s.id;
  m.stream = tape::StreamSubscription{s.id, s.symbols, s.min_premium, s.complete};
  return m;
}

void apply_core_remove(std::string_view id, const LiveSideTables& side) {
  if (!side.stream) return;
  std::lock_guard lock(side.stream->mu);
  auto& streams = side.stream->state.core_streams;
  auto it = streams.find(id);
  if (it == streams.end()) return;
  streams.erase(it);
  tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::stream_dropped);
  m.id = std::string(id);
  if (side.live_tape)
    if (tape::TapeHandle* live = side.live_tape(false)) tape::tape_send(*live, m);
  if (side.replay_tape)
    if (tape::TapeHandle* replay = side.replay_tape()) tape::tape_send(*replay, m);
}

void apply_core_add(std::string_view id, const boost::json::object* params, const LiveSideTables& side) {
  if (!side.stream) return;
  std::lock_guard lock(side.stream->mu);
  CoreFeedStream s = core_stream_of(id, params, side.stream->state.limits.full_tape);
  side.stream->state.core_streams[std::string(id)] = s;
  if (side.live_tape)
    if (tape::TapeHandle* live = side.live_tape(true)) tape::tape_send(*live, completeness_message(s));
  if (side.replay_tape)
    if (tape::TapeHandle* replay = side.replay_tape()) {
      CoreFeedStream r = s;
      r.complete = s.min_premium <= 0 && s.symbols.empty();
      tape::tape_send(*replay, completeness_message(r));
    }
}

}  // namespace

bool core_stream_complete(const boost::json::object* params, bool full_tape) {
  if (!full_tape) return false;
  if (params)
    for (const char* k : {"side", "type", "contract"})
      if (params->contains(k)) return false;
  return command_floor(params) <= 0 && command_symbols(params).empty();
}

CoreFeedStream core_stream_of(std::string_view id, const boost::json::object* params, bool full_tape) {
  CoreFeedStream s;
  s.id = std::string(id);
  s.symbols = command_symbols(params);
  s.min_premium = command_floor(params);
  s.complete = core_stream_complete(params, full_tape);
  return s;
}

std::optional<LiveSubscription> subscription_from_message(std::string_view text) {
  auto v = json::parse_strict(text);
  if (!v || !v->is_object()) return std::nullopt;
  const auto& o = v->as_object();
  const auto* ch = o.if_contains("ch");
  if (!ch || !ch->is_string()) return std::nullopt;
  auto params = std::make_shared<boost::json::object>();
  for (const auto& kv : o) {
    const std::string_view k = kv.key();
    if (k == "ch" || k == "id" || k == "op" || k == "formats" || k == "from_n") continue;
    (*params)[k] = kv.value();
  }
  return LiveSubscription{std::string(ch->as_string()), std::move(params)};
}

bool apply_live_command(LiveThreadState& st, LiveControl c, const LiveSideTables* side) {
  switch (c.kind) {
    case LiveControl::Kind::token: {
      if (c.token && c.token->empty()) c.token.reset();
      const bool changed = c.token != st.token;
      st.token = std::move(c.token);
      if (changed) st.new_connection_asked = true;
      return changed;
    }
    case LiveControl::Kind::reconnect:
      if (!st.token) return false;
      st.new_connection_asked = true;
      return true;
    case LiveControl::Kind::want: {
      std::optional<LiveSubscription> sub = subscription_from_message(c.text);
      const std::string id = c.id;
      const boost::json::object* params = sub ? sub->params.get() : nullptr;
      if (side && id.starts_with('c')) apply_core_add(id, params, *side);
      if (side && side->push && id.starts_with('p') && params)
        if (const auto* k = params->if_contains("key"); k && k->is_string())
          side->push->map_push_subscription(id, k->as_string());
      return handle_live_control(st, std::move(c));
    }
    case LiveControl::Kind::unwant:
      if (side && c.id.starts_with('c')) apply_core_remove(c.id, *side);
      if (side && side->push && c.id.starts_with('p')) side->push->unmap_push_subscription(c.id);
      st.subscriptions.erase(c.id);
      return handle_live_control(st, std::move(c));
    case LiveControl::Kind::subscriptions:
      for (SubChange& ch : c.changes) {
        if (ch.kind == SubChange::Kind::remove) {
          if (side && ch.id.starts_with('c')) apply_core_remove(ch.id, *side);
          if (side && side->push && ch.id.starts_with('p')) side->push->unmap_push_subscription(ch.id);
          st.subscriptions.erase(ch.id);
          st.wanted.erase(ch.id);
          continue;
        }
        if (!ch.params) ch.params = std::make_shared<const boost::json::object>();
        if (!ch.id.empty() && side) {
          if (ch.id.starts_with('c')) apply_core_add(ch.id, ch.params.get(), *side);
          if (ch.id.starts_with('p') && side->push)
            if (const auto* k = ch.params->if_contains("key"); k && k->is_string())
              side->push->map_push_subscription(ch.id, k->as_string());
        }
        st.wanted[ch.id] = subscribe_message(ch.id, ch.channel, *ch.params, std::nullopt);
        st.subscriptions[ch.id] = LiveSubscription{std::move(ch.channel), std::move(ch.params)};
      }
      return false;
    case LiveControl::Kind::replay:
      if (c.replay.kind == ReplayCommand::Kind::start) {
        st.replay_start = std::move(c.replay);
      } else if (st.replay_running || st.replay_start) {
        st.replay_queue.push_back(std::move(c.replay));
      }
      return false;
  }
  return false;
}

}  // namespace kova::live
