#include "core/playground/tooldoc/doc_errors.h"

#include <algorithm>

#include <boost/json/string.hpp>

#include "core/json/json.h"
#include "core/playground/tooldoc/field_texts.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"

namespace kova::playground {

void SpecErrorList::add(std::string_view path, std::string message, std::string hint) {
  if (full()) return;
  errors_.push_back({path.empty() ? std::string("/") : std::string(path), std::move(message),
                     std::move(hint)});
}

void add_spec_error(SpecErrorList& errors, std::string_view path, std::string_view message,
                    std::string_view hint) {
  if (errors.full()) return;
  errors.add(path, std::string(message), std::string(hint));
}

void add_spec_error_text(SpecErrorList& errors, std::string_view path, std::string message,
                         std::string_view hint) {
  if (errors.full()) return;
  errors.add(path, std::move(message), std::string(hint));
}

void add_spec_error_texts(SpecErrorList& errors, std::string_view path, std::string message,
                          std::string hint) {
  errors.add(path, std::move(message), std::move(hint));
}

std::string child_path(std::string_view path, std::string_view key) {
  std::string out;
  out.reserve(path.size() + 1 + key.size());
  out.append(path);
  out.push_back('/');
  out.append(key);
  return out;
}

std::string child_path(std::string_view path, std::size_t index) {
  return child_path(path, std::to_string(index));
}

const JsonValue* find_member(const JsonObject& object, std::string_view key) {
  return object.if_contains(boost::json::string_view(key.data(), key.size()));
}

const JsonValue* ObjectFields::find(std::string_view key) const {
  return object == nullptr ? nullptr : find_member(*object, key);
}

std::string_view json_text(const JsonValue& value) {
  const boost::json::string& s = value.get_string();
  return {s.data(), s.size()};
}

std::optional<std::string_view> text_member(const JsonObject& object, std::string_view key) {
  const JsonValue* v = find_member(object, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return json_text(*v);
}

bool is_unsigned_whole(const JsonValue& value) {
  return value.is_uint64() || (value.is_int64() && value.get_int64() >= 0);
}

std::optional<std::uint64_t> unsigned_whole(const JsonValue* value) {
  if (value == nullptr || !is_unsigned_whole(*value)) return std::nullopt;
  return value->is_uint64() ? value->get_uint64() : static_cast<std::uint64_t>(value->get_int64());
}

std::optional<double> json_number(const JsonValue* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_double()) return value->get_double();
  if (value->is_int64()) return static_cast<double>(value->get_int64());
  if (value->is_uint64()) return static_cast<double>(value->get_uint64());
  return std::nullopt;
}

std::optional<ObjectFields> check_object_fields(SpecErrorList& errors, const JsonValue& value,
                                                std::string_view path,
                                                const std::vector<std::string_view>& allowed) {
  if (!value.is_object()) {
    add_spec_error(errors, path, field_texts::kMustBeObject);
    return std::nullopt;
  }
  ObjectFields fields;
  fields.object = &value.get_object();
  fields.members = json::members_in_key_order(*fields.object);
  for (JsonMember m : fields.members) {
    const std::string_view key(m->key().data(), m->key().size());
    if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    fields.clean = false;
    if (errors.full()) continue;
    add_spec_error_texts(errors, child_path(path, key), spec_text(field_texts::kUnknownField, key),
                         spec_text(field_texts::kAllowed, fmt::join(allowed, ", ")));
  }
  return fields;
}

std::string_view cut_to_chars(std::string_view text, std::size_t limit) {
  std::size_t i = 0;
  std::size_t n = 0;
  while (i < text.size() && n < limit) {
    i += utf8_char_at(text, i).len;
    ++n;
  }
  return text.substr(0, i);
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += utf8_char_at(text, i).len) ++n;
  return n;
}

std::optional<BilingualText> read_bilingual_text(SpecErrorList& errors, const JsonValue* value,
                                                 std::string_view path, std::size_t limit) {
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return BilingualText{std::string(cut_to_chars(json_text(*value), limit)), {}};
  if (!value->is_object()) {
    add_spec_error(errors, path, field_texts::kTextForm);
    return std::nullopt;
  }
  const JsonObject& o = value->get_object();
  for (JsonMember m : json::members_in_key_order(o)) {
    const std::string_view key(m->key().data(), m->key().size());
    if (key != "en" && key != "ar") add_spec_error(errors, child_path(path, key), field_texts::kTextForm);
  }
  BilingualText out;
  if (auto en = text_member(o, "en")) out.en = cut_to_chars(*en, limit);
  if (auto ar = text_member(o, "ar")) out.ar = cut_to_chars(*ar, limit);
  if (out.en.empty()) out.en = out.ar;
  if (out.en.empty() && out.ar.empty()) add_spec_error(errors, path, field_texts::kTextEmpty);
  return out;
}

bool is_spec_id(std::string_view text) {
  if (text.empty() || text.size() > 24 || text[0] < 'a' || text[0] > 'z') return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool is_column_name(std::string_view t) {
  return !t.empty() && t.size() <= 48 && std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string read_symbol(std::string_view text) {
  std::string_view t = trim_white_space(text);
  while (!t.empty() && t.front() == '$') t.remove_prefix(1);
  const std::string upper = to_upper_text(t);
  std::string out;
  for (char c : upper) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '!' || c == '-' || c == '.' || c == '/' || c == '^';
    if (!keep) continue;
    out.push_back(c);
    if (out.size() == 12) break;
  }
  return out;
}


}  // namespace kova::playground
