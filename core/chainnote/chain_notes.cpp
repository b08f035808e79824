#include "core/chainnote/chain_notes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/agentread/greeks_tick.h"
#include "core/chain/chain_answer.h"
#include "core/chain/chain_store.h"
#include "core/greeks/greeks_board.h"
#include "core/json/fields.h"
#include "core/time/market_calendar.h"

namespace kova::chainnote {

namespace {

std::string_view pick(bool arabic, std::string_view en, std::string_view ar) { return arabic ? ar : en; }

// New York wall-clock seconds of a ms time (floored to whole seconds).
int64_t chain_ny_local_s(int64_t ms) {
  const int64_t s = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  return s + ny_utc_offset(s);
}

int64_t floor_div_day(int64_t s) { return s / 86400 - (s % 86400 < 0 ? 1 : 0); }

std::string chain_hhmm(int64_t ms) { return fmt_hhmm_ny(ms); }

bool chain_any_closed(const ChainFreshness& f) {
  return std::any_of(f.warnings.begin(), f.warnings.end(), [](const ChainStamp& s) { return s.kind == 2; });
}

std::string_view chain_word(const ChainFreshness& f, bool arabic) {
  return chain_any_closed(f) ? pick(arabic, "CLOSED", "مغلق") : pick(arabic, "STALE", "قديم");
}

// A number or a number text of a row's key; none for other kinds.
std::optional<double> chain_key_number(const boost::json::object& row, std::string_view key) {
  const auto* v = row.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  if (v->is_double()) return v->get_double();
  if (v->is_string()) return parse_float_text(v->get_string());
  return std::nullopt;
}

}  // namespace

std::string age_old_text(int64_t age_ms, bool arabic) {
  const double s = static_cast<double>(std::max<int64_t>(age_ms, 0)) / 1000.0;
  if (s < 60) return fmt::format(fmt::runtime(pick(arabic, "{:.1f} s old", "عمرها {:.1f} ث")), s);
  const double m = s / 60;
  const int64_t whole = std::isnan(m) ? 0 : m >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(m);
  return fmt::format(fmt::runtime(pick(arabic, "{} min old", "عمرها {} د")), whole);
}

std::string localize_missing_reason(std::string_view reason, bool arabic) {
  if (!arabic) return std::string(reason);
  static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
      {"the tape is not being read yet", "الشريط غير مقروء بعد"},
      {"no live price for this symbol now", "لا سعر مباشر لهذا الرمز الآن"},
      {"the option chain has not arrived yet", "لم تصل سلسلة العقود بعد"},
      {"no contract of the chain is still open", "لا عقود سارية في السلسلة"},
      {"no reference level on the replayed tape yet", "لا مستوى مرجعي في الشريط المُعاد بعد"},
  };
  for (const auto& [en, ar] : kReasons)
    if (reason == en) return std::string(ar);
  return std::string(reason);
}

std::string chain_stamp_note(const ChainStamp& s, bool arabic) {
  switch (s.kind) {
    case 1: {
      if (arabic) return "اللقطة " + age_old_text(s.ms, true);
      std::string age = age_old_text(s.ms, false);
      age.resize(age.size() - 4);  // without " old"
      return "the snapshot is " + age + " old";
    }
    case 2:
      return fmt::format(fmt::runtime(pick(arabic,
                                           "taken at {} NY while the market was closed: the last session's prices",
                                           "أُخذت {} بتوقيت نيويورك والسوق مغلق: أسعار الجلسة السابقة")),
                         chain_hhmm(s.ms));
    case 3:
      return fmt::format(fmt::runtime(pick(arabic, "mixed price stamps in the chain ({:.2f}%)",
                                           "أسعار مختلطة في السلسلة ({:.2f}٪)")),
                         s.a);
    case 4:
      return fmt::format(fmt::runtime(pick(arabic, "chain price {:.2f} vs parity {:.2f} ({:.2f}%)",
                                           "سعر السلسلة {:.2f} مقابل التكافؤ {:.2f} ({:.2f}٪)")),
                         s.a, s.b, s.c);
    case 5: {
      const std::string_view label = s.flag ? pick(arabic, "the reference level now", "المستوى المرجعي الآن")
                                            : pick(arabic, "the price now", "السعر الآن");
      return fmt::format(fmt::runtime(pick(arabic, "chain price {:.2f} vs {} {:.2f} ({:.2f}%)",
                                           "سعر السلسلة {:.2f} مقابل {} {:.2f} ({:.2f}٪)")),
                         s.a, label, s.b, s.c);
    }
    default:
      return std::string(pick(arabic, "the chain carries no time", "السلسلة بلا وقت"));
  }
}

