#include "native/src/tools/gamma_levels/levels_table.h"

#include "native/src/tools/gamma_levels/gamma_levels.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/family/families.h"
#include "core/family/family_levels.h"
#include "core/family/level_source.h"
#include "core/family/price_basis.h"
#include "core/family/price_check.h"
#include "core/levels/device_levels.h"
#include "core/levels/device_levels_state.h"
#include "core/levels/futures_group.h"
#include "core/levels/levels_path_age.h"
#include "core/json/json.h"
#include "core/text/number_text.h"
#include "core/text/outside_text.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/reference_note.h"
#include "native/src/charts/strike_bars.h"
#include "native/src/charts/strike_ladder.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/ui/param_widgets.h"
#include "toolkit/widget/row.h"

namespace kova::tools::gamma_levels {

namespace levels_table_detail {

using Elem = ToolElement;
using namespace pane_view;

bool am_name(std::string_view n) { return n == "SPX" || n == "NDX" || n == "RUT"; }

std::string member_name(const LevelMember& m) { return m.symbol.empty() ? m.id : m.symbol; }

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (const std::string& s : items) {
    if (!out.empty()) out += sep;
    out += s;
  }
  return out;
}

std::string price_text(std::optional<double> v) { return v ? format_price_adaptive(*v) : "\u2013"; }

Elem wall_tile(std::string_view caption, std::optional<double> wall, const std::optional<SecondaryMarker>& m,
               bool is_call, ui::Color colour, bool ar, std::string (*strike_fmt)(double)) {
  std::optional<TileNote> note;
  if (m) {
    const std::string strike = strike_fmt(m->strike);
    note = TileNote{secondary_sub_line(*m, is_call, strike, ar), secondary_level_note(*m, is_call, strike, ar)};
  }
  return stat_block_with_note(caption, wall ? strike_fmt(*wall) : "\u2013", colour, note);
}

std::string adaptive(double v) { return format_price_adaptive(v); }

}  // namespace levels_table_detail

OneBookState one_book_state(DeviceLevels& levels, std::string_view path) {
  DeviceLevelsSelection sel = levels.selection();
  OneBookState out{sel.one_book, std::move(sel.roots)};
  if (out.on && parse_local_levels_path(path)) out.read_every_ms = local_levels_path_age(&levels, path);
  return out;
}

std::pair<std::string, ui::Color> levels_provenance(const ViewCtx& ctx, std::string_view path, int64_t now_ms) {
  namespace d = levels_table_detail;
  const bool ar = ctx.lang == Lang::ar;
  DeviceLevels* dl = ctx.device_levels;
  if (const std::optional<LocalLevelsRequest> req = parse_local_levels_path(path)) {
    const auto [held, quoted_ms] = dl ? dl->local_levels_path_state(path) : std::pair<bool, int64_t>{false, 0};
    if (!held)
      return {std::string(d::tr(ar, "device · futures chain pushed", "على الجهاز · سلسلة خيارات العقود الآجلة مدفوعة")),
              d::kBlue};
    const size_t expiries = dl->device_levels_expiry_paths(req->root, req->dte).size();
    const double age = std::max<double>(0, static_cast<double>(now_ms - quoted_ms) / 1000.0);
    return {device_provenance_text(expiries, age, one_book_state(*dl, path), ar), d::kBlue};
  }
  if (path.substr(0, 11) == "/api/levels" && dl && dl->device_levels_enabled()) {
    const LevelSource mode = charts::level_mode_setting(ctx.read_params());
    std::optional<std::string> book;
    if (mode == LevelSource::Auto) {
      const FamilyLookup f = family_of_ticker(ctx.symbol);
      if (f.family && f.family->futures_root && !f.family->futures_root->empty())
        book = std::string(*f.family->futures_root);
    } else if (const auto src = charts::level_source_symbol(ctx.symbol, mode)) {
      book = src->root;
    }
    if (book) {
      // One copy of the selection answers both whether this book is wanted
      // and which books are computed now.
      const OneBookState one = one_book_state(*dl, path);
      const bool wanted = std::find(one.books.begin(), one.books.end(), *book) != one.books.end();
      return {platform_provenance_text(*book, wanted, one, ar), d::kOrange};
    }
  }
  return {std::string(d::tr(ar, "platform levels", "مستويات المنصة")), d::kMuted};
}

