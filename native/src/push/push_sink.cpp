#include "native/src/push/push_sink.h"

#include <boost/json.hpp>

#include "native/src/push/push_store.h"

namespace kova {

namespace push_sink_detail {

PushHeader header_of(const live::PushUpdate& u) { return PushHeader{u.id, u.key, u.v, u.t}; }

SharedJson doc_value(const std::shared_ptr<const boost::json::object>& doc) {
  if (!doc) return std::make_shared<const boost::json::value>();
  return std::make_shared<const boost::json::value>(*doc);
}

}  // namespace push_sink_detail

PushStoreSink::PushStoreSink(std::function<int64_t()> now_mono_ms) : now_mono_ms_(std::move(now_mono_ms)) {}

bool PushStoreSink::store_pushed_document(const live::PushUpdate& u, size_t frame_bytes) {
  namespace d = push_sink_detail;
  const int64_t now = now_mono_ms_ ? now_mono_ms_() : 0;
  switch (u.kind) {
    case live::PushUpdate::Kind::document:
      return push_store_apply_document(d::header_of(u), d::doc_value(u.document), frame_bytes, now) ==
             PushChange::changed;
    case live::PushUpdate::Kind::same:
      return push_store_apply_same(d::header_of(u), u.checked, frame_bytes, now) == PushChange::changed;
    case live::PushUpdate::Kind::error:
      return push_store_apply_error(d::header_of(u), u.error, u.status, frame_bytes) == PushChange::changed;
  }
  return false;
}

bool PushStoreSink::on_push_subscription_error(std::string_view id, std::string_view code) {
  const int64_t now = now_mono_ms_ ? now_mono_ms_() : 0;
  return with_push_store([&](PushStore& s) {
    auto sub = s.subscriptions.find(std::string(id));
    if (sub == s.subscriptions.end()) return false;
    const std::string key = sub->second;
    if (code == "busy" || code == "too_many") {
      s.busy_keys[key] = now;
    } else {
      s.refused_keys.insert(key);
      if (parse_chainbook_path(key)) s.chain_refused = true;
    }
    s.docs.erase(key);
    s.chain_books.erase(key);
    return true;
  });
}

bool PushStoreSink::store_chain_book(const live::ChainBookFrame&) { return false; }

bool PushStoreSink::store_push_frame(const live::PushFrame& f, size_t frame_bytes) {
  live::PushUpdate u;
  u.id = f.id;
  u.key = f.key;
  u.v = f.v;
  u.t = f.t;
  u.kind = live::PushUpdate::Kind::document;
  u.document = f.document;
  return store_pushed_document(u, frame_bytes);
}

void PushStoreSink::connection_greeted() { push_store_hello(); }

void PushStoreSink::connection_ended() { push_store_connection_ended(); }

}  // namespace kova
