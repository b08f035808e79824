#include "native/src/charts/chain_status.h"

#include <chrono>

#include "core/market/quote_badges.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/tooltip.h"

namespace kova::charts {

namespace chain_status_detail {

ui::Color rgb_of(const uint8_t (&rgb)[3]) { return ui::Color::rgb8(rgb[0], rgb[1], rgb[2]); }

}  // namespace chain_status_detail

chainnote::ProvenanceInputs provenance_inputs_now(const GreeksBoard* board,
                                                  const ChartSources* sources) {
  using namespace std::chrono;
  chainnote::ProvenanceInputs in;
  in.now_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  in.mono_ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  in.record_draw = true;
  in.regular_session_now = chainnote::in_us_regular_session(in.now_ms);
  in.replay_shown = chart_replay_position_ms(sources).has_value();
  if (board) {
    const PriceProvenance p = chart_price_provenance(sources, board->symbol);
    if (p.kind != PriceProvenanceKind::none) in.price_time_ms = p.ms;
    if (const std::optional<SymbolQuote> q = chart_quote(sources, board->symbol))
      in.arabic_price_note = price_source_note(*q, in.now_ms, true);
  }
  return in;
}

ToolElement greeks_provenance_tooltip(const GreeksBoard* board, bool live, std::string_view snapshot_stamp, Lang lang,
                                      const chainnote::ProvenanceInputs& in) {
  const chainnote::ProvenanceText t =
      chainnote::greeks_provenance_text(board, live, snapshot_stamp, lang == Lang::ar, in);
  ToolElement header = bidi_text<PaneMsg>(t.header).size(11).color(chain_status_detail::rgb_of(t.rgb));
  if (!t.tooltip) return header;
  ToolElement body = ui::Container<PaneMsg>(bidi_text<PaneMsg>(*t.tooltip).size(11).color(shell_colors::kLight))
                         .padding(ui::Padding(3, 8));
  return ui::Tooltip<PaneMsg>(std::move(header), std::move(body), ui::TooltipPosition::Bottom)
      .gap(6)
      .padding(5)
      .snap_within_viewport(true)
      .style([](const ui::Theme& theme) {
        ui::ContainerStyle st;
        st.background = ui::Background{shell_colors::kHover};
        st.border = ui::Border{shell_colors::kRule, 1, theme.radius_small};
        return st;
      });
}

ToolElement chain_status_line(const GreeksBoard* board, bool live, const chainnote::ChainFreshness& freshness,
                              std::string_view snapshot_stamp, Lang lang, const chainnote::ProvenanceInputs& in) {
  const std::optional<std::string> text = chainnote::chain_status_text(board, live, freshness, lang == Lang::ar);
  if (!text) return greeks_provenance_tooltip(board, live, snapshot_stamp, lang, in);
  return bidi_text<PaneMsg>(*text).size(11).color(chain_status_detail::rgb_of(chainnote::kOrangeRgb));
}

}  // namespace kova::charts
