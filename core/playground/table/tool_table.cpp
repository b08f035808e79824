#include "core/playground/table/tool_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::playground {

size_t ToolColumn::size() const {
  return std::visit([](const auto& v) { return v.size(); }, data);
}

const ToolColumn* find_column(const ToolTable& table, std::string_view name) {
  for (size_t i = 0; i < table.names.size() && i < table.columns.size(); ++i)
    if (table.names[i] == name) return &table.columns[i];
  return nullptr;
}

std::string join_names(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += names[i];
  }
  return out;
}

Result<void> table_set_column(ToolTable& table, std::string name, ToolColumn column) {
  size_t n = column.size();
  if (!table.columns.empty() && n != table.rows)
    return fail("column \"" + name + "\" has " + std::to_string(n) + " rows, the table has " +
                    std::to_string(table.rows),
                ErrorKind::refused);
  if (table.columns.empty()) table.rows = n;
  for (size_t i = 0; i < table.names.size(); ++i) {
    if (table.names[i] == name) {
      table.columns[i] = std::move(column);
      return {};
    }
  }
  if (table.columns.size() >= kMaxTableColumns) return fail("a table holds at most 40 columns", ErrorKind::limit);
  table.names.push_back(std::move(name));
  table.columns.push_back(std::move(column));
  return {};
}

ToolColumn clone_column(const ToolColumn& column) { return column; }

ToolTable table_take_rows(const ToolTable& table, const std::vector<size_t>& indexes) {
  ToolTable out;
  out.names = table.names;
  out.rows = indexes.size();
  out.columns.reserve(table.columns.size());
  for (const ToolColumn& c : table.columns) {
    if (c.is_numbers()) {
      const auto& src = c.numbers();
      std::vector<double> v(indexes.size());
      for (size_t i = 0; i < indexes.size(); ++i)
        v[i] = indexes[i] < src.size() ? src[indexes[i]] : std::numeric_limits<double>::quiet_NaN();
      out.columns.emplace_back(std::move(v));
    } else {
      const auto& src = c.texts();
      std::vector<std::string> v(indexes.size());
      for (size_t i = 0; i < indexes.size(); ++i)
        if (indexes[i] < src.size()) v[i] = src[indexes[i]];
      out.columns.emplace_back(std::move(v));
    }
  }
  return out;
}

std::optional<ToolTable> sort_table_rows(const ToolTable& table, std::string_view name, SortOrder order) {
  const ToolColumn* col = find_column(table, name);
  if (col == nullptr) return std::nullopt;
  std::vector<size_t> idx(table.rows);
  std::iota(idx.begin(), idx.end(), size_t{0});
  bool desc = order == SortOrder::descending;
  if (col->is_numbers()) {
    const auto& v = col->numbers();
    auto at = [&](size_t i) { return i < v.size() ? v[i] : std::numeric_limits<double>::quiet_NaN(); };
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
      double x = at(a), y = at(b);
      bool xn = std::isnan(x), yn = std::isnan(y);
      if (xn || yn) return !xn && yn;
      // Total order: -0 before +0.
      if (x == y) {
        bool sx = std::signbit(x), sy = std::signbit(y);
        return desc ? (!sx && sy) : (sx && !sy);
      }
      return desc ? x > y : x < y;
    });
  } else {
    const auto& v = col->texts();
    static const std::string kEmpty;
    auto at = [&](size_t i) -> const std::string& { return i < v.size() ? v[i] : kEmpty; };
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
      int c = at(a).compare(at(b));
      return desc ? c > 0 : c < 0;
    });
  }
  return table_take_rows(table, idx);
}

void move_time_column_first(ToolTable& table) {
  for (size_t i = 0; i < table.names.size(); ++i) {
    if (table.names[i] != "t") continue;
    if (i == 0) return;
    std::rotate(table.names.begin(), table.names.begin() + static_cast<ptrdiff_t>(i),
                table.names.begin() + static_cast<ptrdiff_t>(i) + 1);
    std::rotate(table.columns.begin(), table.columns.begin() + static_cast<ptrdiff_t>(i),
                table.columns.begin() + static_cast<ptrdiff_t>(i) + 1);
    return;
  }
}

void parse_ts_column(ToolTable& table) {
  const ToolColumn* ts = find_column(table, "ts");
  if (ts == nullptr || ts->is_numbers()) return;
  std::vector<double> t;
  t.reserve(ts->size());
  bool any = false;
  for (const std::string& s : ts->texts()) {
    auto ms = parse_time_text_ms(s);
    any = any || ms.has_value();
    t.push_back(ms ? static_cast<double>(*ms) : std::numeric_limits<double>::quiet_NaN());
  }
  if (!any) return;
  (void)table_set_column(table, "t", std::move(t));  // a full table keeps its columns
  move_time_column_first(table);
}

std::pair<std::string, std::string> day_label_pair(int64_t day) {
  static constexpr std::string_view kWeekEn[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::string_view kWeekAr[] = {"الأحد", "الاثنين", "الثلاثاء", "الأربعاء",
                                                 "الخميس", "الجمعة", "السبت"};
  static constexpr std::string_view kMonthEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr std::string_view kMonthAr[] = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                                                  "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
  CivilDate c = civil_from_days(day);
  int wd = weekday_of_day(day);
  std::string d = std::to_string(c.day);
  std::string en = std::string(kWeekEn[wd]) + " " + d + " " + std::string(kMonthEn[c.month - 1]);
  std::string ar = std::string(kWeekAr[wd]) + " " + d + " " + std::string(kMonthAr[c.month - 1]);
  return {std::move(en), std::move(ar)};
}

}  // namespace kova::playground
