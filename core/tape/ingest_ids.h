#pragma once
// The binary stream's way into the tape: a frame decoded to compact prints
// (dictionary entries and numbers) is ingested with the contract texts and
// identities made only when a reader of the batch needs them.

#include <string_view>

#include "core/feed/tape_frame.h"
#include "core/tape/store.h"

namespace kova::tape {

// Makes `frame.prints` from `frame.compact` against `dict` (the dictionary
// the frame was decoded with) and ingests them as `start_tape_day` does.
// The prints carry full texts when `texts` asks for them or the tape is
// journalled (the journal keeps the contract text and identity); otherwise
// ingest's own fields only. Either way the store ends the same.
IngestResult start_tape_day_compact(TapeContext& ctx, std::string_view key, feed::DecodedTapeFrame& frame,
                                    const feed::TapeDictionary& dict, feed::PrintTexts texts);

}  // namespace kova::tape
