#include "core/playground/data/dataset_request.h"

#include <cmath>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "core/text/white_space.h"

namespace kova::playground {
namespace {

std::string text_arg(const boost::json::object& args, std::string_view key) {
  const auto* v = args.if_contains(key);
  if (!v || !v->is_string()) return {};
  return std::string(trim_white_space(std::string_view(v->as_string())));
}

std::string ascii_case(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

bool is_name(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!is_name_char(c)) return false;
  return true;
}

// A non-negative whole JSON number; anything else is absent.
std::optional<uint64_t> whole_arg(const boost::json::object& args, std::string_view key) {
  const auto* v = args.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_uint64()) return v->as_uint64();
  if (v->is_int64()) return v->as_int64() >= 0 ? std::optional<uint64_t>(v->as_int64()) : std::nullopt;
  if (v->is_double()) {
    const double d = v->as_double();
    if (d >= 0 && d < 1.8e19 && std::trunc(d) == d) return static_cast<uint64_t>(d);
  }
  return std::nullopt;
}

}  // namespace

bool is_date_text(std::string_view text) {
  if (text.size() != 10) return false;
  for (size_t i = 0; i < 10; ++i) {
    const bool hyphen = i == 4 || i == 7;
    if (hyphen ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

tl::expected<std::optional<std::string>, std::string> read_field_name_list(const boost::json::object& args,
                                                                           std::string_view key) {
  const auto* v = args.if_contains(key);
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& item : v->as_array()) {
    if (!item.is_string()) continue;
    std::string name = ascii_case(std::string(trim_white_space(std::string_view(item.as_string()))), false);
    if (!name.empty()) names.push_back(std::move(name));
  }
  if (names.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& name : names) {
    if (!is_name(name)) return tl::unexpected(std::string(key) + ": \"" + name + "\" is not a field name");
    if (!joined.empty()) joined += ',';
    joined += name;
  }
  return joined;
}

tl::expected<DatasetRequest, std::string> parse_dataset_request(const boost::json::object& args) {
  const std::string dataset = ascii_case(text_arg(args, "dataset"), false);
  if (dataset != "bars" && dataset != "options" && dataset != "ladder" && dataset != "flow" && dataset != "sessions")
    return tl::unexpected(std::string("dataset must be one of bars, options, ladder, flow, sessions"));
  const bool sessions = dataset == "sessions";
  const std::string symbol = ascii_case(text_arg(args, "symbol"), true);
  if (!sessions && !is_name(symbol)) return tl::unexpected(std::string("symbol is required (letters and digits), e.g. SPX"));
  const std::string from = text_arg(args, "from");
  std::string to = text_arg(args, "to");
  if (to.empty()) to = from;
  if (!is_date_text(from) || !is_date_text(to)) return tl::unexpected(std::string("from and to are dates, YYYY-MM-DD"));
  const uint64_t offset = whole_arg(args, "offset").value_or(0);
  const uint64_t limit = std::min<uint64_t>(1000, std::max<uint64_t>(1, whole_arg(args, "limit").value_or(300)));

  std::vector<std::string> parts;
  if (!sessions) parts.push_back("symbol=" + symbol);
  parts.push_back("dataset=" + dataset);
  parts.push_back("from=" + from);
  parts.push_back("to=" + to);
  parts.push_back("offset=" + std::to_string(offset));
  parts.push_back("limit=" + std::to_string(limit));
  for (const char* key : {"fields", "bucket"}) {
    auto names = read_field_name_list(args, key);
    if (!names) return tl::unexpected(std::move(names.error()));
    if (*names) parts.push_back(std::string(key) + "=" + **names);
  }
  if (const std::string expiry = text_arg(args, "expiry"); !expiry.empty()) {
    if (!is_date_text(expiry)) return tl::unexpected(std::string("expiry is a date, YYYY-MM-DD"));
    parts.push_back("expiry=" + expiry);
  }
  if (const std::string right = ascii_case(text_arg(args, "right"), true); right == "P" || right == "C")
    parts.push_back("right=" + right);

  DatasetRequest request{"/api/backtest/data?", offset};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) request.path += '&';
    request.path += parts[i];
  }
  return request;
}

}  // namespace kova::playground
