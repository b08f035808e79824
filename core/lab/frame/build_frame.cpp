#include "core/lab/frame/build_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>

#include <fmt/format.h>

#include "core/lab/frame/frame_columns.h"
#include "core/lab/frame/frame_features.h"
#include "core/time/market_calendar.h"

namespace kova::lab {

namespace {

constexpr double kCellNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kBarMs = 300'000;

// Reads a part's rows across its chunks by column name: a name the part's
// columns lack is missing everywhere; otherwise each chunk gives its first
// column of that name (a chunk without one gives nothing there).
class PartReader {
 public:
  PartReader(const PartHistory& part, const std::vector<std::string_view>& names) : part_(part) {
    for (const auto& chunk : part.chunks) {
      std::vector<std::ptrdiff_t> cols;
      for (std::string_view n : names) {
        const bool in_part = std::find(part.columns.begin(), part.columns.end(), n) != part.columns.end();
        const auto& cc = chunk->table.columns;
        auto it = std::find(cc.begin(), cc.end(), n);
        cols.push_back(in_part && it != cc.end() ? it - cc.begin() : -1);
      }
      maps_.push_back(std::move(cols));
    }
  }
  template <class F>
  void for_each_row(F&& f) const {
    for (std::size_t c = 0; c < part_.chunks.size(); ++c)
      for (const boost::json::array& row : part_.chunks[c]->table.rows) f(row, maps_[c].data());
  }
  std::size_t row_count() const {
    std::size_t n = 0;
    for (const auto& c : part_.chunks) n += c->table.rows.size();
    return n;
  }

