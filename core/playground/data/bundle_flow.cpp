#include "core/playground/data/bundle_flow.h"

#include <cmath>
#include <cstdio>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "core/playground/compute/budget.h"
#include "core/playground/data/dataset_request.h"
#include "core/playground/expr/numeric.h"
#include "core/playground/table/json_rows.h"
#include "core/playground/table/resample.h"
#include "core/time/market_calendar.h"

namespace kova::playground {
namespace {


const boost::json::array& member_list(const boost::json::value& answer, std::string_view key) {
  static const boost::json::array kEmpty;
  if (!answer.is_object()) return kEmpty;
  const auto* v = answer.as_object().if_contains(key);
  return v && v->is_array() ? v->as_array() : kEmpty;
}

}  // namespace

ReaderResult<SourceRead> fetch_bundle_source(SourceReader& reader, const SourceArgs& args, int64_t bucket_ms,
                                             const Clock& clock) {
  const auto symbol = args.find("symbol");
  if (symbol == args.end() || symbol->second.empty())
    return tl::unexpected(std::string("the whole market is not in the bundle"));
  const int64_t today = ny_day_from_ms(reader.clock_ms());
  const boost::json::object request{
      {"dataset", "flow"},
      {"symbol", symbol->second},
      {"from", day_text(today - 6)},
      {"to", day_text(today)},
      {"limit", 1000},
      {"fields", boost::json::array{"bought_premium", "sold_premium", "net_premium", "prints"}}};
  auto path = parse_dataset_request(request);
  if (!path) return tl::unexpected(std::move(path.error()));
  auto answer = reader.backtest_get(path->path);
  if (!answer) return tl::unexpected(std::move(answer.error()));
  if (answer->status != 200) return tl::unexpected(std::string("not in the bundle"));

  const boost::json::array& rows = member_list(answer->body, "rows");
  ToolTable bundle = json_rows_to_table(member_list(answer->body, "columns"), rows);
  parse_ts_column(bundle);

  const ToolColumn* t = find_column(bundle, "t");
  std::optional<double> last;
  if (t && t->is_numbers())
    for (const double v : t->numbers())
      if (std::isfinite(v) && (!last || v > *last)) last = v;
  if (!last) return tl::unexpected(std::string("no session in the bundle"));
  const int64_t session_day = ny_day_from_ms(sat_cast_i64(*last));

  std::vector<size_t> kept;
  for (size_t i = 0; i < t->numbers().size(); ++i) {
    const double v = t->numbers()[i];
    if (std::isfinite(v) && ny_day_from_ms(sat_cast_i64(v)) == session_day) kept.push_back(i);
  }
  const ToolTable session = table_take_rows(bundle, kept);

  ToolTable table;
  auto numbers_or_missing = [&](std::string_view name) {
    const ToolColumn* c = find_column(session, name);
    if (c && c->is_numbers()) return c->numbers();
    return std::vector<double>(kept.size(), kNaN);
  };
  const std::pair<const char*, const char*> columns[] = {
      {"t", "t"}, {"bought", "bought_premium"}, {"sold", "sold_premium"}, {"net", "net_premium"}, {"prints", "prints"}};
  for (const auto& [name, from] : columns)
    if (auto set = table_set_column(table, name, numbers_or_missing(from)); !set)
      return tl::unexpected(std::move(set.error().text));

  if (bucket_ms > 300'000) {
    ComputeBudget budget = make_compute_budget(clock, 8'000'000, 500);
    auto resampled = resample_table(table, bucket_ms, {}, budget);
    if (!resampled) return tl::unexpected(std::move(resampled.error().text));
    table = std::move(*resampled);
  }

  SourceRead read;
  read.data_time_ms = sat_cast_i64(std::trunc(*last));
  read.table = std::move(table);
  read.detail = "from the 5-minute bundle";
  const auto [label_en, label_ar] = day_label_pair(session_day);
  read.note_en = "last session \xC2\xB7 " + label_en;
  read.note_ar = "آخر جلسة \xC2\xB7 " + label_ar;
  read.rows_pulled = rows.size();
  read.requests = 1;
  return read;
}

}  // namespace kova::playground
