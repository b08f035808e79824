#pragma once
// The pulse report: the day's large option prints (premium of $100,000 or
// more) followed in five-minute rounds, grouped per contract and labelled.
//
// Four stages run in order on every call: the intake brings each ticker's
// large prints, leg-category sizes and parity price up to date, reading only
// what changed since the last call; the gates keep the prints whose strike
// lies in the band around the underlying's price; the rounds fold them into
// groups, one closed round per finished five-minute window and one open
// round at the newest tape time (on a copy); the rows label every group a
// round ever picked.
//
// Everything lives in a `PulseCache` that the caller guards with one lock for
// the whole call (`PulseEngine` pairs them); the cache is emptied when the
// tape's day changes.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/tape/store.h"
#include "core/tape/tape_coverage.h"

namespace kova::pulse {

inline constexpr int64_t kLargePrintCents = 10'000'000;
inline constexpr uint64_t kFirstRoundEndUs = 34'500'000'000;  // 09:35
inline constexpr uint64_t kOpenFloorUs = 34'200'000'000;      // 09:30
inline constexpr uint64_t kRoundUs = 300'000'000;
inline constexpr size_t kNoPriceListed = 20;

enum class LegCategory : uint8_t { MultiLeg = 0, SingleLeg = 1, Other = 2 };
LegCategory leg_category(uint32_t code9);

struct PulseLargePrint {
  uint64_t time = 0;      // µs since the tape epoch
  uint64_t premium = 0;   // cents
  uint64_t time_code = 0; // row word >> 19
  uint32_t contract = 0;
  uint32_t size = 0;
  uint32_t trade_sequence = 0;
  uint8_t side = 2;       // 0 bought, 1 sold, 2 mid
};

// Contracts by leg category (a day's sum past 2^32 − 1 stays there): small,
// since every ticker holds one per contract it ever printed.
using CategorySizes = std::array<uint32_t, 3>;
using CategoryTotals = std::array<uint64_t, 3>;
inline void pulse_add_size(uint32_t& to, uint32_t size) {
  to = to > UINT32_MAX - size ? UINT32_MAX : to + size;
}

// Per large print, what the gates already know of it: whether its contract
// has expired, the gate (Pass or OutsideBand; a missing price is asked
// again), and per state whether a closed round holds it.
inline constexpr uint8_t kMarkGateKnown = 1;
inline constexpr uint8_t kMarkOutside = 2;
inline constexpr uint8_t kMarkClosedAll = 4;
inline constexpr uint8_t kMarkClosedEquities = 8;
inline constexpr uint8_t kMarkExpired = 16;
inline constexpr uint8_t kMarkLive = 32;  // its expiry was looked up: not past

struct PulseTickerEntry {
  // The tape ticker's name: a restored or new tape ticker carries another.
  std::shared_ptr<const std::string> name;
  bool has_implied_price = false;
  double implied_price = 0;
  // The revision the parity price was worked out for (worked out when a gate
  // first needs it).
  std::optional<uint64_t> implied_for;
  std::vector<tape::SharedChunk> sealed_chunks;
  // Per contract, the rows read from sealed chunks, and from the tail (put
  // back to nothing when the tail must be read anew): `sizes_of` adds them.
  std::vector<CategorySizes> contract_sizes;
  std::vector<CategorySizes> tail_sizes;
  std::vector<PulseLargePrint> sealed_large_prints;
  std::vector<PulseLargePrint> growing_large_prints;
  std::vector<uint8_t> sealed_marks;   // beside sealed_large_prints
  std::vector<uint8_t> growing_marks;  // beside growing_large_prints
  // Tail rows read into the growing lists, and the tail's reshape count then.
  size_t tail_rows = 0;
  uint64_t tail_reshapes = 0;
  tape::SharedContractKeys contract_table;
  uint64_t change_counter = 0;
  bool read_once = false;
  uint32_t registry = UINT32_MAX;  // its index in the cache's registry, once given
  // Per state (all tickers, equities only): the gates' counts when every
  // large print was settled (expired, outside the band, or held by a closed
  // round), at that change counter and list length; a settled entry that has
  // not changed is counted without visiting its prints.
  struct GateMemo {
    bool settled = false;
    uint64_t change_counter = 0;
    uint64_t count = 0;
    uint64_t passed = 0;
    uint64_t outside = 0;
  };
  GateMemo gate_memo[2];

