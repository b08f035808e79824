#include "core/tape/ingest_ids.h"

namespace kova::tape {

IngestResult start_tape_day_compact(TapeContext& ctx, std::string_view key, feed::DecodedTapeFrame& frame,
                                    const feed::TapeDictionary& dict, feed::PrintTexts texts) {
  if (ctx.vault) texts = feed::PrintTexts::full;
  feed::expand_tape_frame(frame, dict, texts);
  return start_tape_day(ctx, key, frame.prints, frame.info, frame.refused);
}

}  // namespace kova::tape
