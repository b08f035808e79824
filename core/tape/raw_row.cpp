#include "core/tape/raw_row.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <boost/json.hpp>

#include <charconv>
#include <cmath>
#include <type_traits>

#include "core/base/hash.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"
#include "core/time/date_text.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::tape {

const std::array<const char*, kRawFieldCount> kRawFieldNames = {"timestamp",
                                                                "ticker",
                                                                "contract",
                                                                "expiry",
                                                                "strike",
                                                                "option_type",
                                                                "side",
                                                                "size",
                                                                "price",
                                                                "premium",
                                                                "dte",
                                                                "oi",
                                                                "bid",
                                                                "ask",
                                                                "trade_condition",
                                                                "trade_sequence",
                                                                "trade_exchange",
                                                                "n"};

RawRow read_raw_print_row(const boost::json::value& value) {
  RawRow row;
  const auto* obj = value.if_object();
  if (!obj) return row;
  for (size_t i = 0; i < kRawFieldCount; ++i) {
    auto it = obj->find(kRawFieldNames[i]);
    if (it == obj->end()) continue;
    const boost::json::value& v = it->value();
    RowValue& out = row.fields[i];
    switch (v.kind()) {
      case boost::json::kind::string:
        out = std::string(v.get_string());
        break;
      case boost::json::kind::int64:
        if (v.get_int64() < 0)
          out = v.get_int64();
        else
          out = static_cast<uint64_t>(v.get_int64());
        break;
      case boost::json::kind::uint64:
        out = v.get_uint64();
        break;
      case boost::json::kind::double_:
        out = v.get_double();
        break;
      case boost::json::kind::null:
        break;
      default:
        out = RowOther{};
        break;
    }
  }
  return row;
}

namespace raw_row_detail {

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string to_lower(std::string_view s) {
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
  }
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string remove_white(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const Utf8Char ch = utf8_char_at(s, i);
    if (!is_white_space(ch.cp)) out.append(s.substr(i, ch.len));
    i += ch.len;
  }
  return out;
}

// White space removed, then upper-cased, written over `out` (keeping its
// capacity); an ASCII text in one pass.
void assign_upper_without_white(std::string& out, std::string_view s) {
  out.resize(s.size());
  char* to = out.data();
  size_t n = 0;
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = to_upper_text(remove_white(s));
      return;
    }
    // The white space of ASCII: the space and tab to carriage return.
    if (c != ' ' && !(c >= 0x09 && c <= 0x0D)) to[n++] = ascii_upper(c);
  }
  out.resize(n);
}

// The side's code: "ask" 0, "bid" 1, anything else 2, compared in lower
// case after trimming; an ASCII text is compared in place.
uint8_t side_code(std::string_view raw) {
  const std::string_view t = trim_white_space(raw);
  if (is_ascii(t)) {
    if (t.size() != 3) return 2;
    const char a = ascii_lower(t[0]), b = ascii_lower(t[1]), c = ascii_lower(t[2]);
    if (a == 'a' && b == 's' && c == 'k') return 0;
    if (a == 'b' && b == 'i' && c == 'd') return 1;
    return 2;
  }
  const std::string side = to_lower(t);
  return side == "ask" ? 0 : side == "bid" ? 1 : 2;
}

// Whether a decimal text that a double cannot hold is too small for one (it
// then reads as 0) rather than too large: the order of its first significant
// digit plus its exponent is negative.
bool text_underflows(std::string_view t) {
  const size_t e = t.find_first_of("eE");
  const std::string_view mantissa = t.substr(0, e);
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return true;
  int64_t order = first < point ? static_cast<int64_t>(point - first) - 1
                                : -static_cast<int64_t>(first - point);
  if (e != std::string_view::npos) {
    std::string_view x = t.substr(e + 1);
    const bool negative = !x.empty() && x[0] == '-';
    if (!x.empty() && (x[0] == '-' || x[0] == '+')) x.remove_prefix(1);
    int64_t exponent = 0;
    for (char c : x) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1'000'000'000'000);
    order += negative ? -exponent : exponent;
  }
  return order < 0;
}

