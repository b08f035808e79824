#pragma once
// The documents the live gateway pushes, held by key: platform answers
// ("/api/..." paths), the gateway's chain documents (read under "push:") and
// the edge inputs. One process-wide store behind one lock; every operation
// holds it only for its lookup. Documents are shared immutable values.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova {

using SharedJson = std::shared_ptr<const boost::json::value>;

struct PushedDoc {
  std::optional<std::string> error;     // "<text> <status>" while in error
  std::optional<int64_t> bumped_at_ms;  // monotonic, last generation raise
  SharedJson doc;
  uint64_t v = 0;
  int64_t checked_ms = 0;  // ms since 1970 of the last confirmation
  uint64_t generation = 0;
  bool small = false;  // delivered by an update of at most 65,536 bytes
};

struct ChainExpiryDoc {
  SharedJson doc;
  int64_t received_ms = 0;
  int64_t checked_ms = 0;
};

struct PushChainBook {
  std::optional<uint64_t> v;
  std::string fv;
  std::vector<std::string> expiries;
  int64_t checked_ms = 0;
  std::map<std::string, ChainExpiryDoc> by_expiry;
};

struct PushStore {
  std::unordered_map<std::string, PushedDoc> docs;
  std::unordered_map<std::string, std::string> subscriptions;  // id -> key
  std::set<std::string> refused_keys;
  std::unordered_map<std::string, int64_t> busy_keys;  // key -> monotonic ms
  std::unordered_map<std::string, PushChainBook> chain_books;
  uint64_t pushes_received = 0;
  uint64_t bytes_received = 0;
  bool live = false;
  bool chain_refused = false;
};

// ---- paths ----

// The key of a path: the text after "push:" for the gateway's chain paths
// ("/chain", "/expiries", "/chainbook", "/familybook"), else the path itself.
std::string_view push_path_strip(std::string_view path);
bool is_chain_push_path(std::string_view path);
// (root upper-cased, max_dte clamped to 0..60, default 45) of a "/chainbook?"
// path with or without "push:"; none when malformed or without a root.
std::optional<std::pair<std::string, int64_t>> parse_chainbook_path(std::string_view path);
// Whether the gateway may be asked to push this path.
bool is_pushable_path(std::string_view path);
bool chain_book_complete(const PushChainBook& book);
// The expiry document serving "/chain?root=R&expiry=E" from complete books.
const ChainExpiryDoc* find_chain_expiry_doc(const std::unordered_map<std::string, PushChainBook>& books,
                                            std::string_view path);
// "1970-01-01T00:00:00.000000+00:00" for 0.
std::string iso_utc_ms(int64_t ms);

// ---- reads ----

SharedJson push_doc_get(std::string_view path);
bool push_doc_exists(std::string_view path);
std::pair<bool, int64_t> push_doc_received(std::string_view path);
uint64_t push_doc_version(std::string_view path);

// ---- the live stream's writes ----

// The header of one pushed update.
struct PushHeader {
  std::string id;
  std::string key;
  uint64_t v = 0;
  int64_t t = 0;  // confirmation time, ms since 1970
};
enum class PushChange { none, changed };

void push_store_hello();
void push_store_connection_ended();
// The signed-in member changed: documents, refused keys and chain books go.
void push_store_clear_member();
void push_store_subscribe(std::string id, std::string key);
void push_store_refused(std::string_view key);

// A document update (`size` bytes on the wire), a "same" update (unchanged,
// checked again; `checked` holds the per-expiry times of a chain book) and an
// error update. Updates whose id is not subscribed to exactly their key are
// ignored. `now_mono_ms` paces the generation bumps of small documents.
PushChange push_store_apply_document(const PushHeader& h, SharedJson doc, uint64_t size,
                                     int64_t now_mono_ms);
PushChange push_store_apply_same(const PushHeader& h, const std::vector<int64_t>& checked,
                                 uint64_t size, int64_t now_mono_ms);
PushChange push_store_apply_error(const PushHeader& h, std::string_view text, int64_t status,
                                  uint64_t size);
// Installs a chain book (the live stream builds them from its frames).
void push_store_put_chain_book(std::string key, PushChainBook book);

// Runs `f` with the store locked (for the live stream and tests).
template <class F>
auto with_push_store(F&& f);

// Implementation detail of with_push_store.
struct PushStoreLock {
  PushStoreLock();
  ~PushStoreLock();
  PushStore& store;
};

template <class F>
auto with_push_store(F&& f) {
  PushStoreLock lock;
  return f(lock.store);
}

}  // namespace kova
