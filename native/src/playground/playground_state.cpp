#include "native/src/playground/playground_state.h"

#include <boost/json.hpp>

#include "core/json/json.h"

namespace kova {

std::shared_ptr<PlaygroundStore> make_playground_store() { return std::make_shared<PlaygroundStore>(); }

Result<UserTool> user_tool_from_stored(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return fail("a tool must be an object", ErrorKind::parse);
  UserTool t;
  auto text = [&](const char* key, std::string& out, bool required) -> Result<void> {
    const auto* f = o->if_contains(key);
    if (!f) return required ? fail(std::string("tool: missing key \"") + key + "\"", ErrorKind::parse) : Result<void>{};
    if (!f->is_string()) return fail(std::string("tool.") + key + ": expected text", ErrorKind::parse);
    out = std::string(f->get_string());
    return {};
  };
  for (auto r : {text("id", t.id, true), text("title_en", t.title_en, false), text("title_ar", t.title_ar, false),
                 text("icon", t.icon, false)}) {
    if (!r) return tl::unexpected(r.error());
  }
  const auto* spec = o->if_contains("spec");
  if (!spec) return fail("tool: missing key \"spec\"", ErrorKind::parse);
  t.spec = *spec;
  if (const auto* b = o->if_contains("base"); b && b->is_string()) t.base = std::string(b->get_string());
  if (const auto* c = o->if_contains("created_ms"); c && c->is_int64()) t.created_ms = c->get_int64();
  if (const auto* u = o->if_contains("updated_ms"); u && u->is_int64()) t.updated_ms = u->get_int64();
  return t;
}

Result<PlaygroundFile> parse_playground_file(std::string_view text) {
  auto doc = json::parse_strict(text);
  if (!doc) return tl::unexpected(doc.error());
  const auto* o = doc->if_object();
  if (!o) return fail("playground: expected object", ErrorKind::parse);
  const auto* v = o->if_contains("v");
  if (!v || !(v->is_int64() || v->is_uint64())) return fail("playground: missing key \"v\"", ErrorKind::parse);
  PlaygroundFile f;
  if (const auto* tools = o->if_contains("tools")) {
    if (!tools->is_array()) return fail("playground.tools: expected list", ErrorKind::parse);
    for (const auto& item : tools->get_array()) {
      auto t = user_tool_from_stored(item);
      if (!t) return tl::unexpected(t.error());
      f.tools.push_back(std::move(*t));
    }
  }
  if (const auto* draft = o->if_contains("draft"); draft && !draft->is_null()) {
    auto t = user_tool_from_stored(*draft);
    if (!t) return tl::unexpected(t.error());
    f.draft = std::move(*t);
  }
  return f;
}

}  // namespace kova
