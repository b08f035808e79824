#include "native/src/shell/market_strip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/market/quote_badges.h"
#include "core/text/duration_text.h"
#include "core/text/utf8.h"
#include "core/ticker/canonical_ticker.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "toolkit/input/text_input.h"

namespace kova {

namespace market_strip_detail {

using namespace shell_colors;

ShellElement chip_of(const StripChipFace& f, bool ar) {
  using Msg = ShellMsg;
  std::vector<ShellElement> row;
  row.push_back(text_label<Msg>(f.symbol).size(10).color(kSoft));
  row.push_back(ui::Text<Msg>(f.price)
                    .font(face(kFaceMono, ui::Weight::Semibold))
                    .size(12)
                    .wrapping(ui::Wrapping::None)
                    .color(f.live ? shell_colors::kWhiteText : shell_colors::kMuted));
  if (f.change) row.push_back(text_label<Msg>(*f.change).size(10).color(f.change_colour));
  if (f.tag) row.push_back(bidi_text<Msg>(*f.tag).size(9).color(kBlue).wrapping(ui::Wrapping::None));
  if (f.age) row.push_back(bidi_text<Msg>(*f.age).size(9).color(f.age_colour).wrapping(ui::Wrapping::None));
  if (f.trailer)
    row.push_back(bidi_text<Msg>(*f.trailer).size(9).color(f.trailer_colour).wrapping(ui::Wrapping::None));
  auto box = ui::Container<Msg>(row_in_reading_order<Msg>(std::move(row), ar).spacing(5).align(ui::Alignment::Center))
                 .padding(ui::Padding(2, 6));
  if (f.flash > 0) box.style(fill_style(f.flash_colour.with_alpha(0.28f * f.flash), std::nullopt, 3));
  return with_tooltip<Msg>(std::move(box), f.note, ui::TooltipPosition::Bottom);
}

}  // namespace market_strip_detail

ShellMsg strip_edit_message(std::optional<std::string_view> text) {
  if (!text) return ShellMsg{shell_msg::StripEdit{std::nullopt}};
  return ShellMsg{shell_msg::StripEdit{std::string(utf8_first_chars(*text, kStripEditChars))}};
}

std::string strip_price_text(const std::optional<SymbolQuote>& q) {
  if (!q) return "\u2013";
  return q->price >= 10 ? fmt::format("{:.2f}", q->price) : fmt::format("{:.4f}", q->price);
}

std::string strip_change_text(double pct) {
  return pct >= 0 ? fmt::format("+{:.2f}%", pct) : fmt::format("{:.2f}%", pct);
}

StripChipFace strip_chip_face(const ChromeFacts& f, std::string_view symbol, bool ar) {
  namespace d = market_strip_detail;
  StripChipFace out;
  out.symbol = std::string(symbol);
  const std::optional<SymbolQuote> q = f.quote ? f.quote(symbol) : std::nullopt;
  out.price = strip_price_text(q);
  out.change_colour = shell_colors::kTeal;
  if (!q) {
    out.note = ar ? "لا سعر بعد" : "no price yet";
    return out;
  }
  out.live = q->state == 0;
  const int64_t age = f.now_ms - q->time;
  // The flash of the last price change, live quotes only.
  if (out.live && f.price_mark) {
    if (const std::optional<PriceMark> mark = f.price_mark(canonical_ticker(symbol));
        mark && mark->direction != 0) {
      out.flash = float(std::clamp(1.0 - double(f.mono_ms - mark->at_mono) / 700.0, 0.0, 1.0));
      out.flash_colour = mark->direction > 0 ? shell_colors::kTeal : shell_colors::kRed;
    }
  }
  out.note = price_source_note(*q, f.now_ms, ar);
  if (q->note) out.note = fmt::format("{} · {}", *q->note, out.note);
  std::optional<std::string> change;
  if (q->change_pct) {
    change = strip_change_text(*q->change_pct);
    if (!q->change_basis.empty())
      out.note = fmt::format("{} · {} {} {}", out.note, *change, ar ? "مقابل" : "vs", q->change_basis);
  }
  const bool negative = q->change && *q->change < 0;
  out.change_colour = negative ? shell_colors::kRed : shell_colors::kTeal;
  if (out.live && change) out.change = change;
  if (q->note) return out;  // an extra note says all there is
  if (q->source == "broker") out.tag = ar ? "ربط" : "link";
  else if (q->source == "reference" && out.live) out.tag = ar ? "مرجعي" : "ref";
  if (q->state == 2 || q->source == "close" || age > 59'999) {
    if (auto badge = quote_state_badge(*q, f.now_ms, ar)) {
      out.age = *badge;
      out.age_colour = shell_colors::kMuted;
    }
    return out;
  }
  const int64_t shown = std::max<int64_t>(age, 0);
  const bool polled = q->state == 1 && !q->delayed && q->update_ms > 2000 && shown <= q->update_ms + 2000;
  out.age = format_duration_short(shown);
  out.age_colour = out.live && shown < 2001 ? d::kSoft : polled ? shell_colors::kMuted : d::kOrange;
  if (polled) {
    const int64_t every = std::max<int64_t>(std::llround(double(q->update_ms) / 1000.0), 1);
    out.trailer = fmt::format(fmt::runtime(ar ? "كل {} ث" : "every {} s"), every);
    out.trailer_colour = shell_colors::kMuted;
  } else if (!out.live) {
    out.trailer = ar ? "قديم" : "STALE";
    out.trailer_colour = d::kOrange;
  }
  return out;
}

ShellElement market_strip(const ShellState& s, bool ar) {
  using Msg = ShellMsg;
  const ChromeFacts& f = s.chrome;
  if (f.replaying) {
    return with_tooltip<Msg>(
        bidi_text<Msg>(ar ? "الأسعار: ليست ضمن الإعادة" : "Prices: not in replay")
            .size(10)
            .color(shell_colors::kMuted)
            .wrapping(ui::Wrapping::None),
        ar ? "الإعادة تشغّل شريط الخيارات المسجّل؛ أسعار السوق لذلك اليوم ليست جزءاً منها."
           : "A replay plays the recorded option tape; the market's prices of that day are not part of it.",
        ui::TooltipPosition::Bottom);
  }
  if (f.strip_edit) {
    std::vector<ShellElement> row;
    row.push_back(ui::TextInput<Msg>("SPX, NDX, ES, NQ, BTC", *f.strip_edit)
                      .id("market")
                      .font(face(kFaceMono))
                      .size(12)
                      .width(ui::Length::fixed(240))
                      .padding(ui::Padding(3, 8))
                      .on_change([](std::string t) { return strip_edit_message(std::string_view(t)); })
                      .on_submit(Msg{shell_msg::StripCommit{}}));
    row.push_back(bidi_text<Msg>(ar ? "حتى 8، Enter للحفظ" : "up to 8, Enter keeps")
                      .size(9)
                      .color(market_strip_detail::kSoft)
                      .wrapping(ui::Wrapping::None));
    return row_in_reading_order<Msg>(std::move(row), ar).spacing(6).align(ui::Alignment::Center);
  }
  std::vector<ShellElement> chips;
  std::string joined;
  for (const std::string& symbol : f.strip) {
    chips.push_back(market_strip_detail::chip_of(strip_chip_face(f, symbol, ar), ar));
    if (!joined.empty()) joined += ", ";
    joined += symbol;
  }
  auto row = row_in_reading_order<Msg>(std::move(chips), ar).spacing(4).align(ui::Alignment::Center);
  return ui::Button<Msg>(std::move(row))
      .on_press(strip_edit_message(std::string_view(joined)))
      .padding(ui::Padding(0))
      .style(plain_button_style);
}

}  // namespace kova
