#include "native/src/layout/desk_layout.h"

#include <cmath>
#include <limits>

#include <boost/json.hpp>

#include "core/json/json.h"

namespace kova {

namespace desk_layout_detail {

namespace bj = boost::json;

constexpr std::size_t kMaxDepth = 128;

struct ReadFault {
  std::string text;
};

const char* kind_name(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null: return "null";
    case bj::kind::bool_: return "true or false";
    case bj::kind::int64:
    case bj::kind::uint64: return "integer";
    case bj::kind::double_: return "number";
    case bj::kind::string: return "text";
    case bj::kind::array: return "list";
    case bj::kind::object: return "object";
  }
  return "value";
}

[[noreturn]] void fault(const std::string& where, const std::string& what) {
  throw ReadFault{(where.empty() ? std::string("layout") : where) + ": " + what};
}

[[noreturn]] void wrong_type(const std::string& where, const bj::value& v, const char* expected) {
  fault(where, std::string("expected ") + expected + ", found " + kind_name(v));
}

std::string at_key(const std::string& where, std::string_view key) {
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}

std::string at_index(const std::string& where, std::size_t i) { return where + "[" + std::to_string(i) + "]"; }

const bj::object& as_object(const bj::value& v, const std::string& where) {
  if (!v.is_object()) wrong_type(where, v, "object");
  return v.get_object();
}

const bj::array& as_array(const bj::value& v, const std::string& where) {
  if (!v.is_array()) wrong_type(where, v, "list");
  return v.get_array();
}

std::string as_text(const bj::value& v, const std::string& where) {
  if (!v.is_string()) wrong_type(where, v, "text");
  return std::string(v.get_string());
}

float as_float(const bj::value& v, const std::string& where) {
  if (v.is_int64()) return static_cast<float>(v.get_int64());
  if (v.is_uint64()) return static_cast<float>(v.get_uint64());
  if (v.is_double()) return static_cast<float>(v.get_double());
  wrong_type(where, v, "number");
}

uint64_t as_whole(const bj::value& v, const std::string& where, uint64_t max) {
  uint64_t n = 0;
  if (v.is_int64()) {
    if (v.get_int64() < 0) fault(where, "number out of range");
    n = static_cast<uint64_t>(v.get_int64());
  } else if (v.is_uint64()) {
    n = v.get_uint64();
  } else {
    wrong_type(where, v, "whole number");
  }
  if (n > max) fault(where, "number out of range");
  return n;
}

const bj::value& required(const bj::object& o, std::string_view key, const std::string& where) {
  const bj::value* v = o.if_contains(key);
  if (!v) fault(where, "missing key \"" + std::string(key) + "\"");
  return *v;
}

Tree read_tree(const bj::value& v, const std::string& where);

PaneSpec read_pane(const bj::object& o, const std::string& where) {
  PaneSpec p;
  p.tool = as_text(required(o, "tool", where), at_key(where, "tool"));
  if (const bj::value* s = o.if_contains("symbol")) p.symbol = as_text(*s, at_key(where, "symbol"));
  if (const bj::value* m = o.if_contains("params")) {
    const std::string w = at_key(where, "params");
    for (const auto& kv : as_object(*m, w)) {
      p.params[std::string(kv.key())] = as_text(kv.value(), at_key(w, kv.key()));
    }
  }
  if (const bj::value* l = o.if_contains("link")) p.link = static_cast<uint8_t>(as_whole(*l, at_key(where, "link"), 255));
  return p;
}

SplitSpec read_split(const bj::object& o, const std::string& where) {
  SplitSpec s;
  const bj::value& h = required(o, "horizontal", where);
  if (!h.is_bool()) wrong_type(at_key(where, "horizontal"), h, "true or false");
  s.horizontal = h.get_bool();
  s.ratio = as_float(required(o, "ratio", where), at_key(where, "ratio"));
  const bj::value& a = required(o, "a", where);
  const bj::value& b = required(o, "b", where);
  s.parts.push_back(read_tree(a, at_key(where, "a")));
  s.parts.push_back(read_tree(b, at_key(where, "b")));
  return s;
}

Tree read_tree(const bj::value& v, const std::string& where) {
  const bj::object& o = as_object(v, where);
  const bj::value& kind = required(o, "kind", where);
  const std::string k = as_text(kind, at_key(where, "kind"));
  if (k == "Pane") return Tree{read_pane(o, where)};
  if (k == "Split") return Tree{read_split(o, where)};
  fault(at_key(where, "kind"), "unknown kind \"" + k + "\" (expected \"Pane\" or \"Split\")");
}

WinSpec read_window(const bj::value& v, const std::string& where) {
  const bj::object& o = as_object(v, where);
  WinSpec w;
  for (std::string_view key : {"x", "y"}) {
    const bj::value* p = o.if_contains(key);
    if (!p || p->is_null()) continue;
    const float f = as_float(*p, at_key(where, key));
    (key == "x" ? w.x : w.y) = f;
  }
  w.w = as_float(required(o, "w", where), at_key(where, "w"));
  w.h = as_float(required(o, "h", where), at_key(where, "h"));
  w.tree = read_tree(required(o, "tree", where), at_key(where, "tree"));
  return w;
}

std::vector<WinSpec> read_windows(const bj::value& v, const std::string& where) {
  std::vector<WinSpec> out;
  const bj::array& a = as_array(v, where);
  out.reserve(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out.push_back(read_window(a[i], at_index(where, i)));
  return out;
}

Saved read_saved(const bj::value& root) {
  const bj::object& o = as_object(root, "");
  Saved s;
  if (const bj::value* v = o.if_contains("lang")) s.lang = lang_from_setting(as_text(*v, "lang"));
  if (const bj::value* v = o.if_contains("last")) s.last = read_windows(*v, "last");
  if (const bj::value* v = o.if_contains("setups")) {
    const bj::array& a = as_array(*v, "setups");
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::string w = at_index("setups", i);
      const bj::object& so = as_object(a[i], w);
      Setup setup;
      setup.name = as_text(required(so, "name", w), at_key(w, "name"));
      setup.windows = read_windows(required(so, "windows", w), at_key(w, "windows"));
      s.setups.push_back(std::move(setup));
    }
  }
  if (const bj::value* v = o.if_contains("desk")) s.desk = as_text(*v, "desk");
  if (const bj::value* v = o.if_contains("recent")) {
    for (const auto& kv : as_object(*v, "recent")) {
      const std::string w = at_key("recent", kv.key());
      std::vector<std::string> list;
      for (std::size_t i = 0; const auto& item : as_array(kv.value(), w)) list.push_back(as_text(item, at_index(w, i++)));
      s.recent[std::string(kv.key())] = std::move(list);
    }
  }
  if (const bj::value* v = o.if_contains("chain")) {
    const bj::object& c = as_object(*v, "chain");
    if (const bj::value* f = c.if_contains("underlyings")) s.chain.underlyings = as_text(*f, "chain.underlyings");
    if (const bj::value* f = c.if_contains("expiry")) s.chain.expiry = as_text(*f, "chain.expiry");
    if (const bj::value* f = c.if_contains("strikes")) s.chain.strikes = as_text(*f, "chain.strikes");
    if (const bj::value* f = c.if_contains("every")) {
      s.chain.every = static_cast<uint32_t>(as_whole(*f, "chain.every", std::numeric_limits<uint32_t>::max()));
    }
  }
  return s;
}

// --- writing ---

constexpr float kMinW = 480, kMaxW = 7680, kMinH = 320, kMaxH = 4320;

float finite_size(float v, float lo, float hi, float if_nan) {
  if (std::isnan(v)) return if_nan;
  if (std::isinf(v)) return v > 0 ? hi : lo;
  return v;
}

bj::value float_value(float f) { return bj::value(json::from_float32(f)); }

bj::value position_value(const std::optional<float>& p) {
  if (!p || !std::isfinite(*p)) return nullptr;
  return float_value(*p);
}

bj::value tree_value(const Tree& t) {
  bj::object o;
  if (const auto* p = std::get_if<PaneSpec>(&t.node)) {
    o["kind"] = "Pane";
    o["tool"] = p->tool;
    o["symbol"] = p->symbol;
    if (!p->params.empty()) {
      bj::object m;
      for (const auto& [k, v] : p->params) m[k] = v;
      o["params"] = std::move(m);
    }
    if (p->link != 0) o["link"] = static_cast<int64_t>(p->link);
    return o;
  }
  const auto& s = std::get<SplitSpec>(t.node);
  o["kind"] = "Split";
  o["horizontal"] = s.horizontal;
  o["ratio"] = float_value(std::isfinite(s.ratio) ? s.ratio : 0.5f);
  // A split always has two parts once read; a hand-made one with fewer is
  // written with picker panes so the text still reads back.
  static const Tree kPicker{PaneSpec{"picker", "", {}, 0}};
  o["a"] = tree_value(s.parts.size() > 0 ? s.parts[0] : kPicker);
  o["b"] = tree_value(s.parts.size() > 1 ? s.parts[1] : kPicker);
  return o;
}

bj::value windows_value(const std::vector<WinSpec>& windows) {
  bj::array a;
  for (const WinSpec& w : windows) {
    bj::object o;
    o["x"] = position_value(w.x);
    o["y"] = position_value(w.y);
    o["w"] = float_value(finite_size(w.w, kMinW, kMaxW, 1000));
    o["h"] = float_value(finite_size(w.h, kMinH, kMaxH, 680));
    o["tree"] = tree_value(w.tree);
    a.push_back(std::move(o));
  }
  return a;
}

}  // namespace desk_layout_detail

