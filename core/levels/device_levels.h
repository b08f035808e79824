#pragma once
// Device levels: gamma levels worked out on this computer from the
// futures-option chains and family books the gateway pushes. The input
// documents (expiries, chain paths, family books, as-of times, member
// prices), the "local:levels/" request paths with their read lists, wants
// and readiness, and the answer, a `LevelsAnswer` or a waiting or refusal
// text.
//
// The pushed documents, quotes and switches come through `DeviceLevelsSources`
// (the terminal binds them to its push store and market store). The terminal
// builds one engine at boot and shares it by pointer with every thread that
// reads levels; tests build their own. Each cache (answers, chain documents,
// family books, live volatility maps, zero-gamma memory) has its own lock;
// none is held while another is taken, and the answer cache's only to look up
// and to store.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>
#include <tl/expected.hpp>

#include "core/levels/consolidation.h"
#include "core/levels/device_levels_state.h"
#include "core/levels/family_book.h"
#include "core/levels/futures_chain.h"
#include "core/levels/levels_answer.h"

namespace kova {

class ChainStore;

using PushedJson = std::shared_ptr<const boost::json::value>;

// The fields of a resolved quote the device levels read.
struct DeviceQuote {
  double price = 0;
  int64_t time_ms = 0;
  uint8_t state = 0;  // 0 live, 1 quiet stream, else closed
  bool flag = false;
  int64_t stream_age_ms = 0;
  std::optional<std::string> date;  // the day of a closing price
};

struct DeviceLevelsSources {
  std::function<PushedJson(std::string_view path)> doc_get;
  std::function<bool(std::string_view path)> doc_exists;
  std::function<uint64_t(std::string_view path)> doc_version;
  std::function<std::optional<int64_t>(std::string_view path)> doc_received;
  // The store entry's refresh time when live subscriptions are on and the
  // path's subscription is active; none otherwise.
  std::function<std::optional<int64_t>(std::string_view path)> doc_refreshed;
  std::function<bool()> chain_books_refused;
  // The expiry dates the live chain-book subscription of a root wants.
  std::function<std::optional<std::vector<std::string>>(std::string_view root)> live_sub_keys;
  std::function<std::optional<DeviceQuote>(std::string_view symbol)> quote;
  std::function<int64_t()> now_ms;
  std::function<int64_t()> monotonic_ms;
  std::function<bool()> switch_on;           // the member has the full tape
  std::function<bool()> replay_running;
  std::function<bool()> live_stream_recent;  // a frame less than 6 s ago
  ChainStore* chains = nullptr;              // the held chains' live volatilities
  // The device levels' record (the quote hub's): the panes' wants go to it,
  // with the families whose books and prices the levels need, and the hold
  // pass's selection is read from it. None: a record of this engine's own.
  std::shared_ptr<DeviceLevelsStore> store;
};

struct SpotQuote {
  double price = 0;
  int64_t time_ms = 0;
  std::optional<std::string> close_date;
  std::optional<std::string> label;  // "close" for a last close; none when live
};

struct FamilyBookSet {
  std::string family;
  std::vector<FamilyBook> members;
  int64_t max_dte = 45;
  int64_t t = 0;
};

struct LocalLevelsRequest {
  std::string symbol;
  std::string root;
  std::string dte = "all";
  bool consolidated = false;
};

struct LevelsReadRequest {
  std::string path;
  uint64_t interval_secs = 0;
  friend bool operator==(const LevelsReadRequest&, const LevelsReadRequest&) = default;
};

struct DeviceLevelsReads {
  std::vector<LevelsReadRequest> reads;
  std::optional<std::string> ready_path;
  uint64_t interval = 2;
};

// An answer: a shared record or a waiting, refusal or error text.
using DeviceLevelsAnswer = tl::expected<std::shared_ptr<const LevelsAnswer>, std::string>;

// Roots a request may name: the futures roots of the futures-option table
// and the index roots of the futures-levels groups.
bool device_levels_root_ok(std::string_view root);
// Symbols a request may name: empty, or 1-12 of A-Z a-z 0-9 "." "^".
bool device_levels_symbol_ok(std::string_view symbol);

// The value of the first "&"-separated pair named exactly `key`.
std::optional<std::string_view> query_value(std::string_view query, std::string_view key);
// None unless the kind is "futures" or "consolidated", symbol and root are
// given and pass the checks above.
std::optional<LocalLevelsRequest> parse_local_levels_path(std::string_view path);
std::string local_levels_path(bool consolidated, std::string_view symbol, std::string_view root, std::string_view set);

std::string chain_expiry_path(std::string_view root, int64_t day);
std::string expiries_path(std::string_view root);
std::string chainbook_path(std::string_view root);
std::string familybook_path(std::string_view family);

class DeviceLevels {
 public:
  explicit DeviceLevels(DeviceLevelsSources sources);