std::optional<double> parse_number_text(std::string_view t) {
  t = trim_white_space(t);
  if (t.empty()) return std::nullopt;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    t.remove_prefix(1);
    if (t.empty() || t[0] == '+' || t[0] == '-') return std::nullopt;
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (ptr != t.data() + t.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too small reads as 0; too large is no finite number and is refused below.
    v = text_underflows(t) ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

// A number or none, given back in registers (an optional<double> comes back
// through memory and stalls the caller's read of it).
struct Number {
  double value = 0;
  bool ok = false;
  explicit operator bool() const { return ok; }
  double operator*() const { return value; }
};

[[gnu::noinline]] Number text_number(std::string_view t) {
  const auto v = parse_number_text(t);
  if (!v || !std::isfinite(*v)) return {};
  return {*v, true};
}

// A finite number from any loose value.
inline Number number_of(const RowValueRef& v) {
  switch (v.index()) {
    case 1:
      return text_number(*std::get_if<std::string_view>(&v));
    case 2:
      return {static_cast<double>(*std::get_if<int64_t>(&v)), true};
    case 3:
      return {static_cast<double>(*std::get_if<uint64_t>(&v)), true};
    case 4: {
      const double d = *std::get_if<double>(&v);
      return {d, std::isfinite(d)};
    }
    default:
      return {};
  }
}

std::string_view text_of(const RowValueRef& v) {
  if (auto* s = std::get_if<std::string_view>(&v)) return *s;
  return {};
}

// `to_upper_text` written over `out`, keeping its capacity.
void assign_upper(std::string& out, std::string_view s) {
  out.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = to_upper_text(s);
      return;
    }
    out[i] = ascii_upper(c);
  }
}


// The contract half of a row, as `raw_row_contract` documents it, written
// over the caller's fields; false when the row names no usable contract.
bool read_row_contract(const RawRowRef& row, std::string& ticker, std::string& contract, uint8_t& right,
                       double& strike, std::optional<int64_t>& expiry_day) {
  const std::string_view type = trim_white_space(text_of(row[RawField::option_type]));
  if (type.empty()) return false;
  if (type[0] == 'P' || type[0] == 'p')
    right = 1;
  else if (type[0] == 'C' || type[0] == 'c')
    right = 0;
  else
    return false;

  assign_upper(ticker, trim_white_space(text_of(row[RawField::ticker])));
  if (ticker.empty() || ticker.size() > 12) return false;

  assign_upper_without_white(contract, text_of(row[RawField::contract]));
  const RowValueRef& ev = row[RawField::expiry];
  expiry_day.reset();
  if (auto* s = std::get_if<std::string_view>(&ev))
    expiry_day = parse_date_epoch_day(*s);
  else if (auto* u = std::get_if<uint64_t>(&ev))
    expiry_day = parse_date_epoch_day(std::to_string(*u));
  else if (auto* i = std::get_if<int64_t>(&ev))
    expiry_day = parse_date_epoch_day(std::to_string(*i));
  else if (auto* d = std::get_if<double>(&ev))
    expiry_day = display_text_epoch_day(*d);
  const auto s = number_of(row[RawField::strike]);
  strike = s && *s > 0 ? *s : 0;
  return true;
}

int64_t trunc_saturating(double x) {
  if (x >= 9.223372036854775807e18) return INT64_MAX;
  if (x <= -9.223372036854775808e18) return INT64_MIN;
  return static_cast<int64_t>(std::trunc(x));
}

}  // namespace raw_row_detail

std::optional<int64_t> display_text_epoch_day(double value) {
  if (!std::isfinite(value) || value != std::trunc(value) || value < 0 || value >= 1e8)
    return std::nullopt;
  return parse_date_epoch_day(std::to_string(static_cast<int64_t>(value)));
}