std::string device_provenance_text(size_t expiries, double age, const OneBookState& one, bool ar) {
  namespace d = levels_table_detail;
  if (one.on)
    return fmt::format(fmt::runtime(d::tr(ar,
                                          "device · futures book pushed (one key) · {} expiries · oldest quoted {:.1f} s "
                                          "· read every {} s",
                                          "على الجهاز · دفتر خيارات العقود الآجلة مدفوع (مفتاح واحد) · {} آجال · أقدم "
                                          "مُسعَّر {:.1f} ث · يُقرأ كل {} ث")),
                       expiries, age, one.read_every_ms / 1000);
  return fmt::format(fmt::runtime(d::tr(ar, "device · futures chain pushed · {} expiries · oldest quoted {:.1f} s",
                                        "على الجهاز · سلسلة خيارات العقود الآجلة مدفوعة · {} آجال · أقدم مُسعَّر {:.1f} ث")),
                     expiries, age);
}

std::string platform_provenance_text(std::string_view book, bool wanted, const OneBookState& one, bool ar) {
  namespace d = levels_table_detail;
  if (wanted)
    return fmt::format(fmt::runtime(d::tr(ar, "platform levels until every expiry of the {} options book has arrived on this device",
                                          "مستويات المنصة حتى تصل كل آجال دفتر خيارات {} إلى هذا الجهاز")),
                       book);
  std::vector<std::string> others;
  if (one.on)
    for (const std::string& b : one.books)
      if (b != book) others.push_back(b);
  if (!others.empty())
    return fmt::format(
        fmt::runtime(d::tr(ar,
                           "platform levels: this device computes one futures options book at a time within the live "
                           "keys ({} now: the pane clicked last, else by name); click this pane to compute {} here",
                           "مستويات المنصة: يحسب هذا الجهاز دفتر خيارات عقود آجلة واحداً في كل مرة ضمن مفاتيح البث ({} "
                           "الآن: آخر لوحة نُقر عليها، وإلا بالاسم)؛ انقر هذه اللوحة لحساب {} هنا")),
        d::join(others, ar ? "، " : ", "), book);
  return fmt::format(fmt::runtime(d::tr(ar, "platform levels: {}'s options book does not fit in this connection's live keys now",
                                        "مستويات المنصة: دفتر خيارات {} لا يتسع في مفاتيح هذا الاتصال الآن")),
                     book);
}

std::vector<std::string> am_monthly_members(const std::vector<LevelMember>& members, bool price_only) {
  namespace d = levels_table_detail;
  std::vector<std::string> out;
  for (const LevelMember& m : members)
    if (d::am_name(d::member_name(m)) && m.no_rows == price_only) out.push_back(d::member_name(m));
  return out;
}

std::string members_line(const std::vector<LevelMember>& members, bool ar) {
  namespace d = levels_table_detail;
  std::vector<std::string> parts;
  for (const LevelMember& m : members) {
    const std::string name = d::member_name(m);
    if (m.no_rows) {
      parts.push_back(fmt::format(fmt::runtime(d::tr(ar, "{} price only", "{} السعر فقط")), name));
      continue;
    }
    std::string p = name;
    if (d::am_name(name)) p += d::tr(ar, " (AM monthlies)", " (العقود الشهرية بتسوية الصباح)");
    p += " " + json::format_double_plain(std::round(m.share.value_or(0) * 100 * 1e6) / 1e6) + "%";
    if (m.stale) p += "·stale";
    parts.push_back(std::move(p));
  }
  return d::join(parts, "  ");
}

