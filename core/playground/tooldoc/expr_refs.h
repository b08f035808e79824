#pragma once
// Expressions in a spec: where they stand, what they name, and the check of
// those names against what the spec defined before them. Nothing is
// evaluated while a spec is read.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

struct Expr;

// An expression of a spec: its text as written and its parsed tree.
struct SpecExpr {
  std::string text;
  std::shared_ptr<const Expr> tree;
};

// Where an expression stands: one number (a tile, a scalar, a level line),
// or worked out once per row of one table (a column, a filter).
enum class ExprPlace : std::uint8_t { one_number, over_rows };

std::string_view expr_place_hint(ExprPlace place);

// The names one expression refers to, each list without repeats in the
// order first met.
struct ExprRefs {
  std::vector<std::string> tables;   // tables of table columns inside aggregates
  std::vector<std::string> columns;  // bare columns where allowed
  std::vector<std::string> names;    // $names, without the "$"
};

// Walks a tree depth first; nothing on success or the first refusal's message.
std::optional<std::string> walk_expr_refs(const Expr& node, bool one_number, bool inside_aggregate,
                                          ExprRefs& refs);

// The walk of a whole tree in a place: its references, or the refusal.
tl::expected<ExprRefs, std::string> collect_expr_refs(const Expr& tree, ExprPlace place);

// One error for each table and each $name not defined so far, all at `path`,
// tables first. Columns are not checked.
void check_expr_refs(SpecErrorList& errors, const ExprRefs& refs, std::string_view path,
                     const std::vector<std::string>& table_names,
                     const std::vector<std::string>& defined_names);

// A parsed expression and what it names.
struct ReadExpr {
  SpecExpr expr;
  ExprRefs refs;
};

// No text: nothing, no error. A parse failure or a refusal in the place adds
// its message at `path` with the place's hint and gives nothing. Does not
// check the names: the caller does, with the lists it holds.
std::optional<ReadExpr> read_expr_field(SpecErrorList& errors, std::optional<std::string_view> text,
                                        std::string_view path, ExprPlace place);

// Parses and checks `text` in `place`, then checks its names: the expression,
// or nothing after a parse or place error (name errors do not drop it).
std::optional<SpecExpr> read_checked_expr(SpecErrorList& errors, std::string_view text,
                                          std::string_view path, ExprPlace place,
                                          const std::vector<std::string>& table_names,
                                          const std::vector<std::string>& defined_names);

// A required text member: the text, or nothing after "\"{key}\" is needed" or
// "must be a text" at {path}/{key}.
std::optional<std::string_view> read_text_field(SpecErrorList& errors, const JsonObject& object,
                                                std::string_view key, std::string_view path);

// A required text member naming a table defined so far: a copy of the name,
// or nothing after its error at {path}/{key}.
std::optional<std::string> read_table_ref(SpecErrorList& errors, const JsonObject& object,
                                          std::string_view key, std::string_view path,
                                          const std::vector<std::string>& table_names);

// True when the tree holds a bare column anywhere.
bool has_bare_column(const Expr& node);

// A number literal as an expression tree (a level line given as a JSON number).
SpecExpr number_expr(double value);

}  // namespace kova::playground
