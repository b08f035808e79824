#include "core/news/climate_answer.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>

#include "core/json/fields.h"
#include "core/news/answer_text.h"

namespace kova::news {

std::optional<double> climate_number(const boost::json::value& object, std::string_view key) {
  const boost::json::object* o = object.if_object();
  const boost::json::value* f = o ? o->if_contains(key) : nullptr;
  if (!f) return std::nullopt;
  std::optional<double> x;
  if (f->is_double()) x = f->get_double();
  if (f->is_int64()) x = static_cast<double>(f->get_int64());
  if (f->is_uint64()) x = static_cast<double>(f->get_uint64());
  if (f->is_string()) x = parse_float_text(std::string_view(f->get_string()));
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

ClimateModel read_climate(const boost::json::value& answer) {
  ClimateModel m;
  const boost::json::object* root = answer.if_object();
  if (!root) return m;
  if (const boost::json::value* regime = root->if_contains("regime")) {
    m.label = json_field_clean(*regime, "label");
    for (const boost::json::value& r : json_field_array(*regime, "reasons"))
      if (r.is_string()) m.reasons.push_back(clean_answer_text(r.get_string()));
  }
  if (const boost::json::value* tape = root->if_contains("tape"); tape && tape->is_object()) {
    for (const auto& member : tape->get_object()) {
      const boost::json::value& v = member.value();
      if (!v.is_object()) continue;
      const std::optional<double> level = climate_number(v, "level");
      const std::optional<double> change = climate_number(v, "change_pct");
      if (!level || !change) continue;
      IndexTapeEntry e{clean_answer_text(member.key()), *level, *change, std::nullopt,
                       json_field_clean(v, "prev_close_date")};
      if (const std::optional<double> prev = climate_number(v, "prev_close"); prev && *prev > 0)
        e.prev_close = prev;
      m.tape.push_back(std::move(e));
    }
    std::stable_sort(m.tape.begin(), m.tape.end(),
                     [](const IndexTapeEntry& a, const IndexTapeEntry& b) { return a.name < b.name; });
  }
  if (const boost::json::value* vol = root->if_contains("vol_indices"); vol && vol->is_object()) {
    const boost::json::object& vo = vol->get_object();
    if (const boost::json::value* term = vo.if_contains("term")) m.shape = json_field_clean(*term, "shape");
    for (std::string_view name : kVolIndexNames) {
      const boost::json::value* v = vo.if_contains(name);
      if (!v || !v->is_object()) continue;
      const std::optional<double> close = climate_number(*v, "close");
      if (!close) continue;
      m.vol_indices.push_back(VolIndexRow{std::string(name), *close,
                                          climate_number(*v, "change_1d_pct").value_or(0),
                                          climate_number(*v, "pct_252").value_or(0)});
    }
  }
  // A previous close on the tape decides the day change of both lists.
  for (VolIndexRow& row : m.vol_indices) {
    const auto tape = std::find_if(m.tape.begin(), m.tape.end(),
                                   [&](const IndexTapeEntry& e) { return e.name == row.name; });
    if (tape == m.tape.end() || !tape->prev_close) continue;
    const double change = (row.close / *tape->prev_close - 1) * 100;
    if (std::isfinite(change)) row.change_1d_pct = change;
  }
  for (IndexTapeEntry& e : m.tape) {
    if (!e.prev_close) continue;
    const double change = (e.level / *e.prev_close - 1) * 100;
    if (std::isfinite(change)) e.change_pct = change;
  }
  return m;
}

}  // namespace kova::news
