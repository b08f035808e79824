#pragma once
// bin2 blocks of the tape channel: the binary stream's ticker and contract
// dictionaries, a block's row header, its sixteen column sections and the
// conversion of every row into the print the tape ingests.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/hash.h"
#include "core/feed/byte_cursor.h"
#include "core/tape/compact_print.h"
#include "core/tape/store.h"

namespace boost::json {
class object;
}

namespace kova::feed {

// One contract of the binary stream's dictionary.
struct ContractEntry {
  std::string contract;
  std::string expiry;
  std::string right;  // "C", "P", or any other text as sent
  double strike = 0;
  uint32_t ticker_index = 0;
};

// What every print of a contract shares, worked out once per entry: the
// checked ticker and contract texts, the right, strike and expiry day.
// What a row reads first comes first: one or two cache lines serve a print.
struct ContractFacts {
  SipHasher13 identity;  // of a usable entry: the contract and ticker parts of the print identity
  bool usable = false;   // ticker 1-12 bytes and a C or P right
  uint8_t right = 0;
  uint32_t ticker_index = 0;
  double strike = 0;
  std::optional<int64_t> expiry_day;
  std::string ticker;   // upper-cased
  std::string contract; // white space removed, upper-cased
};

// Per-block state of the row decoder, kept between blocks so that a block
// costs no allocation: a slot counts for the block whose stamp it carries.
struct Bin2RowScratch {
  struct Mark {
    uint32_t block = 0;
    int64_t time = 0;
    int64_t sequence = 0;
  };
  struct Spot {
    uint32_t block = 0;
    bool held = false;
  };
  uint32_t block = 0;
  std::vector<Mark> marks;  // by contract index
  std::vector<Spot> spots;  // by ticker index
};

// What every row of a contract reads, packed into four bytes so that the
// briefs of a large dictionary stay in the nearer caches: the ticker index
// (below 2^30), whether the entry is usable and whether it has an expiry.
// kNoBrief: the entry's rows take the row conversion.
inline constexpr uint32_t kNoBrief = UINT32_MAX;
inline constexpr uint32_t kBriefUsable = 1;
inline constexpr uint32_t kBriefExpiry = 2;

// The binary stream's dictionaries, kept by the tape thread between frames.
// `facts` and `briefs` run parallel to `contracts` (shorter while not yet
// worked out).
struct TapeDictionary {
  std::optional<uint64_t> generation;
  std::vector<std::string> tickers;
  std::vector<ContractEntry> contracts;
  std::vector<ContractFacts> facts;
  std::vector<uint32_t> briefs;
  mutable Bin2RowScratch scratch;
};

// Works out the facts of every contract entry that has none yet.
void refresh_contract_facts(TapeDictionary& dict);
// Drops the facts of the entries from `from` on (they are being replaced).
void forget_contract_facts(TapeDictionary& dict, size_t from);

struct BlockRowHeader {
  uint64_t base_n = 0;
  uint64_t row_count = 0;
  uint64_t base_time = 0;  // µs since 1970 UTC
  uint64_t base_counter = 0;
};

inline constexpr uint64_t kMaxTableEntries = 400'000;

FeedResult<BlockRowHeader> read_block_row_header(ByteCursor& c);

// A bin2 number: a varint v from `num`; v == 7 takes a little-endian double
// from `raw`; otherwise (v >> 3) / 10^(v & 7). Error "scale" for a low three
// bits of 7 on any other v.
FeedResult<double> read_scaled_number(ByteCursor& num, ByteCursor& raw);

// The prints of one frame written over the slots of the frame before, so
// that their text buffers are reused: `prints[0, used)` are this frame's,
// the rest and `spare` are slots to fill. `finish` leaves `prints` holding
// exactly this frame's prints and keeps the other slots in `spare`.
struct PrintSlots {
  std::vector<tape::FeedPrint>& prints;
  std::vector<tape::FeedPrint>& spare;
  size_t used = 0;

