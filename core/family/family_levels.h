#pragma once
// The family levels answer given to AI agents: the levels on the ticker's
// own scale, where they come from, how they were carried over, and what each
// level means, written so that converted levels cannot pass for quotes and
// withheld levels are never drawn off-scale.

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

#include "core/family/level_source.h"
#include "core/family/price_basis.h"
#include "core/levels/levels_answer.h"

namespace kova {

// The answer object. Every object in it has its keys in ascending byte order
// and non-finite numbers are null, so any JSON writer gives the same text.
// The price check runs in English.
boost::json::object family_levels_answer(const LevelsAnswer& answer, std::string_view ticker,
                                         LevelSource asked, const std::optional<PriceBasis>& basis);

// The "meaning" object: one fixed sentence per level; the wall sentences
// depend on the walls rule (gamma or open interest).
boost::json::object level_definitions(bool walls_rule_gamma);

// {kind: "across"|"next", ratio: number|null, strike: number|null}.
boost::json::object secondary_marker_to_json(const SecondaryMarker& marker);

// The sentence that explains a secondary marker beside the call or put wall.
std::string secondary_level_note(const SecondaryMarker& marker, bool is_call,
                                 std::string_view price_text, bool arabic);

}  // namespace kova
