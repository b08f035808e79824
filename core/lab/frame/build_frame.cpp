#include "core/lab/frame/build_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/lab/frame/frame_columns.h"
#include "core/lab/frame/frame_features.h"
#include "core/time/market_calendar.h"

namespace kova::lab {

namespace {

constexpr double kCellNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kBarMs = 300'000;

// Index of the first column named exactly `name`, or -1.
std::ptrdiff_t column_index(const PageTable& t, std::string_view name) {
  auto it = std::find(t.columns.begin(), t.columns.end(), name);
  return it == t.columns.end() ? -1 : it - t.columns.begin();
}

const boost::json::value* cell(const boost::json::array& row, std::ptrdiff_t c) {
  return c >= 0 && static_cast<std::size_t>(c) < row.size() ? &row[static_cast<std::size_t>(c)] : nullptr;
}

// A JSON integer that fits 64 signed bits, or a date-time text.
std::optional<int64_t> time_cell(const boost::json::array& row, std::ptrdiff_t c) {
  const boost::json::value* v = cell(row, c);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) {
    if (v->get_uint64() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(v->get_uint64());
  }
  if (v->is_string()) return parse_date_ms(v->get_string());
  return std::nullopt;
}

double number_cell(const boost::json::array& row, std::ptrdiff_t c) {
  const boost::json::value* v = cell(row, c);
  if (!v) return kCellNaN;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return kCellNaN;
}

bool known_late(const boost::json::array& row, std::ptrdiff_t known_at, int64_t limit) {
  if (known_at < 0) return false;
  const auto k = time_cell(row, known_at);
  return k && *k > limit;
}

void build_bar_grid(DecisionFrame& f, const PageTable& bars) {
  const std::ptrdiff_t ts = column_index(bars, "ts"), known = column_index(bars, "known_at");
  const std::ptrdiff_t cols[] = {column_index(bars, "open"),   column_index(bars, "high"),
                                 column_index(bars, "low"),    column_index(bars, "close"),
                                 column_index(bars, "volume"), column_index(bars, "vwap")};
  std::vector<std::pair<int64_t, const boost::json::array*>> order;
  if (ts >= 0)
    for (const boost::json::array& row : bars.rows)
      if (auto t = time_cell(row, ts)) order.emplace_back(*t, &row);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  order.erase(std::unique(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              order.end());
  std::vector<double> values[6];
  for (const auto& [start, row] : order) {
    const int64_t close_ms = start + kBarMs;
    const NyDayMinute dm = ny_day_minute(close_ms);
    const double close = number_cell(*row, cols[3]);
    if (!(close > 0.0) || dm.minute < 571 || dm.minute > 960) continue;
    const bool usable = !known_late(*row, known, close_ms);
    f.ts.push_back(close_ms);
    f.day.push_back(dm.day);
    f.tod.push_back(dm.minute - 570);
    for (int k = 0; k < 6; ++k) values[k].push_back(usable || k == 0 ? number_cell(*row, cols[k]) : kCellNaN);
  }
  const std::size_t rows = f.ts.size();
  f.session_start.resize(rows);
  for (std::size_t j = 0; j < rows; ++j)
    f.session_start[j] = (j > 0 && f.day[j] == f.day[j - 1]) ? f.session_start[j - 1] : j;
  std::vector<double> next_open(rows, kCellNaN);
  for (std::size_t j = 0; j + 1 < rows; ++j)
    if (f.day[j + 1] == f.day[j]) next_open[j] = values[0][j + 1];
  static constexpr const char* kNames[] = {"open", "high", "low", "close", "volume", "vwap"};
  for (int k = 0; k < 6; ++k) add_column(f, kNames[k], std::move(values[k]), ColumnKind::base);
  add_column(f, "next_open", std::move(next_open), ColumnKind::next_open);
  f.sources.push_back(DataBlock::bars);
}

// time → the wanted cells, rows known by their own time only; a later row of
// the same key replaces an earlier one.
TimeTable time_table(const PageTable& t, const std::vector<std::string_view>& wanted, int64_t key_shift) {
  const std::ptrdiff_t ts = column_index(t, "ts"), known = column_index(t, "known_at");
  std::vector<std::ptrdiff_t> cols;
  for (std::string_view w : wanted) cols.push_back(column_index(t, w));
  TimeTable out;
  if (ts < 0) return out;
  out.reserve(t.rows.size());
  for (const boost::json::array& row : t.rows) {
    const auto stamp = time_cell(row, ts);
    if (!stamp || known_late(row, known, *stamp + key_shift)) continue;
    std::vector<double> v;
    v.reserve(cols.size());
    for (std::ptrdiff_t c : cols) v.push_back(number_cell(row, c));
    out[*stamp + key_shift] = std::move(v);
  }
  return out;
}

void join_options(DecisionFrame& f, const PageTable& t, OptionsBucket bucket) {
  struct Field {
    const char* source;
    const char* column;
    double scale;
  };
  static constexpr Field kFront[] = {{"spot", "spot", 1},          {"atm_iv", "atm_iv", 100},
                                     {"rr_25d", "rr_25d", 100},    {"bf_25d", "bf_25d", 100},
                                     {"net_gex", "net_gex", 1e-9}, {"gamma_flip", "gamma_flip", 1},
                                     {"call_wall", "call_wall", 1}, {"put_wall", "put_wall", 1},
                                     {"net_dex", "net_dex", 1e-9}, {"net_vanna", "net_vanna", 1},
                                     {"net_charm", "net_charm", 1}, {"dte", "dte", 1}};
  static constexpr Field kWeek[] = {{"atm_iv", "iv_week", 100}};
  static constexpr Field kMonth[] = {{"atm_iv", "iv_month", 100}};
  std::span<const Field> fields = bucket == OptionsBucket::front  ? std::span<const Field>(kFront)
                                  : bucket == OptionsBucket::week ? std::span<const Field>(kWeek)
                                                                  : std::span<const Field>(kMonth);
  std::vector<std::string_view> wanted;
  for (const Field& fd : fields) wanted.push_back(fd.source);
  const TimeTable table = time_table(t, wanted, 0);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    std::vector<double> v = column_at_times(f.ts, table, k);
    for (double& x : v) x *= fields[k].scale;
    add_column(f, fields[k].column, std::move(v), ColumnKind::base);
  }
  f.sources.push_back(bucket == OptionsBucket::front  ? DataBlock::front
                      : bucket == OptionsBucket::week ? DataBlock::week
                                                      : DataBlock::month);
}

void join_flow(DecisionFrame& f, const PageTable& t) {
  const TimeTable table = time_table(t, {"net_premium", "total_premium", "call_premium", "put_premium"}, kBarMs);
  const std::vector<double> net = column_at_times(f.ts, table, 0), total = column_at_times(f.ts, table, 1),
                            call = column_at_times(f.ts, table, 2), put = column_at_times(f.ts, table, 3);
  const std::size_t rows = f.rows();
  std::vector<double> flow_net(rows), imb(rows, kCellNaN), cp(rows, kCellNaN), imb30(rows, kCellNaN);
  for (std::size_t i = 0; i < rows; ++i) {
    flow_net[i] = net[i] / 1'000'000.0;
    if (total[i] > 0.0) imb[i] = net[i] / total[i];
    if (call[i] + put[i] > 0.0) cp[i] = (call[i] - put[i]) / (call[i] + put[i]);
    double sn = 0.0, st = 0.0;
    const std::size_t lo = std::max(f.session_start[i], i >= 5 ? i - 5 : 0);
    for (std::size_t k = lo; k <= i; ++k)
      if (std::isfinite(net[k]) && std::isfinite(total[k])) {
        sn += net[k];
        st += total[k];
      }
    if (st > 0.0) imb30[i] = sn / st;
  }
  add_column(f, "flow_net", std::move(flow_net), ColumnKind::base);
  add_column(f, "flow_imb", std::move(imb), ColumnKind::derived);
  add_column(f, "flow_calls_puts", std::move(cp), ColumnKind::derived);
  add_column(f, "flow_imb_30m", std::move(imb30), ColumnKind::derived);
  f.sources.push_back(DataBlock::flow);
}

}  // namespace

DecisionFrame frame_from_tables(std::string_view symbol, const std::map<BundlePart, PageTable>& tables) {
  DecisionFrame f;
  f.symbol = std::string(symbol);
  static const PageTable kEmpty;
  auto bars = tables.find(BundlePart::bars());
  build_bar_grid(f, bars == tables.end() ? kEmpty : bars->second);
  for (OptionsBucket b : {OptionsBucket::front, OptionsBucket::week, OptionsBucket::month})
    if (auto it = tables.find(BundlePart::options(b)); it != tables.end()) join_options(f, it->second, b);
  if (auto it = tables.find(BundlePart::flow()); it != tables.end()) join_flow(f, it->second);
  return f;
}

std::optional<FrameHandle> find_loaded_frame(LabState& lab, std::string_view key) {
  LabBook book = lock_lab_book(lab);
  for (const LoadedFrameEntry& e : book->loaded_frames)
    if (e.key == key) return FrameHandle{e.frame, e.fingerprint};
  return std::nullopt;
}

LabResult<FrameHandle> build_decision_frame(LabState& lab, const HypothesisSpec& study, const LabProgress& progress,
                                            const std::atomic<bool>& cancel) {
  const std::vector<BundlePart> parts = study_bundle_parts(study.datasets);
  const std::string key = study_frame_key(study.symbol, study.first_day, study.last_day, parts);
  if (auto kept = find_loaded_frame(lab, key)) return *kept;

  const std::vector<BundleChunk> plan = plan_bundle_chunks(study.symbol, study.first_day, study.last_day, parts);
  const uint64_t months = month_chunks(study.first_day, study.last_day).size();
  auto pulled = pull_study_history(lab, plan, months, progress, cancel);
  if (!pulled) return tl::unexpected(pulled.error());
  if (progress) progress(plan.size(), plan.size(), "building the decision frame", "بناء إطار القرار");

  DecisionFrame frame = frame_from_tables(study.symbol, pulled->tables);
  pulled->tables.clear();
  derive_frame_features(frame);
  if (frame.rows() < kMinFrameRows)
    return lab_fail(fmt::format(
        "only {} five-minute rows of {} were held for {} to {}: the bundle may not cover this symbol or period",
        frame.rows(), study.symbol, day_text(study.first_day), day_text(study.last_day)));

  auto loaded = std::make_shared<LoadedFrame>();
  loaded->frame = std::make_shared<const DecisionFrame>(std::move(frame));
  LabBook book = lock_lab_book(lab);
  auto& list = book->loaded_frames;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const LoadedFrameEntry& e) { return e.key == key; }),
             list.end());
  const bool full = list.size() >= kMaxLoadedFrames;
  list.push_back({key, loaded, pulled->fingerprint});
  if (full) list.erase(list.begin());
  return FrameHandle{loaded, pulled->fingerprint};
}

}  // namespace kova::lab