  // A slot to overwrite whole.
  tape::FeedPrint& next() {
    if (used == prints.size()) {
      if (spare.empty()) {
        prints.emplace_back();
      } else {
        prints.push_back(std::move(spare.back()));
        spare.pop_back();
      }
    }
    return prints[used++];
  }
  void reserve(size_t more) { prints.reserve(used + more); }
  void finish() {
    if (used == prints.size()) return;
    const size_t keep = std::min(prints.size() - used, kMaxSpare - std::min(kMaxSpare, spare.size()));
    const auto from = prints.begin() + static_cast<std::ptrdiff_t>(used);
    spare.insert(spare.end(), std::make_move_iterator(from),
                 std::make_move_iterator(from + static_cast<std::ptrdiff_t>(keep)));
    prints.resize(used);
  }
  static constexpr size_t kMaxSpare = 65'536;  // slots kept beyond a frame's prints
};

// Where the rows of a frame go: a compact print per accepted row; a row
// that takes the row conversion (a raw row, extras, texts beyond plain
// ASCII) becomes a FeedPrint in `own`, which its compact print names.
struct CompactRows {
  std::vector<tape::CompactPrint>& prints;
  std::vector<tape::FeedPrint>& own;
};

// Reads the sixteen column sections and every row of a block (the cursor sits
// behind the row header and any dictionary entries). Adds one print per
// accepted row to `out` and counts refused rows in `skipped`. On an error the
// prints added so far stay in `out`; the caller drops the frame. The compact
// prints name `dict`'s entries: they read right only until the dictionary
// replaces an entry.
FeedResult<void> decode_bin2_rows(ByteCursor& block, const BlockRowHeader& header,
                                  uint8_t block_flags, const TapeDictionary& dict,
                                  CompactRows out, uint64_t& skipped);

// What a FeedPrint made from a compact print carries.
enum class PrintTexts : uint8_t {
  full,        // every field, as the row conversion gives it
  for_ingest,  // without the contract text and the identity (0), which ingest never reads
};

// Appends the FeedPrint of every compact print to `out`, in order. Each
// names an entry of `dict` that has facts, or one of `own`.
void expand_compact_prints(std::span<const tape::CompactPrint> prints, const TapeDictionary& dict,
                           std::span<const tape::FeedPrint> own, PrintTexts texts, PrintSlots& out);

// A print's time as "YYYY-MM-DDThh:mm:ss.ffffffZ" (days and seconds rounded
// down for times before 1970).
std::string iso_utc_micros_text(int64_t time_us);

// The rule of the entry tables: an update (start, count) is refused with
// `refusal` when start is beyond the entries held or start + count exceeds
// `max_entries`; entry k replaces index start + k or is appended. The reader
// is called `count` times; its first error ends the update (entries placed
// before it stay when `all_or_nothing` is false).
template <class T, class Reader>
FeedResult<void> apply_entry_table_update(std::vector<T>& table, ByteCursor& c, Reader read_entry,
                                          const char* refusal, uint64_t max_entries,
                                          bool all_or_nothing) {
  auto start = read_varint(c);
  if (!start) return tl::unexpected(start.error());
  auto count = read_varint(c);
  if (!count) return tl::unexpected(count.error());
  if (*start > table.size()) return feed_fail(refusal);
  if (max_entries && (*count > max_entries || *start + *count > max_entries))
    return feed_fail(refusal);
  // Room for the entries the update can hold (each takes at least a byte of
  // the input, so the wire count alone never sizes it), growing by doubling.
  {
    const uint64_t fits = std::min<uint64_t>(*count, c.left());
    const uint64_t end = *start + fits;
    if (end > table.capacity())
      table.reserve(static_cast<size_t>(std::max<uint64_t>(end, 2 * uint64_t{table.capacity()})));
  }
  if (all_or_nothing) {
    std::vector<T> staged;
    staged.reserve(static_cast<size_t>(std::min<uint64_t>(*count, 4096)));
    for (uint64_t k = 0; k < *count; ++k) {
      auto e = read_entry(c);
      if (!e) return tl::unexpected(e.error());
      staged.push_back(std::move(*e));
    }
    for (uint64_t k = 0; k < *count; ++k) {
      const uint64_t at = *start + k;
      if (at < table.size())
        table[at] = std::move(staged[k]);
      else
        table.push_back(std::move(staged[k]));
    }
    return {};
  }
  for (uint64_t k = 0; k < *count; ++k) {
    auto e = read_entry(c);
    if (!e) return tl::unexpected(e.error());
    const uint64_t at = *start + k;
    if (at < table.size())
      table[at] = std::move(*e);
    else
      table.push_back(std::move(*e));
  }
  return {};
}

}  // namespace kova::feed