 private:
  const PartHistory& part_;
  std::vector<std::vector<std::ptrdiff_t>> maps_;
};

const boost::json::value* page_cell(const boost::json::array& row, std::ptrdiff_t c) {
  return c >= 0 && static_cast<std::size_t>(c) < row.size() ? &row[static_cast<std::size_t>(c)] : nullptr;
}

// A JSON integer that fits 64 signed bits, or a date-time text.
std::optional<int64_t> time_cell(const boost::json::array& row, std::ptrdiff_t c) {
  const boost::json::value* v = page_cell(row, c);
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
  const boost::json::value* v = page_cell(row, c);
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

void build_bar_grid(DecisionFrame& f, const PartHistory& bars) {
  enum { kTs, kKnown, kOpen };
  const PartReader reader(bars, {"ts", "known_at", "open", "high", "low", "close", "volume", "vwap"});
  struct Entry {
    int64_t ts;
    const boost::json::array* row;
    const std::ptrdiff_t* cols;
  };
  std::vector<Entry> order;
  order.reserve(reader.row_count());
  reader.for_each_row([&](const boost::json::array& row, const std::ptrdiff_t* cols) {
    if (auto t = time_cell(row, cols[kTs])) order.push_back({*t, &row, cols});
  });
  const auto earlier = [](const Entry& a, const Entry& b) { return a.ts < b.ts; };
  // Pages come in time order: check before paying for a merge sort.
  if (!std::is_sorted(order.begin(), order.end(), earlier)) std::stable_sort(order.begin(), order.end(), earlier);
  order.erase(std::unique(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.ts == b.ts; }),
              order.end());
  std::vector<double> values[6];
  for (auto& v : values) v.reserve(order.size());
  f.ts.reserve(order.size());
  f.day.reserve(order.size());
  f.tod.reserve(order.size());
  for (const Entry& e : order) {
    const int64_t close_ms = e.ts + kBarMs;
    const NyDayMinute dm = ny_day_minute(close_ms);
    const double close = number_cell(*e.row, e.cols[kOpen + 3]);
    if (!(close > 0.0) || dm.minute < 571 || dm.minute > 960) continue;
    const bool usable = !known_late(*e.row, e.cols[kKnown], close_ms);
    f.ts.push_back(close_ms);
    f.day.push_back(dm.day);
    f.tod.push_back(dm.minute - 570);
    for (int k = 0; k < 6; ++k) values[k].push_back(usable || k == 0 ? number_cell(*e.row, e.cols[kOpen + k]) : kCellNaN);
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

// time → the wanted cells of the part's last row with that time, over the
// rows known by their own time (+ key_shift). Cells live in one flat list.
struct JoinTable {
  std::unordered_map<int64_t, std::size_t> at;  // time → first cell of its row
  std::vector<double> cells;
  std::size_t width = 0;

  // The columns of the wanted cells at each of `times`, NaN where missing.
  std::vector<std::vector<double>> columns_at(std::span<const int64_t> times) const {
    std::vector<std::vector<double>> out(width, std::vector<double>(times.size(), kCellNaN));
    for (std::size_t i = 0; i < times.size(); ++i) {
      auto it = at.find(times[i]);
      if (it == at.end()) continue;
      for (std::size_t k = 0; k < width; ++k) out[k][i] = cells[it->second + k];
    }
    return out;
  }
};

JoinTable time_table(const PartHistory& part, const std::vector<std::string_view>& wanted, int64_t key_shift) {
  std::vector<std::string_view> names{"ts", "known_at"};
  names.insert(names.end(), wanted.begin(), wanted.end());
  const PartReader reader(part, names);
  JoinTable out;
  out.width = wanted.size();
  out.at.reserve(reader.row_count());
  out.cells.reserve(reader.row_count() * wanted.size());
  reader.for_each_row([&](const boost::json::array& row, const std::ptrdiff_t* cols) {
    const auto stamp = time_cell(row, cols[0]);
    if (!stamp || known_late(row, cols[1], *stamp + key_shift)) return;
    auto [it, fresh] = out.at.try_emplace(*stamp + key_shift, out.cells.size());
    if (fresh) out.cells.resize(out.cells.size() + wanted.size());
    for (std::size_t k = 0; k < wanted.size(); ++k) out.cells[it->second + k] = number_cell(row, cols[2 + k]);
  });
  return out;
}

void join_options(DecisionFrame& f, const PartHistory& t, OptionsBucket bucket) {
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
  std::vector<std::vector<double>> cols = time_table(t, wanted, 0).columns_at(f.ts);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    for (double& x : cols[k]) x *= fields[k].scale;
    add_column(f, fields[k].column, std::move(cols[k]), ColumnKind::base);
  }
  f.sources.push_back(bucket == OptionsBucket::front  ? DataBlock::front
                      : bucket == OptionsBucket::week ? DataBlock::week
                                                      : DataBlock::month);
}

void join_flow(DecisionFrame& f, const PartHistory& t) {
  const std::vector<std::vector<double>> cols =
      time_table(t, {"net_premium", "total_premium", "call_premium", "put_premium"}, kBarMs).columns_at(f.ts);
  const std::vector<double>&net = cols[0], &total = cols[1], &call = cols[2], &put = cols[3];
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

DecisionFrame frame_from_parts(std::string_view symbol, const std::map<BundlePart, PartHistory>& parts) {
  DecisionFrame f;
  f.symbol = std::string(symbol);
  static const PartHistory kEmpty;
  auto bars = parts.find(BundlePart::bars());
  build_bar_grid(f, bars == parts.end() ? kEmpty : bars->second);
  for (OptionsBucket b : {OptionsBucket::front, OptionsBucket::week, OptionsBucket::month})
    if (auto it = parts.find(BundlePart::options(b)); it != parts.end()) join_options(f, it->second, b);
  if (auto it = parts.find(BundlePart::flow()); it != parts.end()) join_flow(f, it->second);
  return f;
}

DecisionFrame frame_from_tables(std::string_view symbol, const std::map<BundlePart, PageTable>& tables) {
  std::map<BundlePart, PartHistory> parts;
  for (const auto& [part, table] : tables) parts[part].append(std::make_shared<const HistoryChunk>(HistoryChunk{table}));
  return frame_from_parts(symbol, parts);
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

  DecisionFrame frame = frame_from_parts(study.symbol, pulled->parts);
  pulled->parts.clear();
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
