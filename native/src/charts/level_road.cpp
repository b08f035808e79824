#include "native/src/charts/level_road.h"

#include <algorithm>

#include <boost/json/value.hpp>

#include "core/family/families.h"
#include "core/levels/device_levels.h"
#include "core/levels/futures_group.h"
#include "core/levels/platform_levels.h"
#include "core/text/bilingual.h"
#include "core/text/outside_text.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/push/push_store.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/ui/param_widgets.h"

namespace kova::charts {

namespace level_road_detail {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// The device levels of `root` for the pane: their input reads, then (when
// their answer is held ready in `answers`) the device levels path to show.
struct DeviceLevelReads {
  std::vector<ReadRequest> reads;
  std::optional<std::string> ready_path;
};
DeviceLevelReads device_level_reads(DeviceLevels* device, bool consolidated, std::string_view symbol,
                                    std::string_view root, std::string_view dte, const Answers& answers) {
  DeviceLevelReads out;
  // A root named by an answer is outside input: only the known ones are wanted.
  if (!device || !device_levels_root_ok(root)) return out;
  const DeviceLevelsReads d = device->device_levels_for_pane(
      consolidated, symbol, root, dte,
      [&answers](std::string_view path) { return typed_answer<LevelsAnswer>(answers, path).ready(); });
  for (const LevelsReadRequest& r : d.reads) out.reads.push_back({r.path, r.interval_secs});
  out.ready_path = d.ready_path;
  return out;
}

}  // namespace level_road_detail

std::optional<LevelSourceSymbol> level_source_symbol(std::string_view symbol, LevelSource mode) {
  if (mode == LevelSource::Consolidated) {
    if (const std::optional<std::string_view> root = futures_only_root(family_of_ticker(symbol).ticker))
      return LevelSourceSymbol{std::string(*root), true};
    const std::optional<FuturesGroup> g = futures_group_for_symbol(symbol);
    if (!g || g->session == "rth" || g->futures_root.empty()) return std::nullopt;
    return LevelSourceSymbol{std::string(g->futures_root), true};
  }
  if (mode == LevelSource::Futures) {
    const FamilyLookup f = family_of_ticker(symbol);
    if (!f.family || !f.family->futures_root || f.family->futures_root->empty()) return std::nullopt;
    return LevelSourceSymbol{std::string(*f.family->futures_root), false};
  }
  return std::nullopt;
}

LevelSource level_mode_setting(const ReadParams& params) {
  const std::string_view word = params.param("lmode");
  const LevelSource kind = parse_level_source(word.empty() ? std::string_view("auto") : word);
  const std::vector<LevelSource> offered = level_sources_for_symbol(params.symbol);
  return std::find(offered.begin(), offered.end(), kind) != offered.end() ? kind : LevelSource::Auto;
}

std::string_view expiry_set_text(std::string_view text) {
  return text == "0dte" || text == "weekly" ? text : std::string_view("all");
}

std::optional<std::string_view> query_param_value(std::string_view text, std::string_view name) {
  size_t i = 0;
  for (;;) {
    const size_t next = text.find_first_of("?&", i);
    const std::string_view piece = text.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
    if (piece.size() > name.size() && piece.substr(0, name.size()) == name && piece[name.size()] == '=')
      return piece.substr(name.size() + 1);
    if (next == std::string_view::npos) return std::nullopt;
    i = next + 1;
  }
}

std::string level_status_text(std::string_view symbol, LevelSource mode, bool arabic, int64_t now_ms,
                              std::string_view text) {
  if (std::optional<std::string> n = futures_closed_notice(symbol, mode == LevelSource::Futures, now_ms, arabic))
    return *n;
  return std::string(text);
}

LevelRequests level_requests_for_view(const ViewCtx& ctx, int64_t now_ms) {
  return level_requests_for_pane(ctx.symbol, pane_view::view_params(ctx), ctx.lang == Lang::ar, ctx, now_ms,
                                 ctx.device_levels);
}

LevelRequests level_requests_for_pane(std::string_view symbol, const PaneParams& params, bool arabic,
                                      const Answers& answers, int64_t now_ms, DeviceLevels* device) {
  namespace d = level_road_detail;
  const ReadParams rp{symbol, &params, lang_from_arabic(arabic), nullptr};
  const LevelSource mode = level_mode_setting(rp);
  std::string_view dte = pane_view::param_text(params, "ldte");
  if (dte.empty()) dte = "all";
  const Result<std::optional<std::string>> p = levels_request_path(symbol, mode, dte);
  LevelRequests out;
  if (!p) {
    out.state = level_state::Failed{level_status_text(symbol, mode, arabic, now_ms, p.error().in(arabic))};
    return out;
  }
  if (!*p) {
    out.state = level_state::OwnChain{};
    return out;
  }
  const std::string& path = **p;
  out.reads.push_back({path, 20});
  if (mode != LevelSource::Auto) {
    const std::optional<LevelSourceSymbol> src = level_source_symbol(symbol, mode);
    if (!src) {
      out.state = level_state::Show{path};
      return out;
    }
    d::DeviceLevelReads dev = d::device_level_reads(device, src->consolidated, symbol, src->root, dte, answers);
    out.reads = std::move(dev.reads);
    if (!dev.ready_path) {
      // The platform's levels stand in until the device's are ready.
      out.reads.push_back({path, 20});
      out.state = level_state::Show{path};
      return out;
    }
    if (src->consolidated && !futures_only_root(family_of_ticker(symbol).ticker) && futures_group_for_symbol(symbol))
      out.reads.push_back({path, 20});
    out.state = level_state::Show{*dev.ready_path};
    return out;
  }
  const ModelLookup<LevelsAnswer> held = typed_answer<LevelsAnswer>(answers, path);
  if (!held.ready()) {
    out.state = level_state::Waiting{path};
    return out;
  }
  if (held.model->use_client_path) {
    const Result<std::optional<std::string>> r = levels_request_path(symbol, LevelSource::RthChain, dte);
    if (!r) {
      out.state = level_state::Failed{level_status_text(symbol, mode, arabic, now_ms, r.error().in(arabic))};
    } else if (!*r) {
      out.state = level_state::OwnChain{};
    } else {
      out.reads.push_back({**r, 20});
      out.state = level_state::Show{**r};
    }
    return out;
  }
  if (held.model->mode == "futures" && !held.model->source_symbol.empty()) {
    // The platform serves the symbol from a futures chain: the device's own
    // levels of that root, shown once ready.
    d::DeviceLevelReads dev = d::device_level_reads(device, false, symbol, held.model->source_symbol, dte, answers);
    out.reads = std::move(dev.reads);
    out.reads.push_back({path, 20});
    out.state = level_state::Show{dev.ready_path.value_or(path)};
    return out;
  }
  out.state = level_state::Show{path};
  return out;
}

std::vector<ReadRequest> level_extra_reads(const ReadParams& params, const Answers& answers) {
  static const PaneParams kNoParams;
  const PaneParams& pp = params.params ? *params.params : kNoParams;
  const LevelRequests lr = level_requests_for_pane(params.symbol, pp, params.lang == Lang::ar, answers,
                                                   chart_now_ms(params.chart_sources), params.device_levels);
  if (level_mode_setting(params) != LevelSource::Auto || !std::holds_alternative<level_state::OwnChain>(lr.state))
    return {};
  // Own chain after an answer: the platform path is the one read made.
  std::vector<ReadRequest> out;
  for (const ReadRequest& r : lr.reads)
    if (r.path.starts_with("/api/levels?")) out.push_back({r.path, 20});
  return out;
}

std::optional<std::string_view> level_state_path(const LevelState& state) {
  if (const auto* s = std::get_if<level_state::Show>(&state)) return s->path;
  if (const auto* w = std::get_if<level_state::Waiting>(&state)) return w->path;
  return std::nullopt;
}

std::optional<ParsedAnswer> parse_level_answer(std::string_view path, const boost::json::value& body) {
  namespace d = level_road_detail;
  if (is_chain_push_path(path)) return ParsedAnswer{PaneModel{}};
  if (d::starts_with(path, "/api/historical/equity-bars?") && d::ends_with(path, "&ref=scale"))
    return ParsedAnswer{PaneModel::make(ScaleBars(chart::parse_bars_answer(body)))};
  if (!d::starts_with(path, "/api/levels")) return std::nullopt;
  LevelsResult r = parse_platform_levels(body);
  if (!r) return ParsedAnswer{read_error(clean_outside_text(r.error().text), r.error().kind)};
  return ParsedAnswer{PaneModel::make(std::move(*r))};
}

void remember_level_answer(DeviceLevels* levels, std::string_view path, const ParsedAnswer& parsed) {
  namespace d = level_road_detail;
  if (!levels || !d::starts_with(path, "/api/levels") || path.find("mode=consolidated") == std::string_view::npos)
    return;
  const PaneModel* model = std::get_if<PaneModel>(&parsed);
  const LevelsAnswer* answer = model ? model->get<LevelsAnswer>() : nullptr;
  if (!answer) return;
  if (const std::optional<std::string_view> symbol = query_param_value(path, "symbol"))
    levels->remember_platform_zero_gamma(*symbol, expiry_set_text(query_param_value(path, "dte").value_or("all")),
                                         answer->groups);
}

ParsedAnswer parse_and_lend(DeviceLevels* levels, const Tool& tool, const ReadRequest& read,
                            const boost::json::value& body) {
  return parse_and_lend(levels, read.path, [&] { return tool.parse_answer(read, body); });
}

std::variant<PaneLevelSet, std::string> pick_level_group(const Answers& answers, std::string_view symbol,
                                                         std::string_view path, bool arabic,
                                                         const std::optional<PriceBasis>& basis) {
  const ModelLookup<LevelsAnswer> held = typed_answer<LevelsAnswer>(answers, path);
  if (held.missing()) return std::string(arabic ? "جارٍ قراءة المستويات…" : "Reading the levels…");
  if (held.failed()) return clean_outside_text(held.error.in(arabic));
  const LevelsAnswer& a = *held.model;
  Result<PriceRelation> rel = family_price_check(a, symbol, basis);
  if (!rel) return clean_outside_text(rel.error().in(arabic));
  if (a.groups.empty()) return std::string(arabic ? "لا مجموعات مستويات." : "No level groups.");
  const auto all = std::find_if(a.groups.begin(), a.groups.end(), [](const LevelGroup& g) { return g.dte == "all"; });
  const LevelGroup& g = all != a.groups.end() ? *all : a.groups.front();
  return PaneLevelSet{convert_levels_by_ratio(rel->ratio, rel->identity, g), &a, *rel};
}

std::string level_source_label(std::string_view symbol, LevelSource source, bool arabic) {
  const FamilyLookup f = family_of_ticker(symbol);
  switch (source) {
    case LevelSource::Auto:
      return arabic ? "تلقائي" : "Auto";
    case LevelSource::Consolidated:
      return arabic ? "مُجمَّع" : "Consolidated";
    case LevelSource::RthChain: {
      std::string name = f.ticker;
      if (f.family && f.kind != MemberKind::Options)
        name = f.family->option_tickers.empty() ? "RTH" : std::string(f.family->option_tickers.front());
      return arabic ? "خيارات " + name : name + " options";
    }
    case LevelSource::Futures: {
      const std::string root = f.family && f.family->futures_root ? std::string(*f.family->futures_root) : "futures";
      return arabic ? "خيارات " + root + " (آجلة)" : root + " options (futures)";
    }
    case LevelSource::Crypto: {
      const std::string cur = f.family && f.family->crypto_currency ? std::string(*f.family->crypto_currency) : "BTC";
      return arabic ? "خيارات " + cur : cur + " options";
    }
  }
  return {};
}

std::vector<ToolElement> level_source_pickers(std::string_view symbol, const PaneParams& params, bool arabic,
                                              const Answers& answers, int64_t now_ms, DeviceLevels* device) {
  std::vector<ToolElement> out;
  const std::vector<LevelSource> offered = level_sources_for_symbol(symbol);
  if (offered.size() < 2) return out;
  const ui::SetParamFn<PaneMsg> set = [](std::string k, std::string v) {
    return PaneMsg{PaneMsg::SetParam{std::move(k), std::move(v)}};
  };
  std::vector<ui::ValueLabel> options;
  for (const LevelSource s : offered)
    options.push_back({std::string(level_source_word(s)), level_source_label(symbol, s, arabic)});
  const ReadParams rp{symbol, &params, lang_from_arabic(arabic), nullptr};
  PaneParams shown = params;
  shown["lmode"] = std::string(level_source_word(level_mode_setting(rp)));
  out.push_back(ui::param_choice_buttons<PaneMsg>(shown, "lmode", "auto", options, set));
  const LevelRequests lr = level_requests_for_pane(symbol, params, arabic, answers, now_ms, device);
  if (!std::holds_alternative<level_state::OwnChain>(lr.state))
    out.push_back(ui::param_choice_buttons<PaneMsg>(
        params, "ldte", "all",
        {{"all", arabic ? "كل الآجال" : "All expiries"}, {"weekly", arabic ? "هذا الأسبوع" : "This week"},
         {"0dte", "0DTE"}},
        set));
  return out;
}

std::vector<ToolElement> level_source_pickers_for_view(const ViewCtx& ctx, int64_t now_ms) {
  return level_source_pickers(ctx.symbol, pane_view::view_params(ctx), ctx.lang == Lang::ar, ctx, now_ms,
                              ctx.device_levels);
}

}  // namespace kova::charts