std::string am_monthlies_line(const std::vector<LevelMember>& members, bool ar) {
  namespace d = levels_table_detail;
  const std::string_view sep = ar ? "، " : ", ";
  if (const std::vector<std::string> waiting = am_monthly_members(members, true); !waiting.empty())
    return fmt::format(fmt::runtime(d::tr(ar, "AM monthlies not included yet ({}): as on the platform",
                                          "العقود الشهرية ذات التسوية الصباحية ({}) غير مشمولة بعد: كما في المنصة")),
                       d::join(waiting, sep));
  if (const std::vector<std::string> in = am_monthly_members(members, false); !in.empty())
    return fmt::format(fmt::runtime(d::tr(ar, "AM monthlies included ({}): as on the platform",
                                          "العقود الشهرية ذات التسوية الصباحية ({}) مشمولة: كما في المنصة")),
                       d::join(in, sep));
  return {};
}

std::vector<charts::ChartMark> ladder_next_wall_marks(const std::optional<SecondaryMarker>& call,
                                                      const std::optional<SecondaryMarker>& put) {
  std::vector<charts::ChartMark> out;
  if (call)
    out.push_back({call->kind == MarkerKind::next ? "CW next" : "call \u2193", call->strike,
                   ui::Color::rgb8(77, 208, 196, 140 / 255.0f)});
  if (put)
    out.push_back({put->kind == MarkerKind::next ? "PW next" : "put \u2191", put->strike,
                   ui::Color::rgb8(255, 138, 133, 140 / 255.0f)});
  return out;
}

std::string secondary_sub_line(const SecondaryMarker& m, bool is_call, std::string_view strike, bool ar) {
  namespace d = levels_table_detail;
  if (m.kind == MarkerKind::next) return fmt::format(fmt::runtime(d::tr(ar, "next {}", "التالي {}")), strike);
  if (is_call)
    return fmt::format(fmt::runtime(d::tr(ar, "larger call below price {} \u2193", "شراء أكبر تحت السعر {} \u2193")),
                       strike);
  return fmt::format(fmt::runtime(d::tr(ar, "larger put above price {} \u2191", "بيع أكبر فوق السعر {} \u2191")),
                     strike);
}

ToolElement stat_block_with_note(std::string_view caption, std::string_view value, ui::Color colour,
                                 const std::optional<TileNote>& note) {
  namespace d = levels_table_detail;
  if (!note) return stat_block<PaneMsg>(caption, value, colour);
  auto hint = ui::Container<PaneMsg>(bidi_text<PaneMsg>(note->explanation).size(11).color(d::kLight))
                  .padding(ui::Padding(4, 8))
                  .max_width(420);
  ToolElement sub = ui::Tooltip<PaneMsg>(d::line(note->sub_line, 9, d::kMuted), std::move(hint),
                                         ui::TooltipPosition::Bottom)
                        .gap(0)
                        .padding(5)
                        .snap_within_viewport(true)
                        .style([](const ui::Theme&) {
                          ui::ContainerStyle st;
                          st.background = ui::Background{d::kHover};
                          st.border = ui::Border{d::kRule, 1, 4};
                          return st;
                        });
  return ui::Column<PaneMsg>().spacing(2).push(stat_block<PaneMsg>(caption, value, colour)).push(std::move(sub));
}

ui::Color regime_colour(std::string_view regime) {
  namespace d = levels_table_detail;
  return regime == "positive" ? d::kTeal : regime == "negative" ? d::kRed : d::kMuted;
}

ToolElement level_toolbar(const ViewCtx& ctx, std::vector<ToolElement> extra) {
  namespace d = levels_table_detail;
  std::vector<ToolElement> items = charts::level_source_pickers_for_view(ctx, ctx.wall_s() * 1000);
  for (ToolElement& e : extra) items.push_back(std::move(e));
  return ui::pane_toolbar<PaneMsg>(std::move(items), ui::PaneSlot{ctx.content_width, ctx.toolbar_unfolded},
                                   d::set_param());
}

