#include "native/src/look/look.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <boost/json.hpp>

#include "core/diag/startup_log.h"
#include "core/files/atomic_file.h"
#include "core/json/json.h"
#include "native/src/look/look_json.h"

namespace kova::look_detail {

constexpr std::array<std::string_view, 3> kSkins = {"obsidian", "aurora", "instrument"};
constexpr std::array<std::string_view, 5> kAccents = {"skin", "ice", "violet", "mint", "white"};
constexpr std::array<std::string_view, 2> kDensities = {"compact", "comfortable"};
constexpr std::array<std::string_view, 3> kUpDowns = {"skin", "greenred", "blueorange"};

template <class Enum, size_t N>
Result<Enum> spelling_to_enum(const boost::json::value& v,
                              const std::array<std::string_view, N>& names, std::string_view key) {
  if (v.is_string()) {
    const std::string_view s = v.as_string();
    for (size_t i = 0; i < N; ++i) {
      if (names[i] == s) return static_cast<Enum>(i);
    }
    return fail(fmt::format("look: bad \"{}\" value \"{}\"", key, s), ErrorKind::parse);
  }
  return fail(fmt::format("look: \"{}\" is not text", key), ErrorKind::parse);
}

Result<uint64_t> whole_number(const boost::json::value& v, uint64_t max, std::string_view key) {
  if (v.is_int64() && v.as_int64() >= 0 && static_cast<uint64_t>(v.as_int64()) <= max) {
    return static_cast<uint64_t>(v.as_int64());
  }
  if (v.is_uint64() && v.as_uint64() <= max) return v.as_uint64();
  return fail(fmt::format("look: \"{}\" is not a whole number from 0 to {}", key, max),
              ErrorKind::parse);
}

}  // namespace kova::look_detail

