#include "core/family/family_levels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/json.hpp>

#include "core/family/families.h"
#include "core/family/price_check.h"
#include "core/levels/level_format.h"

namespace kova {

namespace family_levels_detail {

namespace bj = boost::json;

bj::value num(double v) { return std::isfinite(v) ? bj::value(v) : bj::value(nullptr); }

bj::value opt_num(const std::optional<double>& v) { return v ? num(*v) : bj::value(nullptr); }

bj::value opt_text(const std::optional<std::string>& v) {
  return v ? bj::value(*v) : bj::value(nullptr);
}

// Rebuilds every object with its keys in ascending byte order.
bj::value sorted(const bj::value& v) {
  if (const bj::object* o = v.if_object()) {
    std::vector<const bj::key_value_pair*> pairs;
    pairs.reserve(o->size());
    for (const auto& kv : *o) pairs.push_back(&kv);
    std::sort(pairs.begin(), pairs.end(),
              [](const auto* a, const auto* b) { return a->key() < b->key(); });
    bj::object out;
    out.reserve(pairs.size());
    for (const auto* kv : pairs) out.emplace(kv->key(), sorted(kv->value()));
    return out;
  }
  if (const bj::array* a = v.if_array()) {
    bj::array out;
    out.reserve(a->size());
    for (const bj::value& e : *a) out.push_back(sorted(e));
    return out;
  }
  return v;
}

std::string_view source_kind(std::string_view mode) {
  if (mode == "futures") return "futures feed";
  if (mode == "crypto") return "crypto options";
  if (mode == "consolidated") return "all option sources of the family";
  return "rth chain";
}

bj::object source_object(const LevelsAnswer& answer, LevelSource asked,
                         const std::string& priced_in) {
  bj::array members;
  for (const LevelMember& m : answer.members)
    members.push_back(bj::object{
        {"kind", m.kind}, {"share", opt_num(m.share)}, {"source", m.symbol}, {"stale", m.stale}});
  return bj::object{{"as_of", opt_text(answer.as_of)},
                    {"members", std::move(members)},
                    {"mode_asked", level_source_word(asked)},
                    {"mode_used", answer.mode},
                    {"priced_in", priced_in},
                    {"source_kind", source_kind(answer.mode)},
                    {"source_price", num(answer.spot)},
                    {"stale", answer.stale},
                    {"volume_date", opt_text(answer.volume_date)}};
}

bj::value basis_value(const std::optional<PriceBasis>& basis) {
  if (!basis) return nullptr;
  return bj::object{{"age_s", num(round_to(basis->age_s, 1))},
                    {"kind", basis->state},
                    {"price", num(basis->price)},
                    {"words", basis->words}};
}

const LevelGroup* chosen_group(const LevelsAnswer& answer) {
  for (const LevelGroup& g : answer.groups)
    if (g.dte == "all") return &g;
  return answer.groups.empty() ? nullptr : &answer.groups.front();
}

bj::array strike_rows(const std::vector<ProfileRow>& profile, double reference) {
  std::vector<const ProfileRow*> kept;
  kept.reserve(profile.size());
  for (const ProfileRow& r : profile) kept.push_back(&r);
  if (kept.size() > 20) {
    std::stable_sort(kept.begin(), kept.end(),
                     [reference](const ProfileRow* a, const ProfileRow* b) {
                       return std::fabs(a->strike - reference) < std::fabs(b->strike - reference);
                     });
    kept.resize(20);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ProfileRow* a, const ProfileRow* b) { return a->strike < b->strike; });
  bj::array out;
  out.reserve(kept.size());
  for (const ProfileRow* r : kept)
    out.push_back(bj::object{{"call_oi", num(r->call_oi)},
                             {"net_gex", num(r->net_gex)},
                             {"put_oi", num(r->put_oi)},
                             {"strike", num(r->strike)}});
  return out;
}

bj::value marker_or_null(const std::optional<SecondaryMarker>& m) {
  return m ? bj::value(secondary_marker_to_json(*m)) : bj::value(nullptr);
}

}  // namespace family_levels_detail