charts::StrikeBarsChart levels_strike_bars(const std::vector<ProfileRow>& profile, double price, TableVariant variant,
                                           std::string_view symbol, bool ar) {
  namespace d = levels_table_detail;
  std::vector<ProfileRow> rows =
      strike_window_of(profile, price, 0.6, [](const ProfileRow& r) { return r.strike; });
  std::stable_sort(rows.begin(), rows.end(), [](const ProfileRow& a, const ProfileRow& b) { return a.strike < b.strike; });
  charts::StrikeBarsChart c;
  if (price > 0) c.spot = price;
  c.strikes = charts::map_to_numbers(rows, [](const ProfileRow& r) { return r.strike; });
  const auto negated = [&](double ProfileRow::*field) {
    return charts::map_to_numbers(rows, [field](const ProfileRow& r) { return -(r.*field); });
  };
  const auto plain = [&](double ProfileRow::*field) {
    return charts::map_to_numbers(rows, [field](const ProfileRow& r) { return r.*field; });
  };
  if (variant == TableVariant::vol_oi_gamma)
    c.panels.push_back(charts::calls_puts_panel("all", false, "Volume",
                                                plain(&ProfileRow::call_vol), negated(&ProfileRow::put_vol),
                                                "No volume"));
  c.panels.push_back(charts::calls_puts_panel("all", false, "Open interest",
                                              plain(&ProfileRow::call_oi), negated(&ProfileRow::put_oi),
                                              "No open interest"));
  charts::StrikeBarPanel gex;
  gex.title = "Gamma exposure";
  gex.series.push_back({"GEX", d::kLight, plain(&ProfileRow::net_gex)});
  gex.empty_text = "Missing data";
  c.panels.push_back(std::move(gex));
  c.vertical = c.variant2 = variant == TableVariant::oi_gamma;
  c.click = charts::StrikeClickTarget{std::string(symbol), "", ""};
  return c;
}

