// Feeds arbitrary text messages to one connection session (after a hello)
// and to the pushed-document update reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/live/live_session.h"
#include "core/live/push_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kova::live::LiveSession session({}, 0);
  auto params = std::make_shared<const boost::json::object>();
  session.set_wanted({{"c1", {"tape", params}}, {"p1", {"push", params}}, {"s1", {"flow", params}}});
  session.on_text(R"({"ch":"hello","epoch":"r"})", 0);
  (void)session.outgoing(0);
  session.on_text(text, 1);
  (void)session.take_floor_unsubscribes();
  (void)session.after_read(600);
  if (auto v = kova::json::parse_strict(text); v && v->is_object())
    (void)kova::live::parse_push_update(v->as_object());
  return 0;
}