boost::json::object family_levels_answer(const LevelsAnswer& answer, std::string_view ticker,
                                         LevelSource asked,
                                         const std::optional<PriceBasis>& basis) {
  using namespace family_levels_detail;
  const Result<PriceRelation> relation = family_price_check(answer, ticker, basis);
  const LevelGroup* group = chosen_group(answer);
  const bool gamma_rule = answer.walls_rule && *answer.walls_rule == "gamma";
  const std::string walls_rule = gamma_rule ? "gamma" : "open_interest";
  const std::string priced_in = answer.mode == "consolidated" && !answer.source_symbol.empty()
                                    ? answer.source_symbol
                                    : answer.price_of;
  const std::string symbol = family_of_ticker(ticker).ticker;

  bj::object out;
  out["source"] = source_object(answer, asked, priced_in);
  out["symbol"] = symbol;

  if (!relation) {
    const std::string& withheld = relation.error().text;
    out["withheld"] = withheld;
    if (group) {
      out["basis"] = basis_value(basis);
      out["converted"] = false;
      out["meaning"] = level_definitions(gamma_rule);
      out["note"] = fmt::format(
          "These levels are in {0}'s own price ({1}), NOT on {2}'s scale: {3} Do not draw them on "
          "a {2} chart as "
          "they are.",
          priced_in, format_price_adaptive(answer.spot), symbol, withheld);
      out["unconverted"] = bj::object{{"call_oi_max", opt_num(group->call_oi_max)},
                                      {"call_wall", opt_num(group->call_wall)},
                                      {"gamma_flip", opt_num(group->gamma_flip)},
                                      {"net_gex_usd", opt_num(group->net_gex)},
                                      {"priced_in", priced_in},
                                      {"put_oi_max", opt_num(group->put_oi_max)},
                                      {"put_wall", opt_num(group->put_wall)},
                                      {"regime", group->regime},
                                      {"source_price", num(answer.spot)},
                                      {"zero_gamma", opt_num(group->zero_gamma)}};
      out["walls_rule"] = walls_rule;
    }
    return sorted(out).as_object();
  }

  if (!group) {
    out["withheld"] = "no level groups";
    return sorted(out).as_object();
  }

  const PriceRelation& rel = *relation;
  const LevelGroup converted = convert_levels_by_ratio(rel.ratio, rel.identity, *group);
  out["basis"] = basis_value(basis);
  out["call_oi_max"] = opt_num(converted.call_oi_max);
  out["call_wall"] = opt_num(converted.call_wall);
  out["call_wall_secondary"] = marker_or_null(converted.call_marker);
  out["conversion"] = bj::object{{"expected_ratio", opt_num(rel.expected_ratio)},
                                 {"from", rel.source},
                                 {"from_price", num(rel.source_price)},
                                 {"identity", rel.identity},
                                 {"ratio", num(rel.ratio)},
                                 {"to", rel.ticker},
                                 {"to_price", opt_num(rel.quote_price)},
                                 {"to_price_state", rel.basis_state},
                                 {"to_price_words", rel.basis_words}};
  out["converted"] = true;
  out["gamma_flip"] = opt_num(converted.gamma_flip);
  const double reference = rel.quote_price && !rel.identity ? *rel.quote_price : rel.source_price;
  out["gex_by_strike"] = strike_rows(converted.profile, reference);
  out["meaning"] = level_definitions(gamma_rule);
  out["net_gex_usd"] = opt_num(converted.net_gex);
  out["note"] =
      "Levels are a model from option open interest and volume (never quotes). Converted levels "
      "are the source's "
      "strikes × the ratio of the two instruments' prices.";
  out["put_oi_max"] = opt_num(converted.put_oi_max);
  out["put_wall"] = opt_num(converted.put_wall);
  out["put_wall_secondary"] = marker_or_null(converted.put_marker);
  out["regime"] = converted.regime;
  out["unconverted"] = bj::object{{"call_wall", opt_num(group->call_wall)},
                                  {"gamma_flip", opt_num(group->gamma_flip)},
                                  {"put_wall", opt_num(group->put_wall)}};
  out["volume_gamma_flip"] = opt_num(converted.vol_gamma_flip);
  out["volume_gex_max"] = opt_num(converted.vol_max_gex);
  out["volume_gex_min"] = opt_num(converted.vol_min_gex);
  out["walls_rule"] = walls_rule;
  out["zero_gamma"] = opt_num(converted.zero_gamma);
  return sorted(out).as_object();
}