ToolElement gamma_levels_table(const ViewCtx& ctx, std::string_view path, TableVariant variant,
                               std::vector<ToolElement> extra) {
  namespace d = levels_table_detail;
  const bool ar = ctx.lang == Lang::ar;
  ui::Column<PaneMsg> col;
  col.spacing(6).width(ui::Length::fill()).height(ui::Length::fill());
  col.push(level_toolbar(ctx, std::move(extra)));
  std::variant<charts::PaneLevelSet, std::string> picked =
      charts::pick_level_group(ctx, ctx.symbol, path, ar, std::nullopt);
  if (std::string* failure = std::get_if<std::string>(&picked)) {
    if (const LevelsAnswer* a = ready_answer<LevelsAnswer>(ctx, path)) {
      const std::string basis = a->mode == "consolidated" && !a->source_symbol.empty() ? a->source_symbol : a->price_of;
      col.push(d::line(family_source_badge(*a, ar) + " · " + basis, 10, d::kMuted));
    }
    col.push(muted_note<PaneMsg>(*failure));
    return col;
  }
  const charts::PaneLevelSet& s = std::get<charts::PaneLevelSet>(picked);
  const LevelsAnswer& a = *s.answer;
  const LevelGroup& g = s.levels;
  const double price = s.relation && !s.relation->identity ? a.spot * s.relation->ratio : a.spot;
  const bool gamma_rule = a.walls_rule && *a.walls_rule == "gamma";

  // Header lines.
  ui::Row<PaneMsg> header;
  header.spacing(10);
  const auto [prov, prov_colour] = levels_provenance(ctx, path, ctx.wall_s() * 1000);
  header.push(d::line(prov, 10, prov_colour));
  header.push(d::line(family_source_badge(a, ar), 10, d::kAmber));
  if (s.relation)
    header.push(d::line(family_source_label(*s.relation, ar), 10, s.relation->identity ? d::kMuted : d::kBlue));
  if (a.mode == "consolidated") {
    header.push(d::line(members_line(a.members, ar), 10, d::kMuted));
    if (const std::string am = am_monthlies_line(a.members, ar); !am.empty()) header.push(d::line(am, 10, d::kBlue));
    if (const std::optional<std::string> ref =
            charts::level_reference_note_now(ctx.chart_sources, a, ar, ctx.wall_s() * 1000))
      header.push(d::line(*ref, 10, d::kOrange));
  }
  header.push(d::line(
      gamma_rule ? d::tr(ar,
                         "Walls: largest call gamma at or above the price · largest put gamma at or below · Flip = zero "
                         "gamma (ZG) · GF = strike of largest gamma",
                         "الجدران: أكبر جاما شراء عند السعر أو فوقه · أكبر جاما بيع عند السعر أو تحته · الانقلاب = جاما "
                         "صفر (ZG) · GF = ضربة أكبر جاما")
                 : d::tr(ar,
                         "Walls: most open interest (calls / puts), either side of the price · Flip = zero gamma (ZG) "
                         "· GF = strike of largest gamma",
                         "الجدران: أكبر فائدة مفتوحة (شراء / بيع)، على أي جانب من السعر · الانقلاب = جاما صفر (ZG) · "
                         "GF = ضربة أكبر جاما"),
      10, d::kMuted));
  if (a.stale) header.push(d::line(d::tr(ar, "stale", "قديمة"), 10, d::kOrange));
  col.push(std::move(header));

  // Tiles.
  ui::Row<PaneMsg> tiles;
  tiles.spacing(16);
  tiles.push(stat_block<PaneMsg>(d::tr(ar, "Price", "السعر"), format_price_adaptive(price), d::kLight));
  tiles.push(stat_block<PaneMsg>(d::tr(ar, "Net GEX /1%", "صافي جاما /1%"),
                                 g.net_gex ? "$" + fmt_compact_kmb(*g.net_gex) : "\u2013", regime_colour(g.regime)));
  tiles.push(stat_block<PaneMsg>(d::tr(ar, "Flip (zero γ)", "الانقلاب (جاما صفر)"), d::price_text(g.zero_gamma), d::kAmber));
  tiles.push(stat_block<PaneMsg>(d::tr(ar, "GF (largest γ)", "GF (أكبر جاما)"), d::price_text(g.gamma_flip), d::kAmber));
  tiles.push(d::wall_tile(gamma_rule ? d::tr(ar, "Call wall", "جدار الشراء") : d::tr(ar, "Call wall (OI)", "جدار الشراء (فائدة)"),
                          g.call_wall, g.call_marker, true, d::kTeal, ar, d::adaptive));
  tiles.push(d::wall_tile(gamma_rule ? d::tr(ar, "Put wall", "جدار البيع") : d::tr(ar, "Put wall (OI)", "جدار البيع (فائدة)"),
                          g.put_wall, g.put_marker, false, d::kRed, ar, d::adaptive));
  if (g.call_oi_max || g.put_oi_max)
    tiles.push(stat_block<PaneMsg>(d::tr(ar, "Most OI C / P", "أكبر فائدة ش / ب"),
                                   d::price_text(g.call_oi_max) + " / " + d::price_text(g.put_oi_max), d::kMuted));
  if (variant == TableVariant::ladder) {
    tiles.push(stat_block<PaneMsg>("VGF", d::price_text(g.vol_gamma_flip), d::kBlue));
    tiles.push(stat_block<PaneMsg>("VMAX", d::price_text(g.vol_max_gex), d::kTeal));
    tiles.push(stat_block<PaneMsg>("VMIN", d::price_text(g.vol_min_gex), d::kRed));
  }
  const std::string_view regime = g.regime == "positive"   ? d::tr(ar, "positive γ", "جاما موجبة")
                                  : g.regime == "negative" ? d::tr(ar, "negative γ", "جاما سالبة")
                                                           : std::string_view("\u2013");
  tiles.push(stat_block<PaneMsg>(d::tr(ar, "Regime", "الحالة"), regime, regime_colour(g.regime)));
  col.push(std::move(tiles));

  std::string note(d::tr(ar, "Levels are a model from open interest and volume; no option quotes are shown.",
                         "المستويات نموذج من الفائدة المفتوحة والحجم؛ لا تُعرض أسعار الخيارات."));
  if (a.mode == "futures" && a.volume_date)
    note += fmt::format(fmt::runtime(d::tr(ar, " Volume: the cleared volume of the {} session (daily).",
                                           " الحجم: الحجم المقاصّ لجلسة {} (يومي).")),
                        *a.volume_date);
  col.push(d::line(note, 9, d::kSoft));

  if (variant != TableVariant::ladder) {
    col.push(charts::strike_bars_canvas(levels_strike_bars(g.profile, price, variant, ctx.symbol, ar)));
    return col;
  }
  std::vector<std::pair<double, double>> profile;
  profile.reserve(g.profile.size());
  for (const ProfileRow& r : g.profile) profile.emplace_back(r.strike, r.net_gex);
  charts::StrikeLadder ladder;
  ladder.rows = strike_window(profile, price, 0.6);
  ladder.note = d::tr(ar, "No strikes near the price.", "لا ضربات قرب السعر.");
  ladder.symbol = std::string(ctx.symbol);
  if (price > 0) ladder.marks.push_back({"Price", price, d::kSoft});
  if (g.gamma_flip) ladder.marks.push_back({"GF", *g.gamma_flip, d::kAmber});
  if (g.zero_gamma) ladder.marks.push_back({"Flip", *g.zero_gamma, d::kAmber});
  if (g.call_wall) ladder.marks.push_back({"Call wall", *g.call_wall, d::kTeal});
  if (g.put_wall) ladder.marks.push_back({"Put wall", *g.put_wall, d::kRed});
  for (charts::ChartMark& m : ladder_next_wall_marks(g.call_marker, g.put_marker)) ladder.marks.push_back(std::move(m));
  std::sort(ladder.rows.begin(), ladder.rows.end());
  col.push(charts::strike_ladder_canvas(std::move(ladder)));
  return col;
}

