#pragma once
// The pushed-document store as the live connection writes into it: the
// core's `PushSink` over the process-wide store of push_store.h.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/live/push_update.h"

namespace kova {

class PushStoreSink final : public live::PushSink {
 public:
  // `now_mono_ms` paces the generation bumps of small documents and stamps
  // busy keys (monotonic ms).
  explicit PushStoreSink(std::function<int64_t()> now_mono_ms);

  bool store_pushed_document(const live::PushUpdate& update, size_t frame_bytes) override;
  bool on_push_subscription_error(std::string_view id, std::string_view code) override;
  // Chain books are merged by the chain-book rows; until then a book frame is
  // counted in the store's figures and changes nothing.
  bool store_chain_book(const live::ChainBookFrame& book) override;
  bool store_push_frame(const live::PushFrame& frame, size_t frame_bytes) override;
  void connection_greeted() override;
  void connection_ended() override;

 private:
  std::function<int64_t()> now_mono_ms_;
};

}  // namespace kova
