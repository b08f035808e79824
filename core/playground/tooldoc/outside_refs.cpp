#include "core/playground/tooldoc/outside_refs.h"

#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/playground/tooldoc/outside_refs_texts.h"
#include "core/text/symbol_text.h"

namespace kova::playground {

namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (std::string_view n : needles)
    if (text.find(n) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::optional<std::size_t> find_at_sign(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

bool looks_like_email(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size() || text[at - 1] == ' ') return false;
  return text.find('.', at + 1) != std::string_view::npos;
}

std::optional<std::string_view> outside_reference_in_text(std::string_view text) {
  // Every pattern holds one of these ASCII marks, which lower-casing never
  // makes from other characters: a text without them is clean.
  if (text.find_first_of(":./\\@~") == std::string_view::npos) return std::nullopt;
  const std::string lower = to_lower_text(text);
  const std::string_view t = lower;
  if (contains_any(t, {"://", "www.", "file:", "mailto:", "\\\\", "data:", "javascript:"}))
    return outside_refs_texts::kWebOrFile;
  if (contains_any(t, {".exe", ".dll", ".bat", ".ps1", ".sh ", ".csv", ".xlsx", ".json"}) ||
      t.ends_with(".sh"))
    return outside_refs_texts::kFileOrProgram;
  if ((t.starts_with('/') && t.find('/', 1) != std::string_view::npos) ||
      contains_any(t, {":\\", "~/", "/api/"}))
    return outside_refs_texts::kPath;
  if (auto at = find_at_sign(t); at && looks_like_email(t, *at)) return outside_refs_texts::kEmail;
  return std::nullopt;
}

void refuse_outside_references(const JsonValue& value, std::string_view path,
                               SpecErrorList& errors) {
  // One growing path; each open container remembers where its own path ends.
  struct Frame {
    const JsonValue* container;
    std::vector<JsonMember> members;  // objects only, in key order
    std::size_t next = 0;
    std::size_t path_size = 0;
  };
  std::string current(path);
  std::vector<Frame> stack;
  const JsonValue* v = &value;
  for (;;) {
    if (v != nullptr) {
      if (v->is_string()) {
        if (auto message = outside_reference_in_text(json_text(*v)))
          add_spec_error(errors, current, *message, outside_refs_texts::kHint);
      } else if (v->is_array()) {
        stack.push_back({v, {}, 0, current.size()});
      } else if (v->is_object()) {
        stack.push_back({v, json::members_in_key_order(v->get_object()), 0, current.size()});
      }
      v = nullptr;
    }
    while (!stack.empty()) {
      Frame& top = stack.back();
      const std::size_t size =
          top.container->is_array() ? top.container->get_array().size() : top.members.size();
      if (top.next < size) break;
      current.resize(top.path_size);
      stack.pop_back();
    }
    if (stack.empty()) return;
    Frame& top = stack.back();
    current.resize(top.path_size);
    current.push_back('/');
    const std::size_t i = top.next++;
    if (top.container->is_array()) {
      current += std::to_string(i);
      v = &top.container->get_array()[i];
    } else {
      JsonMember m = top.members[i];
      current.append(m->key().data(), m->key().size());
      v = &m->value();
    }
  }
}

}  // namespace kova::playground
