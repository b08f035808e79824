#include "native/src/stable/stable_chain.h"

#include <cmath>
#include <shared_mutex>

#include <boost/json.hpp>

#include "core/json/fields.h"
#include "core/tape/tape_scan.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "native/src/client/platform_client.h"
#include "native/src/tool/tool.h"
#include "platform/clock.h"
#include "core/text/symbol_text.h"

namespace kova {
namespace stable_chain_detail {

constexpr char upper_ascii(char c) { return ascii_upper(c); }

bool symbol_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '^';
}

std::string_view trim_ws(std::string_view s) {
  auto ws = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

std::string index_to_weekly(const std::string& s) {
  if (s == "SPX") return "SPXW";
  if (s == "NDX") return "NDXP";
  if (s == "RUT") return "RUTW";
  return s;
}

std::string first_string(const boost::json::object& o,
                         std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) {
    if (const boost::json::value* v = o.if_contains(k))
      return v->is_string() ? std::string(v->get_string()) : "";
  }
  return "";
}

std::string underlying_of(const boost::json::value& row) {
  const boost::json::object* o = row.if_object();
  if (!o) return "";
  std::string u(trim_ws(first_string(*o, {"Underlying", "underlying_symbol"})));
  for (char& c : u) c = upper_ascii(c);
  return u;
}

std::mutex& ingest_mutex() {
  static std::mutex m;
  return m;
}
ChainIngest& ingest_slot() {
  static ChainIngest i;
  return i;
}

}  // namespace stable_chain_detail

std::string weekly_to_index(std::string s) {
  if (s == "SPXW") return "SPX";
  if (s == "NDXP") return "NDX";
  if (s == "RUTW") return "RUT";
  if (s == "VIXW") return "VIX";
  return s;
}

std::vector<std::string> parse_underlyings(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= text.size()) {
    const size_t end = text.find_first_of(", ;", i);
    std::string_view piece =
        stable_chain_detail::trim_ws(text.substr(i, end == std::string_view::npos ? end : end - i));
    std::string s;
    for (char c : piece) s.push_back(stable_chain_detail::upper_ascii(c));
    const bool ok = !s.empty() && s.size() <= 12 &&
                    std::all_of(s.begin(), s.end(), stable_chain_detail::symbol_char);
    if (ok && std::find(out.begin(), out.end(), s) == out.end() && out.size() < 8)
      out.push_back(std::move(s));
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  return out;
}