std::optional<double> row_underlying_price(const boost::json::value* rows, size_t count, size_t& at) {
  while (at < count) {
    const auto* row = rows[at++].if_object();
    if (!row) continue;
    for (std::string_view key : {"Underlying Price", "underlying_price", "UnderlyingPrice", "Underlying_Price"}) {
      const auto v = chain_key_number(*row, key);
      if (!v) continue;
      if (*v > 0 && std::isfinite(*v)) return v;
      break;  // the first key that counts decides
    }
  }
  return std::nullopt;
}

std::optional<std::string> trading_call_leg_key(const boost::json::value* rows, size_t count, size_t& at) {
  while (at < count) {
    const auto* row = rows[at++].if_object();
    if (!row) continue;
    const auto strike = chain_key_number(*row, "strike");
    if (!strike || !std::isfinite(*strike)) continue;
    const auto* type = row->if_contains("type");
    const auto* right = row->if_contains("optionType");
    const bool sell = type && type->is_string() && type->get_string() == "SELL";
    const bool put = right && right->is_string() && right->get_string() == "PUT";
    return fmt::format("{}{}{}", sell ? "-" : "+", *strike, put ? "P" : "C");
  }
  return std::nullopt;
}

ChainSummary parse_chain_rows(const boost::json::value& answer) {
  ChainSummary out;
  const ChainAnswer chain = parse_chain_answer(answer);
  out.stamp_text = chain.stamp;
  std::vector<double> prices;
  if (const auto* obj = answer.if_object()) {
    if (const auto* data = obj->if_contains("data"); data && data->is_array()) {
      const auto& list = data->get_array();
      size_t at = 0;
      while (const auto p = row_underlying_price(list.data(), list.size(), at)) prices.push_back(*p);
    }
  }
  if (!prices.empty()) {
    std::sort(prices.begin(), prices.end());
    out.min_price = prices.front();
    out.max_price = prices.back();
    out.chain_price = prices[prices.size() / 2];
  }
  out.time = timestamp_text_ms(out.stamp_text);
  // Parity at the earliest expiry: the strike where call and put are closest.
  if (!chain.rows.empty()) {
    int64_t first = chain.rows.front().expiry_day;
    for (const ChainRow& r : chain.rows) first = std::min(first, r.expiry_day);
    std::map<double, std::pair<std::optional<double>, std::optional<double>>> by_strike;
    for (const ChainRow& r : chain.rows) {
      if (r.expiry_day != first || !(r.strike > 0) || !(r.mid > 0)) continue;
      auto& pair = by_strike[r.strike];
      (r.right == 0 ? pair.first : pair.second) = r.mid;
    }
    std::optional<std::pair<double, double>> best;  // strike, call - put
    for (const auto& [strike, pair] : by_strike) {
      if (!pair.first || !pair.second) continue;
      const double diff = *pair.first - *pair.second;
      if (!best || std::fabs(diff) < std::fabs(best->second)) best = std::pair{strike, diff};
    }
    if (best && best->first + best->second > 0) out.parity_price = best->first + best->second;
  }
  return out;
}

