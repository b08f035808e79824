#include "core/lab/shape/answer_budget.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "core/json/json.h"
#include "core/lab/json_numbers.h"
#include "core/lab/lab_digest.h"
#include "core/lab/num/lab_numbers.h"
#include "core/text/utf8.h"

namespace kova::lab {

namespace {

constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxText = 400;
constexpr std::size_t kMaxList = 60;
constexpr std::size_t kMaxEntries = 80;
constexpr std::size_t kMaxKey = 48;
constexpr std::size_t kTableRows = 20;
constexpr std::size_t kTableColumns = 12;
constexpr std::size_t kTableCells = 12;
constexpr std::size_t kTableText = 60;
constexpr int64_t kWellObserved = 20;
constexpr int kDigits = 6;
// Fixed text behind every answer id, so ids of different programs never meet.
constexpr std::string_view kAnswerIdLabel = "kova-lab-answer-v1";

// The first `n` Unicode scalar values of a UTF-8 text, and how many it has.
std::pair<std::string_view, std::size_t> cut_chars(std::string_view s, std::size_t n) {
  return {utf8_first_chars(s, n), utf8_count(s)};
}

boost::json::value shaped_number(const boost::json::value& v) {
  if (!v.is_double()) return v;
  const double r = round_significant(v.get_double(), kDigits);
  return std::isfinite(r) ? boost::json::value(r) : boost::json::value(nullptr);
}

boost::json::value summarise(const boost::json::array& list, std::size_t numeric, ShapeTally& tally) {
  tally.notes.push_back(fmt::format(
      "a list of {} numbers was summarised: series reach you as figures the terminal draws", list.size()));
  tally.numbers += 5;
  boost::json::object out{{"summarised", true}, {"n", numeric}};
  std::vector<double> v;
  for (double x : json_numbers_as_f64(list))
    if (std::isfinite(x)) v.push_back(x);
  if (!v.empty()) {
    double sum = 0.0;
    for (double x : v) sum += x;
    std::sort(v.begin(), v.end());
    const double pos = static_cast<double>(v.size() - 1) * 0.5;
    const std::size_t lo = static_cast<std::size_t>(pos), hi = std::min(lo + 1, v.size() - 1);
    out["mean"] = round_significant(sum / static_cast<double>(v.size()), kDigits);
    out["min"] = round_significant(v.front(), kDigits);
    out["p50"] = round_significant(v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo)), kDigits);
    out["max"] = round_significant(v.back(), kDigits);
  }
  return out;
}

bool well_observed_cell(const boost::json::value& c) {
  if (c.is_int64()) return c.get_int64() >= kWellObserved;
  if (c.is_uint64()) return c.get_uint64() >= static_cast<uint64_t>(kWellObserved);
  return false;
}

boost::json::value shape_table(const boost::json::object& t, ShapeTally& tally) {
  std::vector<std::string> columns;
  if (const boost::json::value* c = t.if_contains("columns"); c && c->is_array())
    for (const boost::json::value& e : c->get_array())
      columns.push_back(e.is_string() ? std::string(e.get_string()) : std::string());
  std::string n_name = "n";
  if (const boost::json::value* n = t.if_contains("n_column"); n && n->is_string()) n_name = n->get_string();
  const auto n_it = std::find(columns.begin(), columns.end(), n_name);
  const std::ptrdiff_t n_index = n_it == columns.end() ? -1 : n_it - columns.begin();

  const boost::json::array* rows = nullptr;
  if (const boost::json::value* r = t.if_contains("rows"); r && r->is_array()) rows = &r->get_array();
  const std::size_t row_count = rows ? rows->size() : 0;
  std::size_t thin = 0;
  boost::json::array kept;
  for (std::size_t i = 0; i < std::min(row_count, kTableRows); ++i) {
    static const boost::json::array kNoCells;
    const boost::json::array& cells = (*rows)[i].is_array() ? (*rows)[i].get_array() : kNoCells;
    const bool observed = n_index >= 0 && static_cast<std::size_t>(n_index) < cells.size() &&
                          well_observed_cell(cells[static_cast<std::size_t>(n_index)]);
    if (!observed) ++thin;
    boost::json::array out;
    for (std::size_t c = 0; c < std::min(cells.size(), kTableCells); ++c) {
      const boost::json::value& cell = cells[c];
      if (cell.is_number()) {
        if (observed || static_cast<std::ptrdiff_t>(c) == n_index) {
          out.push_back(shaped_number(cell));
          ++tally.numbers;
        } else {
          out.push_back(nullptr);
        }
      } else if (cell.is_string()) {
        out.push_back(boost::json::value(cut_chars(cell.get_string(), kTableText).first));
      } else {
        out.push_back(cell);
      }
    }
    kept.push_back(std::move(out));
  }
  if (row_count > kTableRows)
    tally.notes.push_back(fmt::format("a table of {} rows was cut to {}", row_count, kTableRows));
  if (columns.size() > kTableColumns)
    tally.notes.push_back(fmt::format("a table of {} columns was cut to {}", columns.size(), kTableColumns));
  if (thin > 0)
    tally.notes.push_back(fmt::format("{} row(s) rest on fewer than {} observations: their values are shown to the "
                                      "member in the notebook only",
                                      thin, kWellObserved));
  boost::json::array cols;
  for (std::size_t c = 0; c < std::min(columns.size(), kTableColumns); ++c) cols.emplace_back(columns[c]);
  return boost::json::object{{"columns", std::move(cols)}, {"rows", std::move(kept)}};
}