std::string encode_query_value(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string underlyings_field_text(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == ',' || c == '.';
    if (!keep) continue;
    out.push_back(stable_chain_detail::upper_ascii(c));
    if (out.size() == 80) break;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> chain_choice_options(std::string_view id, const Choice& c) {
  const std::optional<ToolRef> tool = tool_by_id(id);
  if (!tool || !(*tool)->follows_chain()) return {};
  return (*tool)->chain_params(ChainChoice{c.expiry, c.strikes});
}

std::optional<StableRequest> stable_request_for(const Choice& choice) {
  std::vector<std::string> list = parse_underlyings(choice.underlyings);
  if (list.empty()) return std::nullopt;
  const std::string& s = choice.strikes;
  const std::string strikes = (s == "10" || s == "20" || s == "40" || s == "all") ? s : "20";
  const std::string& e = choice.expiry;
  const std::string expiry = (e == "all" || e == "0dte" || e == "1dte" || e == "weekly" ||
                              e == "monthly" || e == "0dte,1dte")
                                 ? e
                                 : "weekly";
  std::string joined;
  for (const std::string& u : list) {
    if (!joined.empty()) joined += ",";
    joined += u;
  }
  StableRequest r;
  r.path = "/api/accumulated-data?source=stable&underlyings=" + encode_query_value(joined) +
           "&strike_range=" + strikes + "&expiry_range=" + encode_query_value(expiry);
  r.underlyings = std::move(list);
  return r;
}

std::string contract_symbol(std::string_view root, int64_t epoch_day, bool put,
                            uint32_t strike_milli) {
  const CivilDate d = civil_from_days(epoch_day);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%c%08u",
                static_cast<int>(((d.year % 100) + 100) % 100), d.month, d.day, put ? 'P' : 'C',
                strike_milli);
  return std::string(root) + buf;
}

std::optional<double> stable_json_first_key(const boost::json::value& row,
                                            std::initializer_list<std::string_view> keys) {
  const boost::json::object* o = row.if_object();
  if (!o) return std::nullopt;
  for (std::string_view k : keys) {
    const boost::json::value* v = o->if_contains(k);
    if (!v) continue;
    if (v->is_int64()) return static_cast<double>(v->get_int64());
    if (v->is_uint64()) return static_cast<double>(v->get_uint64());
    if (v->is_double()) return v->get_double();
    if (v->is_string()) {
      std::string t;
      for (char c : std::string_view(v->get_string()))
        if (c != ',') t.push_back(c);
      // "nan" and "inf" are no figures of a chain table: the next key is tried.
      std::optional<double> d = parse_float_text(stable_chain_detail::trim_ws(t));
      if (d && std::isfinite(*d)) return d;
    }
  }
  return std::nullopt;
}

void set_chain_ingest(ChainIngest ingest) {
  std::lock_guard lock(stable_chain_detail::ingest_mutex());
  stable_chain_detail::ingest_slot() = std::move(ingest);
}

StableFetched parse_stable_answer(const boost::json::value& answer,
                                  const std::vector<std::string>& requested, int64_t now_ms) {
  using namespace stable_chain_detail;
  StableFetched out;
  out.summary.fetched_at_ms = now_ms;
  for (const std::string& r : requested) out.summary.per_underlying.emplace_back(r, 0);
  const boost::json::object* top = answer.if_object();
  const boost::json::array* data = nullptr;
  if (top) {
    if (const boost::json::value* d = top->if_contains("data"); d && d->is_array())
      data = &d->get_array();
  }
  if (data) {
    // Documents per underlying, in the order of their first row.
    std::vector<std::pair<std::string, boost::json::array>> groups;
    for (const boost::json::value& row : *data) {
      std::string u = weekly_to_index(underlying_of(row));
      if (u.empty()) {
        if (requested.size() != 1) continue;
        u = requested[0];
      }
      auto it =
          std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == u; });
      if (it == groups.end()) {
        groups.emplace_back(u, boost::json::array{});
        it = std::prev(groups.end());
      }
      it->second.push_back(row);
    }
    ChainIngest ingest;
    {
      std::lock_guard lock(ingest_mutex());
      ingest = ingest_slot();
    }
    if (ingest) {
      for (auto& [u, rows] : groups) {
        boost::json::object doc = *top;
        doc["data"] = std::move(rows);
        ingest(canonical_ticker(u), doc);
      }
    }
    for (const boost::json::value& row : *data) {
      const std::optional<double> strike =
          stable_json_first_key(row, {"Strike", "Strike Price", "strike"});
      if (!strike || !(*strike > 0)) continue;
      out.summary.rows += 1;
      const boost::json::object* o = row.if_object();
      const std::string type = o ? first_string(*o, {"Option Type", "optionType"}) : "";
      const bool put = !type.empty() && upper_ascii(type[0]) == 'P';
      const std::string u = underlying_of(row);
      const std::string c = weekly_to_index(u);
      for (auto& [sym, count] : out.summary.per_underlying) {
        if (sym == c || sym == u) {
          count += 1;
          break;
        }
      }
      const std::string root = index_to_weekly(c);
      const std::string expiry = o ? first_string(*o, {"Expiry Date"}) : "";
      const std::optional<int64_t> day =
          parse_date_epoch_day(std::string_view(expiry).substr(0, 10));
      const std::optional<double> oi =
          stable_json_first_key(row, {"Open Interest", "open_interest", "OI", "OpenInterest"});
      if (!day || *day < 0 || *day > 65535 || !oi || !(*oi > 0)) continue;
      const double milli = std::round(*strike * 1000.0);
      if (!(milli >= 1 && milli <= 4294967295.0)) continue;
      const double oi_r = std::round(*oi);
      const uint32_t oi_v = oi_r >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(oi_r);
      out.open_interest[contract_symbol(root, *day, put, static_cast<uint32_t>(milli))] = oi_v;
    }
  }
  if (top) {
    if (const boost::json::value* p = top->if_contains("partial"); p && p->is_bool())
      out.summary.partial = p->get_bool();
  }
  out.summary.contracts = out.open_interest.size();
  return out;
}

Result<StableFetched> stable_chain_fetch(const std::string& access_token, const std::string& path,
                                         const std::vector<std::string>& requested) {
  client::JsonResult answer = client::platform_fetch(access_token, path);
  if (!answer) return tl::unexpected(answer.error());
  return parse_stable_answer(**answer, requested, system_clock().wall_ms());
}

// The map is the tape queries' chain open-interest table (one table, read
// by the print scan and the tape metrics).
std::optional<uint32_t> stable_oi_get(std::string_view contract) { return tape::chain_oi_lookup(contract); }

size_t stable_oi_size() { return tape::chain_oi_size(); }

void stable_oi_replace(OpenInterestMap map) { tape::replace_chain_open_interest(std::move(map)); }

}  // namespace kova
