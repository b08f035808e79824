#include "core/lab/data/page_table.h"

#include <boost/json/object.hpp>

#include "core/json/json.h"
#include "core/time/date_text.h"
#include "core/text/utf8.h"

namespace kova::lab {

namespace {

// Two bytes as a signed decimal: two digits, or a sign and one digit.
std::optional<int> two_char_number(std::string_view t, std::size_t at) {
  if (at + 2 > t.size()) return std::nullopt;
  const char a = t[at], b = t[at + 1];
  if (b < '0' || b > '9') return std::nullopt;
  if (a >= '0' && a <= '9') return (a - '0') * 10 + (b - '0');
  if (a == '+') return b - '0';
  if (a == '-') return -(b - '0');
  return std::nullopt;
}

std::optional<int64_t> four_char_year(std::string_view t) {
  int64_t v = 0;
  int sign = 1;
  std::size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    sign = t[0] == '-' ? -1 : 1;
    i = 1;
  }
  for (; i < 4; ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + (t[i] - '0');
  }
  return sign * v;
}


}  // namespace

PageTable read_page_table(const boost::json::value& page) {
  PageTable t;
  const boost::json::object* o = page.if_object();
  if (!o) return t;
  if (auto it = o->find("columns"); it != o->end() && it->value().is_array())
    for (const boost::json::value& c : it->value().get_array())
      t.columns.emplace_back(c.is_string() ? std::string(c.get_string()) : std::string());
  if (auto it = o->find("rows"); it != o->end() && it->value().is_array())
    for (const boost::json::value& r : it->value().get_array())
      if (r.is_array()) t.rows.push_back(r.get_array());
  return t;
}

std::string history_chunk_json(const HistoryChunk& chunk) {
  boost::json::object o;
  boost::json::array cols;
  for (const std::string& c : chunk.table.columns) cols.emplace_back(c);
  boost::json::array rows;
  rows.reserve(chunk.table.rows.size());
  for (const boost::json::array& r : chunk.table.rows) rows.emplace_back(r);
  o["columns"] = std::move(cols);
  o["partial"] = chunk.partial;
  o["pulled_ms"] = chunk.pulled_ms;
  o["rows"] = std::move(rows);
  return json::write(o);
}

std::optional<int64_t> parse_ymd_date(std::string_view t) {
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  if (t.size() > 10 && is_utf8_continuation(t[10])) return std::nullopt;
  const auto year = four_char_year(t);
  const auto month = two_char_number(t, 5);
  const auto day = two_char_number(t, 8);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return days_from_civil(*year, *month, *day);
}

std::optional<int64_t> parse_date_ms(std::string_view t) {
  const auto day = parse_ymd_date(t.substr(0, std::min<std::size_t>(t.size(), 10)));
  if (!day) return std::nullopt;
  int64_t ms = *day * 86'400'000;
  if (t.size() > 15 && (t[10] == ' ' || t[10] == 'T')) {
    const auto hours = two_char_number(t, 11);
    const auto minutes = two_char_number(t, 14);
    if (!hours || !minutes) return std::nullopt;
    int seconds = 0;
    if (t.size() > 18 && t[16] == ':') {
      const auto s = two_char_number(t, 17);
      if (!s) return std::nullopt;
      seconds = *s;
    }
    ms += int64_t{*minutes} * 60'000 + int64_t{*hours} * 3'600'000 + int64_t{seconds} * 1'000;
  }
  return ms;
}

boost::json::value dataset_coverage(const boost::json::value* catalogue, std::string_view dataset,
                                    std::string_view symbol) {
  const boost::json::value* v = catalogue;
  for (std::string_view key : {std::string_view("datasets"), dataset, std::string_view("coverage"), symbol}) {
    if (!v || !v->is_object()) return nullptr;
    v = v->get_object().if_contains(key);
  }
  if (!v || !v->is_object()) return nullptr;
  const boost::json::object& c = v->get_object();
  const auto get = [&](const char* k) -> boost::json::value {
    const boost::json::value* p = c.if_contains(k);
    return p ? *p : boost::json::value(nullptr);
  };
  return boost::json::object{{"from", get("first")}, {"to", get("last")}, {"sessions", get("sessions")},
                             {"gaps", get("gap_count")}};
}

}  // namespace kova::lab