RawRowRef raw_row_ref(const RawRow& row) {
  RawRowRef out;
  for (size_t i = 0; i < kRawFieldCount; ++i) {
    out.fields[i] = std::visit(
        [](const auto& v) -> RowValueRef {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
            return std::string_view(v);
          else
            return v;
        },
        row.fields[i]);
  }
  return out;
}

std::optional<RowContract> raw_row_contract(const RawRow& row) {
  RowContract c;
  if (!raw_row_detail::read_row_contract(raw_row_ref(row), c.ticker, c.contract, c.right, c.strike,
                                         c.expiry_day))
    return std::nullopt;
  return c;
}

std::optional<IncomingPrint> raw_row_to_print(const RawRow& row) {
  IncomingPrint p;
  if (!raw_row_to_print_into(raw_row_ref(row), p)) return std::nullopt;
  return p;
}

bool raw_row_to_print_into(const RawRowRef& row, IncomingPrint& p) {
  using namespace raw_row_detail;
  const std::string_view ts = text_of(row[RawField::timestamp]);
  const auto time = parse_iso_utc_ms(ts);
  if (!time) return false;
  p.time_us = *time;

  if (!read_row_contract(row, p.ticker, p.contract, p.right, p.strike, p.expiry_day)) return false;

  const auto size = number_of(row[RawField::size]);
  if (!size || !(*size >= 1.0 && *size < 1'000'000'000.0)) return false;
  p.size = static_cast<int64_t>(std::round(*size));

  const auto premium = number_of(row[RawField::premium]);
  if (!premium || *premium < 0 || !(*premium < 10'000'000'000'000.0)) return false;
  p.premium_cents = static_cast<int64_t>(std::round(*premium * 100.0));

  p.dte.reset();
  if (const auto expiry = p.expiry_day) {
    const int64_t today = ny_day_from_ms(time_math::floor_div(p.time_us, 1000));
    p.dte = static_cast<int32_t>(std::clamp<int64_t>(*expiry - today, 0, 100'000));
  } else if (auto dte = number_of(row[RawField::dte]); dte && *dte > 0 && *dte < 100'000) {
    p.dte = static_cast<int32_t>(std::trunc(*dte));
  }

  p.side = side_code(text_of(row[RawField::side]));

  const auto seq = number_of(row[RawField::trade_sequence]);
  p.trade_sequence = seq ? trunc_saturating(*seq) : -1;
  const auto exch = number_of(row[RawField::trade_exchange]);
  p.trade_exchange = exch ? trunc_saturating(*exch) : -1;

  SipHasher13 h;
  h.write(p.contract);
  h.write_u8(0xff);
  h.write(p.ticker);
  h.write_u8(0xff);
  h.write_u64(static_cast<uint64_t>(p.trade_sequence));
  h.write_u64(static_cast<uint64_t>(p.trade_exchange));
  h.write(ts);
  h.write_u8(0xff);
  p.identity = h.finish();

  const auto price = number_of(row[RawField::price]);
  p.price = price ? *price : 0;
  const auto oi = number_of(row[RawField::oi]);
  p.oi = oi && *oi > 0 ? static_cast<uint64_t>(trunc_saturating(*oi)) : 0;
  const auto cond = number_of(row[RawField::trade_condition]);
  p.trade_condition =
      cond ? static_cast<int32_t>(std::trunc(std::clamp(*cond, -2147483648.0, 2147483647.0))) : -1;
  const auto bid = number_of(row[RawField::bid]);
  p.bid = bid && *bid > 0 ? *bid : 0;
  const auto ask = number_of(row[RawField::ask]);
  p.ask = ask && *ask > 0 ? *ask : 0;
  const auto n = number_of(row[RawField::n]);
  p.n.reset();
  if (n && *n >= 1 && *n < 9'000'000'000'000'000.0) p.n = static_cast<uint64_t>(*n);
  return true;
}

}  // namespace kova::tape
