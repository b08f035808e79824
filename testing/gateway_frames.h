#pragma once
// Encoders of the gateway's tape frames from synthetic prints: JSON tape
// messages, and bin1 frames of bin2 blocks with explicit or compact contract
// dictionaries, deflated or not. An encoder keeps a stream's dictionary from
// frame to frame as the gateway does.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "testing/synthetic_day.h"

namespace kova::testing {

enum class TapeWireFormat : uint8_t { json, bin_explicit, bin_compact };

struct TapeFrameFacts {
  bool snapshot = false;
  std::optional<bool> resumed;
  uint64_t head_n = 0;
  uint64_t skipped = 0;
  std::string sub_id;
};

class TapeFrameEncoder {
 public:
  TapeFrameEncoder(const SyntheticDay& day, TapeWireFormat format, bool deflate);

  // One frame carrying `prints` (repeated prints go as raw JSON rows in bin2).
  // The first binary frame, and every frame after `restart()`, starts a new
  // dictionary generation.
  std::string encode(std::span<const SyntheticPrint> prints, const TapeFrameFacts& facts);
  void restart() { fresh_ = true; }
  TapeWireFormat format() const { return format_; }

 private:
  const SyntheticDay& day_;
  TapeWireFormat format_;
  bool deflate_;
  bool fresh_ = true;
  uint64_t generation_ = 0;
  std::map<uint32_t, uint32_t> tickers_;  // synthetic ticker -> dictionary index
  std::map<std::tuple<uint32_t, uint32_t, uint64_t, bool>, uint32_t> contracts_;
};

}  // namespace kova::testing