  // ---- input documents ----
  std::vector<int64_t> futures_option_expiries(std::string_view root) const;
  std::vector<std::string> device_levels_expiry_paths(std::string_view root, std::string_view set) const;
  std::shared_ptr<const FamilyBookSet> read_family_book_set(std::string_view family);
  std::vector<std::pair<int64_t, bool>> push_input_as_of(const std::vector<std::string>& paths) const;
  std::optional<SpotQuote> device_levels_spot(std::string_view ticker) const;
  std::shared_ptr<const FuturesChainDoc> read_futures_chain_doc(std::string_view path, int64_t today);

  // ---- requests, wants and readiness ----
  std::vector<LevelsReadRequest> device_levels_read_list(bool consolidated, std::string_view symbol,
                                                         std::string_view root, std::string_view set);
  bool device_levels_enabled() const;
  // The last hold pass's selection, from the record.
  DeviceLevelsSelection selection();
  // Whether the last hold pass selected `root`.
  bool root_selected(std::string_view root);
  bool device_levels_inputs_ready(std::string_view root, std::string_view set) const;
  bool device_levels_ready(const LocalLevelsRequest& request);
  std::pair<bool, int64_t> local_levels_path_state(std::string_view path);
  uint64_t local_levels_inputs_revision(std::string_view path) const;
  // `ready_answer` tells whether the response cache holds a ready device
  // levels model for a path.
  DeviceLevelsReads device_levels_for_pane(bool consolidated, std::string_view pane_symbol, std::string_view root,
                                           std::string_view set,
                                           const std::function<bool(std::string_view)>& ready_answer);

  // ---- the answer ----
  DeviceLevelsAnswer answer_device_levels(std::string_view path);
  void remember_platform_zero_gamma(std::string_view symbol, std::string_view set,
                                    const std::vector<LevelGroup>& groups);
  // The remembered (dte, zero gamma) list of today's New York day, if any.
  std::optional<std::vector<std::pair<std::string, std::optional<double>>>> remembered_zero_gamma(
      std::string_view symbol, std::string_view set);

  DeviceLevelsStore& store() { return *store_; }
  const DeviceLevelsSources& sources() const { return s_; }

 private:
  struct ChainCacheEntry {
    uint64_t stamp = 0;
    int64_t day = 0;
    std::shared_ptr<const FuturesChainDoc> doc;
  };
  struct AnswerEntry {
    int64_t stored_at = 0;  // monotonic ms
    uint64_t revision = 0;
    DeviceLevelsAnswer answer;
  };
  struct IvEntry {
    uint64_t revision = 0;
    std::shared_ptr<const LiveIvMap> map;
  };
  struct ZeroGammaEntry {
    int64_t stored_ms = 0;
    std::vector<std::pair<std::string, std::optional<double>>> groups;
  };

  bool family_request(const LocalLevelsRequest& r) const;
  std::shared_ptr<const LiveIvMap> live_iv_map(std::string_view alias);
  DeviceLevelsAnswer compute(std::string_view path);
  int64_t now() const { return s_.now_ms ? s_.now_ms() : 0; }
  bool refused() const { return s_.chain_books_refused && s_.chain_books_refused(); }

  DeviceLevelsSources s_;
  std::shared_ptr<DeviceLevelsStore> store_;  // the sources' record, else one of its own
  std::mutex chain_mu_;
  std::unordered_map<std::string, ChainCacheEntry> chain_cache_;
  std::mutex book_mu_;
  std::unordered_map<std::string, std::pair<uint64_t, std::shared_ptr<const FamilyBookSet>>> book_cache_;
  std::mutex answer_mu_;
  std::unordered_map<std::string, AnswerEntry> answers_;
  std::mutex iv_mu_;
  std::unordered_map<std::string, IvEntry> iv_maps_;
  std::mutex zero_mu_;
  std::unordered_map<std::string, ZeroGammaEntry> zero_gamma_;
};

// The texts of the answer.
inline constexpr std::string_view kNotDeviceLevelsPath = "Not a device levels path.";
inline constexpr std::string_view kWaitingExpiriesList = "Waiting for the list of futures options expiries…";
inline constexpr std::string_view kWaitingEveryExpiry = "Waiting for every expiry of the futures options chain…";
inline constexpr std::string_view kNotMixedFamily = "Not a mixed family.";
inline constexpr std::string_view kWaitingFamilyBooks = "Waiting for the family's index and ETF option books…";

}  // namespace kova
