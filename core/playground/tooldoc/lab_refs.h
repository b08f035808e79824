#pragma once
// What a lab step may name: saved studies and scripts, and the names of the
// tables and figures it asks for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

// "study:<id>" or "script:<id>", the id 1-64 ASCII letters, digits, "-" or "_".
bool parse_lab_ref(std::string_view text);

// The texts of the list under `key` ("outputs" or "figures"), at most `most`.
// Adds "at most {most} {key}" for more, and one error for each name that is not
// an id of at most 11 characters (those beyond `most` included).
std::vector<std::string> read_lab_names(const JsonObject& step, std::string_view path,
                                        SpecErrorList& errors, std::string_view key,
                                        std::size_t most);

struct Expr;

// Whether a back-test rule looks past its own bar: nothing when it sees only
// the bars up to its decision, else the message of the first look-ahead met
// (an aggregate over the whole column, a whole-column rank, zscore or fit).
std::optional<std::string> find_rule_lookahead(const Expr& rule);

}  // namespace kova::playground
