#include "core/live/push_update.h"

#include <algorithm>

#include <boost/json.hpp>


namespace kova::live {

std::optional<PushUpdate> parse_push_update(const boost::json::object& m) {
  const auto* ch = m.if_contains("ch");
  if (!ch || !ch->is_string() || ch->as_string() != "push") return std::nullopt;
  const auto* id = m.if_contains("id");
  if (!id || !id->is_string()) return std::nullopt;
  PushUpdate u;
  u.id = std::string(id->as_string());
  if (const auto* k = m.if_contains("key"); k && k->is_string()) u.key = std::string(k->as_string());
  if (const auto* v = m.if_contains("v")) {
    if (const auto* x = v->if_uint64()) u.v = *x;
    else if (const auto* y = v->if_int64(); y && *y >= 0) u.v = static_cast<uint64_t>(*y);
  }
  if (const auto* t = m.if_contains("t")) {
    if (const auto* y = t->if_int64()) u.t = *y;
  }
  if (const auto* c = m.if_contains("checked"); c && c->is_array()) {
    for (const auto& e : c->as_array()) {
      if (const auto* i = e.if_int64()) {
        u.checked.push_back(*i);
      } else {
        u.checked.clear();  // any element that is not an integer: none
        break;
      }
    }
  }
  if (const auto* e = m.if_contains("error"); e && e->is_string()) {
    u.kind = PushUpdate::Kind::error;
    u.error = std::string(e->as_string());
    if (const auto* s = m.if_contains("status")) {
      if (const auto* x = s->if_int64(); x && *x >= 0) u.status = static_cast<uint16_t>(std::min<int64_t>(*x, 999));
      else if (s->is_uint64()) u.status = 999;
    }
    return u;
  }
  if (const auto* s = m.if_contains("same"); s && s->is_bool() && s->as_bool()) {
    u.kind = PushUpdate::Kind::same;
    return u;
  }
  if (const auto* r = m.if_contains("rows"); r && r->is_array() && r->as_array().size() == 1 &&
                                             r->as_array()[0].is_object()) {
    u.kind = PushUpdate::Kind::document;
    u.document = std::make_shared<const boost::json::object>(r->as_array()[0].as_object());
    return u;
  }
  return std::nullopt;
}

bool apply_push_message(const boost::json::object& message, size_t frame_bytes, PushSink& sink) {
  const auto u = parse_push_update(message);
  return u && sink.store_pushed_document(*u, frame_bytes);
}

}  // namespace kova::live