std::optional<ToolElement> levels_pane_view(const ViewCtx& ctx, const charts::LevelState& state, TableVariant variant,
                                            std::vector<ToolElement> extra) {
  namespace d = levels_table_detail;
  const bool ar = ctx.lang == Lang::ar;
  if (std::holds_alternative<charts::level_state::OwnChain>(state)) return std::nullopt;
  if (const auto* show = std::get_if<charts::level_state::Show>(&state))
    return gamma_levels_table(ctx, show->path, variant, std::move(extra));
  ui::Column<PaneMsg> col;
  col.spacing(6).width(ui::Length::fill()).height(ui::Length::fill());
  col.push(level_toolbar(ctx, {}));
  if (const auto* failed = std::get_if<charts::level_state::Failed>(&state)) {
    col.push(muted_note<PaneMsg>(failed->text));
    return ToolElement(std::move(col));
  }
  const auto& waiting = std::get<charts::level_state::Waiting>(state);
  const ModelLookup<LevelsAnswer> held = typed_answer<LevelsAnswer>(ctx, waiting.path);
  if (held.failed()) {
    const LevelSource mode = charts::level_mode_setting(ctx.read_params());
    col.push(muted_note<PaneMsg>(charts::level_status_text(ctx.symbol, mode, ar, ctx.wall_s() * 1000,
                                                           clean_outside_text(held.error.in(ar)))));
  } else {
    col.push(muted_note<PaneMsg>(d::tr(ar, "Reading the levels…", "جارٍ قراءة المستويات…")));
  }
  return ToolElement(std::move(col));
}

std::optional<boost::json::object> levels_source_note(const ViewCtx& ctx, std::string_view path) {
  const LevelsAnswer* a = ready_answer<LevelsAnswer>(ctx, path);
  if (!a) return std::nullopt;
  boost::json::object out =
      family_levels_answer(*a, ctx.symbol, charts::level_mode_setting(ctx.read_params()), std::nullopt);
  if (path.substr(0, 13) == "local:levels/" && !futures_only_root(family_of_ticker(ctx.symbol).ticker) &&
      futures_group_for_symbol(ctx.symbol) && path.find("consolidated") != std::string_view::npos)
    out["zero_gamma_source"] =
        "platform: the platform's Consolidated answer of this view (walls and largest gamma are worked out on this "
        "device)";
  return out;
}

}  // namespace kova::tools::gamma_levels
