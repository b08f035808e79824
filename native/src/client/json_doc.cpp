#include "native/src/client/json_doc.h"

#include <atomic>

#include "platform/clock.h"

namespace kova::client {
namespace json_doc_detail {
std::atomic<Clock*>& clock_slot() {
  static std::atomic<Clock*> c{nullptr};
  return c;
}
}  // namespace json_doc_detail

void set_client_clock(Clock* clock) { json_doc_detail::clock_slot().store(clock); }

Clock& client_clock() {
  Clock* c = json_doc_detail::clock_slot().load();
  return c ? *c : system_clock();
}

}  // namespace kova::client
