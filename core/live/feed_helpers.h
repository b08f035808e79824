#pragma once
// Small readers and texts of the live feed: numbers of local requests, the
// memory figures of the process status report, the gateway's hello and status
// members, pushed-document headers and rows' expiry days.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::live {

class WsConnection;

// Writes the value as compact JSON (keys in byte order) and sends it as one
// text message; a send error is dropped.
void send_json_text(WsConnection& ws, const boost::json::value& value);

// A whole decimal floating-point text (sign, digits with an optional point
// and exponent, or inf / infinity / nan in any case); none otherwise.
std::optional<double> parse_f64_or_none(std::string_view text);
// An optional sign and decimal digits that fit 64 bits; none otherwise.
std::optional<int64_t> parse_i64_text(std::string_view text);

inline constexpr const char* text_request_names_no_contract() { return "The request names no contract."; }
inline constexpr const char* text_pane_chain_not_arrived() { return "the pane's chain has not arrived yet"; }
inline constexpr const char* text_live_chain_not_covering() { return "the live chain does not cover this pane"; }

// The figure after `prefix` on the first line that starts with it, in MiB
// (kB / 1024); −1 when missing or not a number.
double status_field_mb(std::string_view status, std::string_view prefix);

// An object member that is a finite number ≥ 0 (−0 included).
std::optional<double> finite_nonneg_at(const boost::json::value& v, std::string_view key);
// True when "last_print_age_ms" is a finite number of any sign.
bool has_print_age(const boost::json::value& v);
// The member "skipped", or none.
const boost::json::value* skipped_member(const boost::json::object& o);

// The process-wide connection number, raised at every hello of the gateway.
std::atomic<uint64_t>& live_connection_number();

// {"_frame": {members "snapshot", "since", "complete", "gone" present, "conn"}}
// or none when the message has none of the four.
std::shared_ptr<const boost::json::value> frame_facts_object(const boost::json::object& message);
// Keeps the values that are not objects holding "_frame".
void drop_frame_objects(std::vector<std::shared_ptr<const boost::json::value>>& values);

struct PushDocHeader {
  std::string id;
  std::string key;
  uint64_t v = 0;
  int64_t t = 0;
};
std::optional<PushDocHeader> read_push_id_key(const boost::json::value& v);
// "checked" as integers, or an empty list when any element is not one.
std::vector<int64_t> read_checked_list(const boost::json::value& v);

// The expiry day of a platform table row ("Expiry Date": a date, or M/D/Y).
std::optional<int64_t> row_expiry_day(const boost::json::value& row);

// The push store's entry for a path (the caller holds the store's lock):
// room for one more entry is made first, then the existing entry or a new one.
template <class DocMap>
typename DocMap::mapped_type& push_doc_entry(DocMap& docs, std::string path) {
  docs.reserve(docs.size() + 1);
  return docs.try_emplace(std::move(path)).first->second;
}

}  // namespace kova::live
