#include "core/lab/frame/frame_columns.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace kova::lab {

namespace {

constexpr double kColumnNaN = std::numeric_limits<double>::quiet_NaN();

using Blk = DataBlock;
constexpr LabVariable kLabVariables[] = {
    {"close", "price", "the bar's close (known at T)", "إغلاق الشمعة", Blk::bars},
    {"open", "price", "the bar's open", "افتتاح الشمعة", Blk::bars},
    {"high", "price", "the bar's high", "أعلى الشمعة", Blk::bars},
    {"low", "price", "the bar's low", "أدنى الشمعة", Blk::bars},
    {"volume", "shares", "the bar's volume (0 for an index)", "حجم الشمعة (صفر للمؤشر)", Blk::bars},
    {"vwap_dev", "bp", "close against the session's running VWAP of bar VWAPs (stocks / ETFs)",
     "الإغلاق مقابل متوسط الجلسة المرجّح بالحجم", Blk::bars},
    {"ret_5m", "bp", "log return of the last 5 minutes", "عائد آخر 5 دقائق", Blk::bars},
    {"ret_15m", "bp", "log return of the last 15 minutes", "عائد آخر 15 دقيقة", Blk::bars},
    {"ret_30m", "bp", "log return of the last 30 minutes (same session)", "عائد آخر 30 دقيقة", Blk::bars},
    {"ret_60m", "bp", "log return of the last 60 minutes (same session)", "عائد آخر 60 دقيقة", Blk::bars},
    {"ret_day", "bp", "return since the session's first open", "العائد منذ افتتاح الجلسة", Blk::bars},
    {"gap", "bp", "the session's opening gap against the previous session's last close",
     "فجوة الافتتاح مقابل إغلاق الجلسة السابقة", Blk::bars},
    {"rv_1h", "% a year", "realised volatility of the last hour (12 bars, same session)", "التذبذب المحقق لآخر ساعة",
     Blk::bars},
    {"rv_1d", "% a year", "realised volatility of the last 78 intraday 5-minute returns (overnight gaps left out)",
     "التذبذب المحقق لآخر 78 عائداً خلال الجلسات", Blk::bars},
    {"high_rv", "0/1", "rv_1d above the median of prior sessions' closing rv_1d",
     "التذبذب المحقق فوق القيمة الوسطى للجلسات السابقة", Blk::bars},
    {"trend_up", "0/1", "close above its mean of the last 78 bars", "الإغلاق فوق متوسط آخر 78 شمعة", Blk::bars},
    {"tod", "minutes", "minutes since 09:30 New York at the decision (5 = first bar's close)",
     "الدقائق منذ 09:30 بتوقيت نيويورك", Blk::bars},
    {"hour", "hour", "New York hour of the decision", "ساعة القرار بتوقيت نيويورك", Blk::bars},
    {"weekday", "1-5", "1 = Monday … 5 = Friday", "1 = الاثنين … 5 = الجمعة", Blk::bars},
    {"first_30m", "0/1", "decision within the first 30 minutes", "القرار في أول 30 دقيقة", Blk::bars},
    {"last_30m", "0/1", "decision within the last 30 minutes", "القرار في آخر 30 دقيقة", Blk::bars},
    {"or_high", "price", "high of the first 30 minutes (known from 10:00)", "أعلى أول 30 دقيقة (معروف من 10:00)",
     Blk::bars},
    {"or_low", "price", "low of the first 30 minutes (known from 10:00)", "أدنى أول 30 دقيقة", Blk::bars},
    {"above_or", "0/1", "close above the 30-minute opening range high", "الإغلاق فوق أعلى نطاق الافتتاح", Blk::bars},
    {"below_or", "0/1", "close below the 30-minute opening range low", "الإغلاق تحت أدنى نطاق الافتتاح", Blk::bars},
    {"spot", "price", "underlying level in the options snapshot", "سعر الأصل في لقطة الخيارات", Blk::front},
    {"atm_iv", "vol %", "ATM implied volatility, front expiry", "التذبذب الضمني عند السعر، أقرب استحقاق", Blk::front},
    {"iv_week", "vol %", "ATM implied volatility, weekly bucket", "التذبذب الضمني، فئة الأسبوع", Blk::week},
    {"iv_month", "vol %", "ATM implied volatility, month bucket (~30 days)", "التذبذب الضمني، فئة الشهر", Blk::month},
    {"rr_25d", "vol %", "25-delta risk reversal (call IV − put IV), front", "انعكاس المخاطر 25 دلتا", Blk::front},
    {"bf_25d", "vol %", "25-delta butterfly, front", "الفراشة 25 دلتا", Blk::front},
    {"net_gex", "USD bn per 1 %", "net gamma exposure, front", "صافي التعرض لغاما", Blk::front},
    {"gamma_flip", "price", "gamma flip level, front", "مستوى انقلاب غاما", Blk::front},
    {"call_wall", "price", "call wall, front", "جدار الكول", Blk::front},
    {"put_wall", "price", "put wall, front", "جدار البوت", Blk::front},
    {"net_dex", "USD bn", "net delta exposure, front", "صافي التعرض لدلتا", Blk::front},
    {"net_vanna", "model units", "net vanna, front", "صافي فانا", Blk::front},
    {"net_charm", "model units", "net charm, front", "صافي تشارم", Blk::front},
    {"dist_flip", "%", "(close − gamma flip) / close × 100", "المسافة إلى انقلاب غاما %", Blk::front},
    {"above_flip", "0/1", "close above the gamma flip (positive-gamma regime); also `regime`",
     "الإغلاق فوق انقلاب غاما (نظام غاما موجب)", Blk::front},
    {"regime", "0/1", "same as above_flip", "مثل above_flip", Blk::front},
    {"dist_call_wall", "%", "(call wall − close) / close × 100", "المسافة إلى جدار الكول %", Blk::front},
    {"dist_put_wall", "%", "(close − put wall) / close × 100", "المسافة إلى جدار البوت %", Blk::front},
    {"gex_pos", "0/1", "net gamma exposure above zero", "صافي غاما موجب", Blk::front},
    {"iv_rank", "0-100",
     "IV rank (where today's IV sits between its 52-week low and high): (IV now − 52-week low) / (52-week high − "
     "low) × 100 of the month bucket's closing IV of PRIOR sessions (≥ 60 sessions held)",
     "رتبة التذبذب الضمني (موقع التذبذب الضمني اليوم بين أدنى وأعلى مستوى له في 52 أسبوعاً) من إغلاقات الجلسات "
     "السابقة فقط",
     Blk::month},
    {"iv_pct", "0-100", "IV percentile: share of prior sessions (≤ 252) whose closing IV was below IV now",
     "مئين التذبذب الضمني", Blk::month},
    {"term_slope", "vol points", "month IV − front IV (positive = upward term structure)", "ميل هيكل الآجال",
     Blk::month},
    {"iv_chg_1d", "vol points", "front ATM IV against the previous session's closing value",
     "تغير التذبذب الضمني عن إغلاق الجلسة السابقة", Blk::front},
    {"flow_net", "USD m", "net option premium of the bar (bought − sold)", "صافي علاوة الخيارات في الشمعة", Blk::flow},
    {"flow_imb", "-1..1", "net / total premium of the bar", "عدم توازن التدفق", Blk::flow},
    {"flow_imb_30m", "-1..1", "net / total premium of the last 30 minutes, same session",
     "عدم توازن التدفق لآخر 30 دقيقة", Blk::flow},
    {"flow_calls_puts", "-1..1", "(call − put premium) / (call + put premium) of the bar", "الكول مقابل البوت",
     Blk::flow},
};
static_assert(std::size(kLabVariables) == 52);

// "fwd_<n>m": the n between, or nothing when it does not read as an unsigned
// decimal (optional "+", digits only, within 64 bits).
std::optional<uint64_t> forward_minutes(std::string_view name) {
  if (name.size() < 6 || !name.starts_with("fwd_") || !name.ends_with("m")) return std::nullopt;
  std::string_view digits = name.substr(4, name.size() - 5);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

}  // namespace

std::span<const LabVariable> lab_variables() { return kLabVariables; }

void add_column(DecisionFrame& frame, std::string_view name, std::vector<double> values, ColumnKind kind) {
  for (double& v : values)
    if (!std::isfinite(v)) v = kColumnNaN;
  FrameColumn col{std::move(values), kind};
  auto it = frame.columns.find(name);
  if (it != frame.columns.end()) it->second = std::move(col);
  else frame.columns.emplace(std::string(name), std::move(col));
}

std::vector<double> column_at_times(std::span<const int64_t> times, const TimeTable& table, std::size_t k) {
  std::vector<double> out(times.size(), kColumnNaN);
  if (table.empty()) return out;
  for (std::size_t i = 0; i < times.size(); ++i) {
    auto it = table.find(times[i]);
    if (it != table.end() && k < it->second.size()) out[i] = it->second[k];
  }
  return out;
}

std::vector<double> forward_return_column(const DecisionFrame& frame, std::size_t k) {
  const std::size_t rows = frame.rows();
  std::vector<double> out(rows, kColumnNaN);
  const FrameColumn* close = frame.find("close");
  if (!close) return out;
  const std::vector<double>& c = close->values;
  for (std::size_t j = 0; j + k < rows; ++j)
    if (frame.day[j + k] == frame.day[j]) out[j] = 10'000.0 * std::log(c[j + k] / c[j]);
  return out;
}

LabResult<FrameColumnRef> frame_column(const DecisionFrame& frame, std::string_view name) {
  if (const FrameColumn* col = frame.find(name)) return FrameColumnRef{col->kind, &col->values, {}};
  if (auto n = forward_minutes(name)) {
    if (*n % 5 != 0 || *n < 5 || *n > 390) return lab_fail("fwd_<n>m: n is 5 to 390 minutes in steps of 5");
    return FrameColumnRef{ColumnKind::target, nullptr, forward_return_column(frame, static_cast<std::size_t>(*n / 5))};
  }
  if (name == "fwd_close") {
    const std::size_t rows = frame.rows();
    std::vector<double> out(rows, kColumnNaN);
    if (const FrameColumn* close = frame.find("close")) {
      const std::vector<double>& c = close->values;
      for (std::size_t i = 0; i < rows;) {
        std::size_t e = i;
        while (e + 1 < rows && frame.day[e + 1] == frame.day[i]) ++e;
        for (std::size_t r = i; r < e; ++r) out[r] = 10'000.0 * std::log(c[e] / c[r]);
        i = e + 1;
      }
    }
    return FrameColumnRef{ColumnKind::target, nullptr, std::move(out)};
  }
  std::string hint;
  for (const LabVariable& v : kLabVariables)
    if (v.name == name) {
      hint = fmt::format(" ('{}' needs the {} data, which this study did not load: name it in the hypothesis)", name,
                         data_block_name(v.block));
      break;
    }
  std::string list;
  for (const auto& [col, _] : frame.columns) {
    if (col == "vwap" || col == "next_open") continue;
    if (!list.empty()) list += ", ";
    list += col;
  }
  return lab_fail(fmt::format("unknown variable '{}'{}; variables: {}, fwd_<n>m (targets)", name, hint, list));
}

}  // namespace kova::lab