std::string answer_hex(const uint8_t* bytes, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += fmt::format("{:02x}", bytes[i]);
  return s;
}

}  // namespace

boost::json::value shape_answer_numbers(const boost::json::value& value, int depth, ShapeTally& tally) {
  if (depth >= kMaxDepth) {
    tally.notes.emplace_back("nesting cut");
    return nullptr;
  }
  switch (value.kind()) {
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_: ++tally.numbers; return shaped_number(value);
    case boost::json::kind::string: {
      const auto [head, chars] = cut_chars(value.get_string(), kMaxText);
      if (chars <= kMaxText) return value;
      tally.notes.push_back(fmt::format("a text of {} characters was cut to {}", chars, kMaxText));
      return boost::json::value(head);
    }
    case boost::json::kind::bool_:
    case boost::json::kind::null: return value;
    case boost::json::kind::array: {
      const boost::json::array& list = value.get_array();
      const std::size_t len = list.size();
      if (len > kMaxList) {
        const std::size_t numeric = json_numbers_as_f64(list).size();
        if (10 * numeric >= 9 * len) return summarise(list, numeric, tally);
        tally.notes.push_back(fmt::format("a list of {} items was cut to {}", len, kMaxList));
      }
      boost::json::array out;
      for (std::size_t i = 0; i < std::min(len, kMaxList); ++i) out.push_back(shape_answer_numbers(list[i], depth + 1, tally));
      return out;
    }
    case boost::json::kind::object: {
      const boost::json::object& o = value.get_object();
      if (const boost::json::value* t = o.if_contains("table"); t && t->is_bool() && t->get_bool())
        return shape_table(o, tally);
      std::map<std::string_view, const boost::json::value*> sorted;
      for (const auto& kv : o) sorted.emplace(kv.key(), &kv.value());
      boost::json::object out;
      std::size_t taken = 0;
      for (const auto& [key, v] : sorted) {
        if (taken++ == kMaxEntries) break;
        out[cut_chars(key, kMaxKey).first] = shape_answer_numbers(*v, depth + 1, tally);
      }
      return out;
    }
  }
  return nullptr;
}

LabResult<ChargedAnswer> charge_answer_numbers(const boost::json::value& answer, Budget& budget, uint64_t member,
                                               int64_t ny_day) {
  if (ny_day != budget.day) {
    budget.day = ny_day;
    budget.numbers = budget.calls = budget.refused = 0;
    budget.narrow.clear();
  }
  ShapeTally tally;
  boost::json::value shaped = shape_answer_numbers(answer, 0, tally);
  const uint64_t count = tally.numbers;
  if (count > kAnswerNumberCap) {
    ++budget.refused;
    return lab_fail(fmt::format(
        "This answer would hold {} numbers; at most {} leave the terminal in one answer. Ask for statistics (a fit, a "
        "test, a summary), not data: series are drawn in the member's Zoruv Ire notebook.",
        count, kAnswerNumberCap));
  }
  if (budget.numbers + count > kDailyNumberCap) {
    ++budget.refused;
    return lab_fail(fmt::format(
        "Today's Zoruv Ire answer budget ({} numbers) is used; it resets at 00:00 New York. Every result the member "
        "already has stays in their Zoruv Ire notebook.",
        kDailyNumberCap));
  }
  ++budget.seq;
  const auto digest = lab_sha256(fmt::format("{}|{}|{}|{}", kAnswerIdLabel, member, budget.day, budget.seq));
  ChargedAnswer out;
  out.result_id = "lab-" + answer_hex(digest.data(), 6);
  if (boost::json::object* o = shaped.if_object()) {
    (*o)["result_id"] = out.result_id;
    if (!tally.notes.empty()) {
      boost::json::array notes;
      for (const std::string& n : tally.notes) notes.emplace_back(n);
      (*o)["shaping"] = std::move(notes);
    }
    (*o)["budget"] = boost::json::object{
        {"numbers_used_today", budget.numbers + count}, {"numbers_per_day", kDailyNumberCap}, {"calls_today", budget.calls}};
  }
  out.bytes = json::write(shaped).size();
  if (out.bytes > kAnswerByteCap) {
    ++budget.refused;
    return lab_fail(fmt::format("This answer is {} bytes after shaping; at most {}. Ask for less at once.", out.bytes,
                                kAnswerByteCap));
  }
  budget.numbers += count;
  out.notes = std::move(tally.notes);
  out.value = std::move(shaped);
  out.numbers = count;
  return out;
}

}  // namespace kova::lab