namespace kova {

uint64_t packed_prefs(const Prefs& p) {
  return uint64_t{p.text} | uint64_t{p.flash} << 16 |
         uint64_t{static_cast<uint8_t>(p.accent)} << 24 |
         uint64_t{static_cast<uint8_t>(p.skin)} << 32 |
         uint64_t{static_cast<uint8_t>(p.updown)} << 40 |
         uint64_t{static_cast<uint8_t>(p.density)} << 48;
}

Prefs clamp_prefs(Prefs p) {
  p.text = std::clamp<uint16_t>(p.text, 90, 125);
  p.flash = std::min<uint8_t>(p.flash, 100);
  return p;
}

boost::json::object prefs_to_json(const Prefs& p) {
  using namespace look_detail;
  boost::json::object o;
  o["skin"] = kSkins[static_cast<size_t>(p.skin)];
  o["accent"] = kAccents[static_cast<size_t>(p.accent)];
  o["density"] = kDensities[static_cast<size_t>(p.density)];
  o["text"] = p.text;
  o["updown"] = kUpDowns[static_cast<size_t>(p.updown)];
  o["flash"] = p.flash;
  return o;
}

Result<Prefs> prefs_from_json(const boost::json::value& value) {
  using namespace look_detail;
  if (!value.is_object()) return fail("look: an appearance is not an object", ErrorKind::parse);
  Prefs p;
  for (const auto& [key, v] : value.as_object()) {
    if (key == "skin") {
      auto e = spelling_to_enum<Skin>(v, kSkins, key);
      if (!e) return tl::unexpected(e.error());
      p.skin = *e;
    } else if (key == "accent") {
      auto e = spelling_to_enum<Accent>(v, kAccents, key);
      if (!e) return tl::unexpected(e.error());
      p.accent = *e;
    } else if (key == "density") {
      auto e = spelling_to_enum<Density>(v, kDensities, key);
      if (!e) return tl::unexpected(e.error());
      p.density = *e;
    } else if (key == "updown") {
      auto e = spelling_to_enum<UpDown>(v, kUpDowns, key);
      if (!e) return tl::unexpected(e.error());
      p.updown = *e;
    } else if (key == "text") {
      auto n = whole_number(v, 65535, key);
      if (!n) return tl::unexpected(n.error());
      p.text = static_cast<uint16_t>(*n);
    } else if (key == "flash") {
      auto n = whole_number(v, 255, key);
      if (!n) return tl::unexpected(n.error());
      p.flash = static_cast<uint8_t>(*n);
    }
  }
  return p;
}

Result<LookFile> parse_look_file(std::string_view bytes) {
  auto doc = json::parse_strict(bytes);
  if (!doc) return tl::unexpected(doc.error());
  if (!doc->is_object()) return fail("look: the file is not an object", ErrorKind::parse);
  LookFile file;
  const auto& top = doc->as_object();
  if (const auto* device = top.if_contains("device"); device != nullptr && !device->is_null()) {
    auto p = prefs_from_json(*device);
    if (!p) return tl::unexpected(p.error());
    file.device = *p;
  }
  if (const auto* members = top.if_contains("members"); members != nullptr) {
    if (!members->is_object()) return fail("look: \"members\" is not an object", ErrorKind::parse);
    for (const auto& [key, v] : members->as_object()) {
      auto p = prefs_from_json(v);
      if (!p) return tl::unexpected(p.error());
      file.members[std::string(key)] = *p;
    }
  }
  return file;
}

std::string look_file_text(const LookFile& file) {
  boost::json::object top;
  top["device"] = file.device ? boost::json::value(prefs_to_json(*file.device)) : nullptr;
  boost::json::object members;
  for (const auto& [key, p] : file.members) members[key] = prefs_to_json(p);  // map: ascending
  top["members"] = std::move(members);
  return json::write_pretty(top, {json::KeyOrder::insertion});
}

std::shared_ptr<LookStore> make_look_store() { return std::make_shared<LookStore>(); }

std::optional<Prefs> look_boot(LookStore& store, const std::filesystem::path& path) {
  LookFile file;
  if (auto bytes = read_file_bytes(path)) {
    if (auto parsed = parse_look_file(*bytes)) {
      file = std::move(*parsed);
    } else {
      // The first change rewrites the file whole: keep what did not read
      // (every member's look in it) beside it instead of losing it.
      std::filesystem::path bad = path;
      bad += ".bad";
      if (!write_file_atomic(bad, *bytes))
        startup_log_line("look: look.json does not read and could not be set aside");
    }
  }
  return store.with([&](LookState& s) {
    s.path = path;
    s.file = std::move(file);
    return s.file.device;
  });
}

void look_json_write(LookStore& look, const LookChange& change, const ThemeInstaller& install_theme) {
  if (const auto* open = std::get_if<OpenAppearancePanel>(&change)) {
    look.with([&](LookState& s) { s.panel = {true, open->window}; });
    return;
  }
  if (std::holds_alternative<CloseAppearancePanel>(change)) {
    close_appearance_panel(look);
    return;
  }
  const Prefs prefs = clamp_prefs(std::get<Prefs>(change));
  if (install_theme) install_theme(prefs);
  look.with([&](LookState& store) {
    store.file.device = prefs;
    if (store.member_key) store.file.members[*store.member_key] = prefs;
    if (store.path) {
      // A failed write is dropped on purpose: the settings stay in effect for
      // this run and the next change writes the whole file again.
      auto written = write_file_atomic(*store.path, look_file_text(store.file));
      if (!written && !store.write_failure_logged) {
        store.write_failure_logged = true;
        startup_log_line(fmt::format("look: look.json was not written: {}", written.error().text));
      }
    }
  });
}

void close_appearance_panel(LookStore& store) {
  store.with([](LookState& s) { s.panel.open = false; });
}

std::optional<Prefs> look_set_member_key(LookStore& look, std::optional<std::string> member_key) {
  return look.with([&](LookState& store) -> std::optional<Prefs> {
    store.member_key = std::move(member_key);
    if (!store.member_key) return std::nullopt;
    auto it = store.file.members.find(*store.member_key);
    if (it == store.file.members.end()) return std::nullopt;
    return it->second;
  });
}

std::optional<std::string> look_member_key(LookStore& store) {
  return store.with([](const LookState& s) { return s.member_key; });
}

AppearancePanelState appearance_panel_state(LookStore& store) {
  return store.with([](const LookState& s) { return s.panel; });
}

LookFile look_settings(LookStore& store) {
  return store.with([](const LookState& s) { return s.file; });
}

}  // namespace kova
