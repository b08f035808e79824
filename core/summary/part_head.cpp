#include "core/summary/part_head.h"

#include <boost/json/value.hpp>

namespace kova::summary {

namespace {

namespace bj = boost::json;

bool head_i64(const bj::value& v, int64_t& out) {
  if (v.is_int64()) out = v.get_int64();
  else if (v.is_uint64() && v.get_uint64() <= INT64_MAX) out = static_cast<int64_t>(v.get_uint64());
  else return false;
  return true;
}

bool head_u64(const bj::value& v, uint64_t& out) {
  if (v.is_int64() && v.get_int64() >= 0) out = static_cast<uint64_t>(v.get_int64());
  else if (v.is_uint64()) out = v.get_uint64();
  else return false;
  return true;
}

}  // namespace

Result<PartHead> read_part_head(const bj::value& v) {
  const char* const unreadable = "a part head is not readable";
  if (!v.is_object()) return fail(unreadable);
  PartHead h;
  bool has_expiry = false, has_n = false, has_z = false;
  for (const auto& kv : v.get_object()) {
    const std::string_view k = kv.key();
    const bj::value& x = kv.value();
    bool ok = true;
    if (k == "expiry") {
      ok = has_expiry = x.is_string();
      if (ok) h.expiry = std::string(x.get_string());
    } else if (k == "quoted") {
      ok = x.is_bool();
      if (ok) h.quoted = x.get_bool();
    } else if (k == "checked_ms") {
      ok = head_i64(x, h.checked_ms);
    } else if (k == "changed_ms") {
      ok = head_i64(x, h.changed_ms);
    } else if (k == "n") {
      ok = has_n = head_u64(x, h.n);
    } else if (k == "z") {
      ok = has_z = head_u64(x, h.z);
    }
    if (!ok) return fail(unreadable);
  }
  if (!has_expiry || !has_n || !has_z) return fail(unreadable);
  return h;
}

Result<std::vector<PartHead>> read_part_heads(const bj::value& parts) {
  if (!parts.is_array()) return fail("the part heads are not a list");
  std::vector<PartHead> out;
  for (const bj::value& v : parts.get_array()) {
    auto h = read_part_head(v);
    if (!h) return tl::unexpected(h.error());
    out.push_back(std::move(*h));
  }
  return out;
}

}  // namespace kova::summary