  // Every row read of a contract, by leg category.
  CategoryTotals sizes_of(uint32_t contract) const {
    CategoryTotals out{};
    for (const auto* table : {&contract_sizes, &tail_sizes})
      if (contract < table->size())
        for (size_t i = 0; i < out.size(); ++i) out[i] += (*table)[contract][i];
    return out;
  }
};

// A tape ticker holding prints and its cache entry.
struct PulseTickerRead {
  tape::SharedTicker tape;
  PulseTickerEntry* entry = nullptr;
};

enum class PulseGate : uint8_t { Pass = 0, OutsideBand = 1, NoPrice = 2 };
enum class PriceSource : uint8_t { Quote = 0, Implied = 1, None = 2 };

// A print's identity for the day: registry index, time code, sequence, contract.
struct PrintId {
  uint32_t ticker = 0;
  uint64_t time_code = 0;
  uint32_t trade_sequence = 0;
  uint32_t contract = 0;
  bool operator==(const PrintId&) const = default;
};
struct PrintIdHash {
  size_t operator()(const PrintId& p) const;
};

// Print identities and a small value each, in one open-addressed table
// (nothing allocated per entry). A slot holds the identity's fields packed
// (24 bytes for a one-byte value), and the table fills to three quarters:
// a day's first call makes it at once for every large print.
template <class V>
class PrintIdTable {
 public:
  const V* find(const PrintId& id) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = home(id);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.holds(id)) return &s.value;
    }
  }
  bool contains(const PrintId& id) const { return find(id) != nullptr; }
  void put(const PrintId& id, V value) {
    if (too_full(count_ + 1, slots_.size())) grow();
    for (size_t i = home(id);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = Slot::of(id, value);
        ++count_;
        return;
      }
      if (s.holds(id)) {
        s.value = value;
        return;
      }
    }
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    slots_.clear();
    count_ = 0;
  }
  // Room for `n` entries without growing.
  void reserve(size_t n) {
    if (!too_full(n, slots_.size())) return;
    size_t slots = std::max<size_t>(slots_.size(), 1024);
    while (too_full(n, slots)) slots *= 2;
    rehash(slots);
  }

 private:
  struct Slot {
    uint64_t time_code = 0;
    uint32_t ticker = 0;
    uint32_t trade_sequence = 0;
    uint32_t contract = 0;
    V value{};
    bool used = false;
    static Slot of(const PrintId& id, V value) {
      return {id.time_code, id.ticker, id.trade_sequence, id.contract, value, true};
    }
    PrintId id() const { return {ticker, time_code, trade_sequence, contract}; }
    bool holds(const PrintId& id) const {
      return time_code == id.time_code && ticker == id.ticker &&
             trade_sequence == id.trade_sequence && contract == id.contract;
    }
  };
  static_assert(sizeof(V) > 1 || sizeof(Slot) == 24);
  static bool too_full(size_t n, size_t slots) { return n * 4 > slots * 3; }
  size_t home(const PrintId& id) const {
    return static_cast<size_t>((PrintIdHash{}(id) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void grow() { rehash(slots_.empty() ? 1024 : slots_.size() * 2); }
  void rehash(size_t n) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(n, Slot{});
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(n));
    count_ = 0;
    for (const Slot& s : old)
      if (s.used) put(s.id(), s.value);
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
  unsigned shift_ = 64;
};

struct PulseGroup {
  uint64_t premium = 0;  // cents
  uint64_t size = 0;
  PulseLargePrint largest;
  uint32_t prints = 0;
};

enum class PulsePickCategory : uint8_t {
  Repeated = 0,
  TopScored = 1,
  SoldAtBid = 2,
  BeyondLargeNames = 3,
  BlockPrint = 4
};

struct PulseGroupStats {
  uint64_t group = 0;
  double premium_usd = 0;
  double repeat_score = 0;
  double strike_score = 45;
  double flow_score = 0;
  double relative_volume = 0;
  uint64_t expiry = 0;
  uint32_t ticker_hash = 0;
  uint32_t strike_key = 0;
  uint8_t put = 0;
  uint8_t sold = 0;
  uint8_t large_name = 0;
  uint8_t block = 0;
};

// What every pick folds in lies last, beside an optional's flag: a round
// that picks a group whose figures stand reaches one cache line of it.
struct PulseGroupResult {
  PulseGroup group;
  PulseGroupStats stats;
  uint64_t first_round = 0;
  uint64_t last_round = 0;
  double best_value = 0;
  double last_value = 0;
  uint32_t pick_count = 0;
  uint8_t categories = 0;
  uint8_t first_category = 0;
  uint8_t escalated = 0;
  uint8_t fallback = 0;
  uint8_t open = 0;
};

struct GroupKey {
  uint32_t ticker = 0;
  uint32_t contract = 0;
  bool operator==(const GroupKey&) const = default;
};
struct GroupKeyHash {
  size_t operator()(const GroupKey& k) const;
};

// Group numbers by key, in one open-addressed table (nothing allocated per
// group).
class GroupIndex {
 public:
  std::optional<uint64_t> find(const GroupKey& key) const {
    if (slots_.empty()) return std::nullopt;
    for (size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.group == kEmpty) return std::nullopt;
      if (s.key == key) return s.group;
    }
  }
  // The key's group, made `group` when the key is new (then also true).
  std::pair<uint64_t, bool> try_emplace(const GroupKey& key, uint64_t group) {
    if ((count_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 1024 : slots_.size() * 2);
    for (size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.group == kEmpty) {
        s = {key, static_cast<uint32_t>(group)};
        ++count_;
        return {group, true};
      }
      if (s.key == key) return {s.group, false};
    }
  }
  // Room for `n` groups without growing.
  void reserve(size_t n) {
    if (n * 2 <= slots_.size()) return;
    size_t slots = std::max<size_t>(slots_.size(), 1024);
    while (n * 2 > slots) slots *= 2;
    rehash(slots);
  }
  size_t size() const { return count_; }
  void clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    GroupKey key;
    uint32_t group = kEmpty;
  };
  size_t home(const GroupKey& key) const {
    return static_cast<size_t>((GroupKeyHash{}(key) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void rehash(size_t n) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(n, Slot{});
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(n));
    count_ = 0;
    for (const Slot& s : old)
      if (s.group != kEmpty) try_emplace(s.key, s.group);
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
  unsigned shift_ = 64;
};

// Per group, what the picks ask of its statistics.
inline constexpr uint8_t kPickRepeat = 1;     // repeat score 25 or more
inline constexpr uint8_t kPickSold = 2;
inline constexpr uint8_t kPickFlow = 4;       // flow score above 0
inline constexpr uint8_t kPickVolume = 8;     // relative volume 7 or more
inline constexpr uint8_t kPickLargeName = 16;
inline constexpr uint8_t kPickBlock = 32;
uint8_t pulse_pick_bits(const PulseGroupStats& s);

struct PulseState {
  std::vector<GroupKey> keys;
  std::vector<PulseGroup> groups;
  std::vector<PulseGroupStats> stats;
  std::vector<uint8_t> pick_bits;  // beside stats
  std::vector<uint8_t> changed;
  // Whether the group changed since its result last took its values.
  std::vector<uint8_t> stale;
  std::vector<std::optional<PulseGroupResult>> results;
  // Whether the group's result was made or changed since the rows last took
  // it (beside `results`; the rows pass clears it).
  std::vector<uint8_t> result_moved;
  std::vector<uint8_t> picked;
  GroupIndex group_index;
  PrintIdTable<uint8_t> closed_prints;
  uint64_t next_round_end = kFirstRoundEndUs;
  uint32_t closed_rounds = 0;
};

// The open round, laid over the state it ran on and leaving it as it was:
// the groups its prints changed or made, and what it picked. A call copies
// only what the open round changed.
struct PulseOpenRound {
  uint64_t round_time = 0;
  size_t base_groups = 0;          // the state's groups when it ran
  std::vector<GroupKey> new_keys;  // the groups it made, numbered from base_groups
  GroupIndex new_index;
  std::vector<uint32_t> overlay_of;  // by group: its place in `groups`/`stats`, or none
  std::vector<uint64_t> overlaid;    // by place: the group
  std::vector<PulseGroup> groups;
  std::vector<PulseGroupStats> stats;
  std::vector<uint8_t> picks;  // by group: 0 none, else 1 + category, fallback at bit 3

  size_t group_count() const { return base_groups + new_keys.size(); }
  GroupKey key(const PulseState& state, uint64_t g) const;
  const PulseGroup& group(const PulseState& state, uint64_t g) const;
  // The group's result as the open round leaves it (the state's, with its pick).
  std::optional<PulseGroupResult> result(const PulseState& state, uint64_t g) const;
  // The same without a copy of a result the open round did not pick: the
  // state's own, else the pick folded into `scratch`; null without one.
  const PulseGroupResult* result_at(const PulseState& state, uint64_t g,
                                    std::optional<PulseGroupResult>& scratch) const;
  // The group found by key: the state's, else one the open round made.
  std::optional<uint64_t> find(const PulseState& state, const GroupKey& key) const;
};

struct PulseGatedPrint {
  uint64_t time = 0;
  uint64_t time_code = 0;
  uint32_t trade_sequence = 0;
  uint32_t ticker = 0;
  uint32_t contract = 0;
  PulseLargePrint print;
  // Where a closed round marks the print as held (none in hand-made lists).
  uint8_t* mark = nullptr;
  uint8_t mark_bit = 0;
};

struct TickerPrice {
  double price = 0;
  PriceSource source = PriceSource::None;
};

// Per registry index: the price of this call, the contract table and the
// name's FNV-1a hash; and the tape day.
struct PulseContext {
  std::vector<TickerPrice> prices;
  std::vector<std::string> names;
  std::vector<uint32_t> hashes;
  // Whether each name is a large name, where known (hand-made contexts may
  // leave it out: it is then worked out from the name).
  std::vector<uint8_t> large_names;
  std::vector<tape::SharedContractKeys> tables;
  int64_t tape_day = 0;

  uint64_t key_of(uint32_t ticker, uint32_t contract) const;
};

struct PulseRowSlot;

// A row's place in the report: first round, first category, last value
// (larger first), then the ties.
struct PulseRowOrderKey {
  uint64_t first_round = 0;
  double last_value = 0;
  uint64_t expiry = 0;
  uint32_t ticker_hash = 0;
  uint32_t strike_key = 0;
  uint8_t first_category = 0;
  uint8_t put = 0;
  bool used = false;
  bool operator==(const PulseRowOrderKey&) const = default;
};
bool pulse_row_before(const PulseRowOrderKey& a, const PulseRowOrderKey& b);

// The rows of one state's groups as the last call made them. A group's texts
// are made once, its labels again only when its ticker was read anew or the
// open interest it shows may have moved; the order is mended, not sorted anew.
//
// A row's day figures are read again only when the intakes since its last
// report read rows of its contract, or read its ticker again from the start.
struct PulseRowCache {
  std::vector<PulseRowSlot> slots;  // by group
  // The slots' open-interest symbols one after another, in the order the
  // slots were made (read in that order on every call).
  std::string compact_text;
  std::vector<uint32_t> order;
  std::vector<PulseRowOrderKey> order_keys;  // by group, as `order` was sorted
  std::vector<PulseRowOrderKey> spare_keys;  // the call before's, its storage reused
  std::vector<std::pair<const PulseTickerEntry*, uint32_t>> read_since;  // (entry, contract)
  std::vector<const PulseTickerEntry*> restarted_since;
  bool all_since = true;  // too much was read to list: read every row anew
  // The tape epoch the rows' times were last worked out for.
  std::optional<int64_t> rows_epoch;

  void note_read(const PulseTickerEntry* e, uint32_t contract);
  void note_restart(const PulseTickerEntry* e);
  void clear_since();
};

struct PulseCache {
  bool valid = false;
  int64_t day = 0;
  std::unordered_map<std::string, PulseTickerEntry> tickers;
  std::vector<std::string> registry;
  std::unordered_map<std::string, uint32_t> registry_index;
  std::vector<uint32_t> registry_hashes;             // FNV-1a of each name
  std::vector<PulseTickerEntry*> registry_entries;   // each name's entry
  // The last intake's tape tickers and entries in the tape's order: the same
  // ticker at the same place finds its entry without a lookup.
  std::vector<std::pair<const tape::TickerTape*, PulseTickerEntry*>> last_read;
  PrintIdTable<PulseGate> gates;
  std::optional<PulseState> states[2];  // all tickers, equities only
  PulseOpenRound open_round;  // the last call's open round, its storage reused
  // The last call's context: the gates take it up and bring it up to date
  // (the registry only grows within a day), the report hands it back.
  PulseContext context;
  PulseRowCache row_caches[2];  // all tickers, equities only

  void reset(int64_t new_day);
};

// ---- intake ----

// Adds one chunk's rows to the size table and the large-print list.
void pulse_chunk_intake(const tape::TapeChunk& chunk, std::vector<CategorySizes>& sizes,
                        std::vector<PulseLargePrint>& large_prints);

// The parity price of a ticker from its per-contract day figures (caller
// holds the ticker's lock); `tape_day` in days since 1970.
std::optional<double> pulse_implied_price(const tape::TickerData& ticker, int64_t tape_day);

// Brings every ticker entry up to date; the tape's tickers holding prints,
// in the tape's order.
std::vector<PulseTickerRead> pulse_intake(PulseCache& cache, const tape::TapeStore& tape);

// The entry's parity price for the revision it was read at (worked out once).
void pulse_entry_implied_price(PulseTickerEntry& e, const tape::TickerTape& ticker,
                               int64_t tape_day);

// ---- prices and gates ----

// The quote of an underlying as the gates read it: the state byte (0 live),
// whether a price-source note can name where it comes from, the price.
struct PulseQuote {
  double price = 0;
  uint8_t state = 0;
  bool has_note = false;
};
using PulseQuoteFn = std::function<std::optional<PulseQuote>(std::string_view root)>;

bool pulse_root_class(std::string_view root);
// "SPXW" → "SPX", "NDXP" → "NDX", "RUTW" → "RUT", "VIXW" → "VIX".
std::string_view pulse_quote_root(std::string_view name);
bool pulse_exempt_root(std::string_view root);

struct GateOutcome {
  std::vector<PulseGatedPrint> prints;
  PulseContext context;
  std::vector<std::string> no_price_tickers;  // sorted, at most 20
  uint64_t tickers_without_price = 0;
  uint64_t considered = 0;
  uint64_t passed = 0;
  uint64_t outside_band = 0;
  uint64_t no_price = 0;
  uint64_t left_out_by_mode = 0;
};

GateOutcome pulse_gate(PulseCache& cache, const std::vector<PulseTickerRead>& tickers,
                       const PulseState& state, bool equities_only, const PulseQuoteFn& quote);

// ---- rounds and picks ----

void pulse_group_add(PulseState& state, uint32_t ticker, uint32_t contract,
                     const PulseLargePrint& print);

// Runs the closed rounds on `state`, then the open one at `newest` (µs since
// the tape epoch) into `open`, its storage reused. `after_closed` runs
// between the closed rounds and the open one (timing).
void pulse_rounds(PulseState& state, const std::vector<PulseGatedPrint>& prints, uint64_t newest,
                  const PulseContext& context, PulseOpenRound& open,
                  const std::function<void()>& after_closed = {});

void pulse_round_statistics(PulseState& state, const PulseContext& context, uint64_t round_time,
                            bool open);

bool pulse_large_name(std::string_view name);
// The ties every ranking ends with: ticker hash, expiry, strike, call before put.
bool pulse_tie_less(const PulseGroupStats& a, const PulseGroupStats& b);
double pulse_strike_score(double strike, std::optional<double> price, uint64_t expiry,
                          int64_t tape_day);

// ---- rows and the report ----

// The pick categories a row carries, in category order (kept inline: a row
// copies without allocating).
struct PulseTags {
  std::array<uint8_t, 5> items{};
  uint8_t count = 0;
  const uint8_t* begin() const { return items.data(); }
  const uint8_t* end() const { return items.data() + count; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  uint8_t operator[](size_t i) const { return items[i]; }
  bool operator==(const PulseTags&) const = default;
};

struct PulseRow {
  // First, the fields a call changes most often (beside the shared count).
  // The last round that picked the row, when a closed one did (0 while
  // `open` is set): a row with `open` set was last picked by its report's
  // open round, whose time moves with every call and is kept by the report
  // (`PulseReport::last_round_ms`), so a row that stands is not written
  // again for it.
  int64_t closed_round_ms = 0;
  double last_value = 0;
  uint32_t pick_count = 0;
  uint8_t open = 0;
  bool has_price = false;
  double price = 0;
  bool has_buy_share = false;
  double buy_share = 0;
  bool has_multi_share = false;
  double multi_share = 0;
  bool has_vol_oi = false;
  double vol_oi = 0;
  uint32_t has_open_interest = 0;
  uint32_t open_interest = 0;
  std::string side_label;
  std::string structure_label;
  std::string opening_label;
  double classified_share = 0;
  uint64_t day_volume = 0;
  uint8_t oi_from_table = 0;
  std::string ticker;
  // Made once per contract and shared by every copy of the row.
  std::shared_ptr<const std::string> contract_symbol;
  std::string expiry_text;
  PulseTags tags;
  std::string horizon;
  uint64_t expiry_day = 0;
  double strike = 0;
  int64_t days_to_expiry = 0;
  uint64_t size = 0;
  double repeat_score = 0, strike_score = 0, flow_score = 0, relative_volume = 0;
  int64_t largest_print_ms = 0;
  double largest_premium = 0;
  double best_value = 0;
  // The first round that picked the row, when a closed one did (0 when
  // only the open round has: `PulseReport::first_round_ms`).
  int64_t closed_first_round_ms = 0;
  uint32_t prints = 0;
  uint8_t put = 0;
  uint8_t big = 0;
  uint8_t fallback = 0, escalated = 0;
  uint8_t largest_side = 0;
  uint8_t price_source = 2;
  uint8_t first_category = 0;
};

// Rows are shared and never change once handed out: a row that stands from
// one report to the next is the same object in both.
using PulseRowRef = std::shared_ptr<const PulseRow>;

struct PulseReport {
  std::optional<int64_t> newest_ms;
  tape::TapeCoverage coverage;
  std::string day;
  std::vector<PulseRowRef> rows;
  std::vector<std::string> no_price_tickers;
  uint64_t window_secs = 300;
  uint64_t prints_considered = 0;
  uint64_t prints_passed = 0;
  uint64_t prints_outside_band = 0;
  uint64_t prints_no_price = 0;
  uint64_t tickers_without_price = 0;
  uint64_t prints_left_out_by_mode = 0;
  uint64_t total_us = 0;
  uint64_t reading_us = 0;
  uint64_t rounds_us = 0;
  uint32_t closed_rounds = 0;
  bool equities_only = false;
  // The open round's time (ms since 1970): the last round of every row
  // with `open` set.
  int64_t open_round_ms = 0;

  // The times of the first and the last round that picked a row of this
  // report.
  int64_t first_round_ms(const PulseRow& row) const {
    return row.open == 1 && row.pick_count == 1 ? open_round_ms : row.closed_first_round_ms;
  }
  int64_t last_round_ms(const PulseRow& row) const {
    return row.open == 1 ? open_round_ms : row.closed_round_ms;
  }
};

// The labels of a row from its day figures (cents and contracts; the
// open interest already chosen).
struct RowLabelInput {
  uint64_t bought_cents = 0, sold_cents = 0;
  uint64_t multi = 0, single = 0, other = 0;
  uint64_t day_volume = 0;
  uint32_t open_interest = 0;
  int64_t days_to_expiry = 0;
  bool operator==(const RowLabelInput&) const = default;
};
void label_pulse_row(const RowLabelInput& in, PulseRow& row);

// The row fields a call may change, as the slot's row holds them: a call
// compares against these and touches the row only where one moved.
struct PulseRowFigures {
  int64_t days_to_expiry = 0;
  double price = 0;
  // The one-byte fields together (no padding between them).
  bool has_price = false;
  uint8_t price_source = 2;
  uint8_t oi_from_table = 0;
  PulseTags tags;
  uint8_t big = 0;
  uint8_t fallback = 0, escalated = 0, open = 0;
  uint8_t largest_side = 0;
  uint8_t first_category = 0;
  double last_value = 0;
  uint64_t size = 0;
  double repeat_score = 0, strike_score = 0, flow_score = 0, relative_volume = 0;
  int64_t largest_print_ms = 0;
  double largest_premium = 0;
  double best_value = 0;
  int64_t closed_first_round_ms = 0, closed_round_ms = 0;
  uint32_t prints = 0;
  uint32_t pick_count = 0;
};

struct PulseRowSlot {
  GroupKey key;
  int64_t expiry = 0;  // of the contract, in days since 1970
  uint64_t oi_revision = 0;  // the open-interest table's revision looked up
  uint32_t tape_oi = 0;
  // The open-interest table's symbol, in the row cache's `compact_text`.
  uint32_t compact_at = 0;
  uint32_t compact_size = 0;
  bool built = false;
  // What the figures were last taken from: the open round's pick (0 none)
  // and whether that round had changed the group.
  uint8_t last_open_pick = 0;
  uint8_t last_overlaid = 0;
  RowLabelInput input;
  PulseRowFigures figures;
  // The row as the last report gave it; changed in place only while no
  // report holds it, else replaced by a changed copy.
  std::shared_ptr<PulseRow> row;
};

// Half away from zero to `decimals` places.
double round_half_away(double x, int decimals);

struct PulseSources {
  PulseQuoteFn quote;  // none: every ticker goes without a quote
  // The open-interest table by compact symbol; none: the tape's figure.
  std::function<std::optional<uint32_t>(std::string_view)> open_interest;
  // Where the timing lines go (tests); none: standard error when
  // KOVA_PULSE_TIMING is set.
  std::function<void(std::string_view)> timing_sink;
};

// The report; the caller holds the lock that guards `cache` for the whole call.
PulseReport tape_pulse_report(PulseCache& cache, const tape::TapeStore& tape, bool equities_only,
                              const PulseSources& sources);

// The process-wide pulse lock and cache.
struct PulseEngine {
  std::mutex lock;
  PulseCache cache;
};
PulseEngine& pulse_engine();

}  // namespace kova::pulse