ChainFreshness chain_freshness_marks(const ChainSummary& summary, int64_t now_ms,
                                     const std::optional<FreshnessQuote>& quote) {
  ChainFreshness f;
  f.time = summary.time;
  f.now_ms = now_ms;
  if (!summary.time) {
    f.warnings.push_back(ChainStamp{0});
  } else {
    const int64_t local = chain_ny_local_s(*summary.time);
    const int64_t day = floor_div_day(local);
    const int64_t sod = local - day * 86400;
    const int64_t close = is_us_half_day(day) ? 46'800 : 57'600;
    if (is_us_trading_day(day) && sod >= 34'200 && sod < close) {
      const int64_t age = now_ms - *summary.time;
      if (age > 600'000) f.warnings.push_back(ChainStamp{1, 0, age});
    } else {
      f.warnings.push_back(ChainStamp{2, 0, *summary.time});
    }
  }
  if (summary.max_price > 0) {
    const double spread = (summary.max_price - summary.min_price) / summary.max_price * 100;
    if (spread > 0.3) f.warnings.push_back(ChainStamp{3, 0, 0, spread});
  }
  if (summary.parity_price && summary.chain_price > 0) {
    const double p = *summary.parity_price;
    const double diff = std::fabs(summary.chain_price - p) / p * 100;
    if (diff > 0.3) f.warnings.push_back(ChainStamp{4, 0, 0, summary.chain_price, p, diff});
  }
  if (quote && quote->state == 0 && quote->price > 0 && summary.chain_price > 0) {
    const double v = quote->price;
    const double diff = std::fabs(summary.chain_price - v) / v * 100;
    if (diff > 0.3)
      f.warnings.push_back(ChainStamp{5, static_cast<uint8_t>(quote->reference ? 1 : 0), 0, summary.chain_price, v, diff});
  }
  return f;
}

std::string format_stamp_ny(int64_t t_ms, int64_t reference_ms) {
  const int64_t local = chain_ny_local_s(t_ms);
  const int64_t day = floor_div_day(local);
  const int64_t sod = local - day * 86400;
  const std::string hhmm = fmt::format("{:02}:{:02}", sod / 3600, (sod % 3600) / 60);
  if (day == floor_div_day(chain_ny_local_s(reference_ms))) return hhmm;
  const CivilDate d = civil_from_days(day);
  return fmt::format("{:04}-{:02}-{:02} {}", d.year, d.month, d.day, hhmm);
}

std::string chain_freshness_badge(const ChainFreshness& f, bool arabic) {
  const std::string stamp = f.time ? format_stamp_ny(*f.time, f.now_ms) : std::string("\u2013");
  if (f.warnings.empty()) return stamp;
  return fmt::format("{} · {}", stamp, chain_word(f, arabic));
}

std::optional<std::string> chain_status_text(const GreeksBoard* board, bool live, const ChainFreshness& f,
                                             bool arabic) {
  if ((board && live && board->figures) || f.warnings.empty()) return std::nullopt;
  std::string stamp;
  if (f.time)
    stamp = fmt::format("{} NY · {}", format_stamp_ny(*f.time, f.now_ms), age_old_text(f.now_ms - *f.time, arabic));
  std::string notes;
  for (const ChainStamp& s : f.warnings) {
    if (!notes.empty()) notes += " · ";
    notes += chain_stamp_note(s, arabic);
  }
  std::string text = fmt::format(fmt::runtime(pick(arabic, "{} · chain of {} · {}", "{} · سلسلة {} · {}")),
                                 chain_word(f, arabic), stamp, notes);
  if (board && !board->message.empty())
    text = fmt::format(fmt::runtime(pick(arabic, "{} · not live: {}", "{} · ليست مباشرة: {}")), text,
                       localize_missing_reason(board->message, arabic));
  return text;
}

ProvenanceText greeks_provenance_text(const GreeksBoard* board, bool live, std::string_view snapshot_stamp,
                                      bool arabic, const ProvenanceInputs& in) {
  ProvenanceText out;
  const auto set_rgb = [&](const uint8_t (&rgb)[3]) { std::copy(rgb, rgb + 3, out.rgb); };
  if (board && live && board->figures) {
    const BoardFigures& fig = *board->figures;
    const int64_t stamp = board->clock_ms;
    if (in.record_draw) agentread::record_greeks_draw(board->symbol, in.now_ms - stamp, in.mono_ns);
    const int64_t age = in.price_time_ms ? in.now_ms - std::min(*in.price_time_ms, stamp) : in.now_ms - stamp;
    const bool reference = board->price_source == "reference";
    const std::string_view source =
        reference ? pick(arabic, "parity reference", "مرجعي من التكافؤ") : pick(arabic, "feed", "تغذية");
    std::string oi_date;
    if (board->prev_weekday) {
      const CivilDate d = civil_from_days(*board->prev_weekday);
      oi_date = fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
    }
    if (age <= 2000) {
      out.header = fmt::format(fmt::runtime(pick(arabic, "Live greeks · {} · price {:.2f} ({}) · OI as of {} close",
                                                 "يونانيات مباشرة · {} · السعر {:.2f} ({}) · الفائدة المفتوحة من إغلاق {}")),
                               age_old_text(age, arabic), fig.spot, source, oi_date);
      set_rgb(kTealRgb);
    } else {
      out.header = fmt::format(
          fmt::runtime(pick(arabic, "STALE · greeks on a price {} · price {:.2f} ({}) · OI as of {} close",
                            "قديم · يونانيات على سعر {} · السعر {:.2f} ({}) · الفائدة المفتوحة من إغلاق {}")),
          age_old_text(age, arabic), fig.spot, source, oi_date);
      set_rgb(kOrangeRgb);
    }
    std::string provenance = board->price_note;
    if (arabic) {
      if (reference)
        provenance = "المستوى المرجعي على هذا الجهاز: نموذج من أسعار الخيارات، وليس سعراً";
      else if (in.arabic_price_note)
        provenance = *in.arabic_price_note;
    }
    static constexpr std::string_view kEn[5] = {"from quotes", "from trades", "from the smile",
                                                "snapshot IV at the live price", "snapshot greeks (no IV)"};
    static constexpr std::string_view kAr[5] = {"من الأسعار المعروضة", "من الصفقات", "من منحنى الابتسامة",
                                                "تقلب اللقطة بالسعر المباشر", "يونانيات اللقطة (بلا تقلب)"};
    std::string iv;
    for (int i = 0; i < 5; ++i) {
      if (fig.source_counts[i] == 0) continue;
      if (!iv.empty()) iv += " · ";
      iv += fmt::format("{} {}", fig.source_counts[i], arabic ? kAr[i] : kEn[i]);
    }
    const std::string_view replay =
        board->tape_priced ? pick(arabic, "\nReplay: on the replayed tape", "\nإعادة: على الشريط المُعاد") : "";
    out.tooltip = fmt::format(
        fmt::runtime(pick(arabic,
                          "Price {:.2f}: {}\nIV: {}\nBlack-Scholes, rate 4 %, no dividend; open interest is the last close's{}",
                          "السعر {:.2f}: {}\nالتقلب الضمني: {}\nبلاك-شولز، فائدة 4٪، بلا توزيعات؛ الفائدة المفتوحة من الإغلاق السابق{}")),
        fig.spot, provenance, iv, replay);
    return out;
  }
  std::optional<int64_t> t = timestamp_text_ms(snapshot_stamp);
  if (!t && board) t = timestamp_text_ms(board->chain_as_of_text);
  std::string stamp_part;
  if (t) stamp_part = fmt::format("{} · {}", chain_hhmm(*t), age_old_text(in.now_ms - *t, arabic));
  std::string reason;
  if (board) reason = localize_missing_reason(board->message, arabic);
  if (reason.empty()) reason = pick(arabic, "the live values are being worked out", "القيم المباشرة قيد الحساب");
  out.header = fmt::format(fmt::runtime(pick(arabic, "Snapshot {} · not live: {}", "لقطة {} · ليست مباشرة: {}")),
                           stamp_part, reason);
  set_rgb(in.regular_session_now && !in.replay_shown ? kLightRedRgb : kAmberRgb);
  return out;
}

}  // namespace kova::chainnote

namespace kova::chainnote {
bool in_us_regular_session(int64_t ms) {
  const int64_t local = chain_ny_local_s(ms);
  const int64_t day = floor_div_day(local);
  const int64_t sod = local - day * 86400;
  return is_us_trading_day(day) && sod >= 34'200 && sod < (is_us_half_day(day) ? 46'800 : 57'600);
}
}  // namespace kova::chainnote