boost::json::object level_definitions(bool walls_rule_gamma) {
  using namespace family_levels_detail;
  const char* secondary =
      "a second level on that side, never the wall itself: across = a larger level just across the "
      "price (within "
      "0.4 %) that the side rule leaves out — it becomes the wall if price crosses it; next = a "
      "near tie (>= 95 % of "
      "the wall's exposure) on the wall's side";
  bj::object out{
      {"call_oi_max",
       "the strike with the most call open interest (freshened by the day's volume), either side "
       "of the price; a "
       "secondary marker"},
      {"call_wall",
       walls_rule_gamma
           ? "the strike at or above the price with the largest call gamma × open interest"
           : "the strike with the most call open interest (freshened by the day's volume), on "
             "either "
             "side of the price"},
      {"call_wall_secondary", secondary},
      {"gamma_flip",
       "GF: the strike with the largest absolute net dealer gamma (the overlay's 'gamma flip'), a "
       "peak, not a sign "
       "change"},
      {"put_oi_max",
       "the strike with the most put open interest (freshened by the day's volume), either side of "
       "the price; a "
       "secondary marker"},
      {"put_wall",
       walls_rule_gamma
           ? "the strike at or below the price with the largest put gamma × open interest"
           : "the strike with the most put open interest (freshened by the day's volume), on "
             "either "
             "side of the price"},
      {"put_wall_secondary", secondary},
      {"volume_gamma_flip", "the strike with the largest absolute gamma × today's volume"},
      {"walls_rule", walls_rule_gamma ? "gamma" : "open_interest"},
      {"zero_gamma",
       "the flip: the first strike where the cumulative net gamma exposure changes sign"},
  };
  return sorted(out).as_object();
}

boost::json::object secondary_marker_to_json(const SecondaryMarker& marker) {
  using namespace family_levels_detail;
  return bj::object{{"kind", marker.kind == MarkerKind::next ? "next" : "across"},
                    {"ratio", opt_num(marker.ratio)},
                    {"strike", num(marker.strike)}};
}

std::string secondary_level_note(const SecondaryMarker& marker, bool is_call,
                                 std::string_view price_text, bool arabic) {
  const std::string share = marker.ratio ? format_shortest(*marker.ratio * 100) + "%" : "";
  if (marker.kind == MarkerKind::next) {
    if (is_call)
      return format_lang(
          arabic,
          "A second call level almost as large as the wall ({} of it) sits at {}; the wall itself "
          "is "
          "unchanged.",
          "مستوى شراء ثانٍ قريب من الجدار في الحجم ({} منه) عند {}؛ الجدار نفسه لم يتغير.", share,
          price_text);
    return format_lang(
        arabic,
        "A second put level almost as large as the wall ({} of it) sits at {}; the wall itself is "
        "unchanged.",
        "مستوى بيع ثانٍ قريب من الجدار في الحجم ({} منه) عند {}؛ الجدار نفسه لم يتغير.", share,
        price_text);
  }
  if (is_call)
    return format_lang(arabic,
                       "A larger call level sits just below the current price at {}; it becomes "
                       "the call wall if price "
                       "trades below it.",
                       "مستوى شراء أكبر من الجدار يقع تحت السعر الحالي مباشرة عند {}؛ يصبح جدار "
                       "الشراء إذا نزل السعر "
                       "تحته.",
                       price_text);
  return format_lang(arabic,
                     "A larger put level sits just above the current price at {}; it becomes the "
                     "put wall if price "
                     "trades above it.",
                     "مستوى بيع أكبر من الجدار يقع فوق السعر الحالي مباشرة عند {}؛ يصبح جدار البيع "
                     "إذا صعد السعر فوقه.",
                     price_text);
}

}  // namespace kova
