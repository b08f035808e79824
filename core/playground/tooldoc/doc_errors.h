#pragma once
// The error list of one spec reading and the small readers every section of a
// tool spec uses: object keys, bilingual texts, ids and symbols.
//
// Readers add what they find wrong to the list they are handed and go on;
// nothing is thrown. Pure; any thread, one list per reading.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace kova::playground {

using JsonValue = boost::json::value;
using JsonObject = boost::json::object;
using JsonMember = const boost::json::key_value_pair*;

// One fault of a spec: a JSON pointer ("/" for the document), a message in
// plain words and a hint (may be empty).
struct SpecError {
  std::string path;
  std::string message;
  std::string hint;
  bool operator==(const SpecError&) const = default;
};

// The errors of one reading, in the order found. Keeps the first 20; later
// ones are dropped without notice.
class SpecErrorList {
 public:
  static constexpr std::size_t kMost = 20;

  void add(std::string_view path, std::string message, std::string hint);
  bool empty() const { return errors_.empty(); }
  std::size_t size() const { return errors_.size(); }
  bool full() const { return errors_.size() >= kMost; }
  const std::vector<SpecError>& errors() const { return errors_; }
  std::vector<SpecError> take() && { return std::move(errors_); }

 private:
  std::vector<SpecError> errors_;
};

// A message or hint made from one of the texts, its {} places filled in order.
template <typename... Args>
std::string spec_text(std::string_view text, Args&&... args) {
  return fmt::format(fmt::runtime(text), std::forward<Args>(args)...);
}

// The three ways of adding an error; they differ only in who owns the texts.
// An empty path is stored as "/".
void add_spec_error(SpecErrorList& errors, std::string_view path, std::string_view message,
                    std::string_view hint = {});
void add_spec_error_text(SpecErrorList& errors, std::string_view path, std::string message,
                         std::string_view hint = {});
void add_spec_error_texts(SpecErrorList& errors, std::string_view path, std::string message,
                          std::string hint);

// Paths are joined plainly: no JSON-pointer escapes for "~" or "/".
std::string child_path(std::string_view path, std::string_view key);
std::string child_path(std::string_view path, std::size_t index);

// The members of an object in key byte order, and whether every key was allowed.
struct ObjectFields {
  const JsonObject* object = nullptr;
  std::vector<JsonMember> members;  // ascending key byte order
  bool clean = true;                // no unknown key

  const JsonValue* find(std::string_view key) const;
};

// Not an object: "must be an object" at path and nothing. Otherwise each key
// not in `allowed` (exact) gets "\"{key}\" is not a known field here" at
// {path}/{key} with the hint "allowed: " and the names joined with ", ", and
// the members come back all the same with clean = false. Lenient callers keep
// the members; strict ones drop the item when not clean.
std::optional<ObjectFields> check_object_fields(SpecErrorList& errors, const JsonValue& value,
                                                std::string_view path,
                                                const std::vector<std::string_view>& allowed);

// A member of an object, or nullptr.
const JsonValue* find_member(const JsonObject& object, std::string_view key);
// The member's text when it is a JSON text.
std::optional<std::string_view> text_member(const JsonObject& object, std::string_view key);
std::string_view json_text(const JsonValue& value);  // the string of a JSON text

// A JSON number written without a minus sign, a fraction or an exponent.
bool is_unsigned_whole(const JsonValue& value);
// Its value, or nothing.
std::optional<std::uint64_t> unsigned_whole(const JsonValue* value);
// Any JSON number as a 64-bit float.
std::optional<double> json_number(const JsonValue* value);

// A text in English and Arabic; either may be empty.
struct BilingualText {
  std::string en;
  std::string ar;
  bool operator==(const BilingualText&) const = default;
};

// "words" or {"en": ..., "ar": ...}, each language cut to `limit` characters
// (Unicode scalar values). Absent (value == nullptr): nothing, no error.
std::optional<BilingualText> read_bilingual_text(SpecErrorList& errors, const JsonValue* value,
                                                 std::string_view path, std::size_t limit);

// The first `limit` Unicode scalar values of a UTF-8 text.
std::string_view cut_to_chars(std::string_view text, std::size_t limit);
// The number of Unicode scalar values of a UTF-8 text.
std::size_t count_chars(std::string_view text);

// 1 to 24 bytes, a-z first, then a-z, 0-9 or "_".
bool is_spec_id(std::string_view text);

// A column name: 1-48 ASCII letters, digits or "_" (also the names of a
// source's field list and of a lab step's inputs).
bool is_column_name(std::string_view text);

// A ticker written by an agent or the member: trimmed of Unicode white space,
// leading "$" dropped, upper-cased (full Unicode), only ASCII letters, digits
// and "!", "-", ".", "/", "^" kept, at most 12. Empty: not a symbol.
// The result may hold "." and "/": whoever puts it in a request encodes it.
std::string read_symbol(std::string_view text);

}  // namespace kova::playground
