#pragma once
// A binary tape frame: a bin1 header followed by bin2 blocks, each block
// optionally raw-deflated and optionally carrying dictionary entries.

#include <cstdint>
#include <span>
#include <vector>

#include "core/feed/bin2_rows.h"

namespace kova::feed {

// What a decoded frame gives the tape.
struct DecodedTapeFrame {
  std::vector<tape::FeedPrint> prints;
  tape::BatchInfo info;
  uint64_t refused = 0;  // rows the print conversion refused
  std::vector<tape::FeedPrint> spare;  // slots of earlier frames, reused
  // Of `decode_tape_frame_compact`: the frame's prints in order, and the
  // FeedPrints the compact prints of rows off the plain path name.
  std::vector<tape::CompactPrint> compact;
  std::vector<tape::FeedPrint> own;
};

// Decodes a whole frame against the stream's dictionaries. A frame with
// `new_generation` empties both lists and adopts its generation; any other
// frame must name the held generation ("another dictionary generation").
// Dictionary entries placed by blocks before an error stay placed; the prints
// of a failed frame are dropped. Errors: the header's, "short", "empty block",
// "deflate", "ticker entries out of order", "contract entries out of order",
// "ticker id", "unknown ticker", "contract entry" and the row errors.
FeedResult<DecodedTapeFrame> decode_tape_frame(std::span<const uint8_t> frame, TapeDictionary& dict);
// The same into a caller's batch, which is cleared first and keeps its
// capacity, so a thread decoding frame after frame reuses one buffer.
FeedResult<void> decode_tape_frame_into(std::span<const uint8_t> frame, TapeDictionary& dict,
                                        DecodedTapeFrame& out);

// The same with the prints left compact in `out.compact` (and `out.own`);
// `out.prints` is left as it was. The compact prints name entries of `dict`
// as it stands after the frame (prints decoded before a block that replaced
// entries carry their own FeedPrint), so they read right until the next frame.
FeedResult<void> decode_tape_frame_compact(std::span<const uint8_t> frame, TapeDictionary& dict,
                                           DecodedTapeFrame& out);
// Makes `out.prints` the FeedPrints of `out.compact`, reusing the slots of
// the frames before.
void expand_tape_frame(DecodedTapeFrame& out, const TapeDictionary& dict, PrintTexts texts);

// Reads one block's ticker and contract entries into the dictionary.
FeedResult<void> read_dictionary_entries(ByteCursor& c, TapeDictionary& dict);

}  // namespace kova::feed