bool SplitSpec::operator==(const SplitSpec& o) const {
  return horizontal == o.horizontal && ratio == o.ratio && parts == o.parts;
}

Tree pane_tree(PaneSpec pane) { return Tree{std::move(pane)}; }

Tree split_tree(bool horizontal, float ratio, Tree a, Tree b) {
  SplitSpec s;
  s.horizontal = horizontal;
  s.ratio = ratio;
  s.parts.push_back(std::move(a));
  s.parts.push_back(std::move(b));
  return Tree{std::move(s)};
}

Choice default_chain_choice() { return Choice{}; }

Result<Saved> layout_from_json(std::string_view text) {
  namespace d = desk_layout_detail;
  auto doc = json::parse_strict(text, json::Limits{d::kMaxDepth, 0});
  if (!doc) return tl::unexpected(doc.error());
  try {
    return d::read_saved(*doc);
  } catch (const d::ReadFault& f) {
    return fail(f.text, ErrorKind::parse);
  }
}

std::string layout_to_json(const Saved& saved) {
  namespace d = desk_layout_detail;
  boost::json::object o;
  o["lang"] = lang_setting_text(saved.lang);
  o["last"] = d::windows_value(saved.last);
  boost::json::array setups;
  for (const Setup& s : saved.setups) {
    boost::json::object so;
    so["name"] = s.name;
    so["windows"] = d::windows_value(s.windows);
    setups.push_back(std::move(so));
  }
  o["setups"] = std::move(setups);
  if (!saved.desk.empty()) o["desk"] = saved.desk;
  if (!saved.recent.empty()) {
    boost::json::object r;
    for (const auto& [key, list] : saved.recent) {
      boost::json::array a;
      for (const auto& s : list) a.push_back(boost::json::string(s));
      r[key] = std::move(a);
    }
    o["recent"] = std::move(r);
  }
  boost::json::object c;
  c["underlyings"] = saved.chain.underlyings;
  c["expiry"] = saved.chain.expiry;
  c["strikes"] = saved.chain.strikes;
  c["every"] = static_cast<uint64_t>(saved.chain.every);
  o["chain"] = std::move(c);
  return json::write_pretty(o, json::WriteOptions{json::KeyOrder::insertion});
}

std::size_t count_tree_panes(const Tree& tree) {
  if (std::holds_alternative<PaneSpec>(tree.node)) return 1;
  std::size_t n = 0;
  for (const Tree& t : std::get<SplitSpec>(tree.node).parts) n += count_tree_panes(t);
  return n;
}

std::size_t count_last_panes(const Saved& saved) {
  std::size_t n = 0;
  for (const WinSpec& w : saved.last) n += count_tree_panes(w.tree);
  return n;
}

}  // namespace kova
