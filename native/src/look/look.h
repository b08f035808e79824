#pragma once
// The appearance settings: the `Prefs` record, the file look.json that keeps
// them for this device and for each member who signed in here, and the
// appearance message that changes them. The terminal's one `LookStore` is
// `Services::look`: the boot fills it, the handler changes it, the window
// host reads it for the theme and the panel.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/locked.h"
#include "platform/error.h"

namespace kova {

enum class Skin : uint8_t { obsidian, aurora, instrument };
enum class Accent : uint8_t { skin, ice, violet, mint, white };  // skin: the skin's own accent
enum class Density : uint8_t { compact, comfortable };
enum class UpDown : uint8_t { skin, greenred, blueorange };  // skin: the skin's own colours

// One appearance. `text` is the text size in percent (90-125 once applied),
// `flash` the strength of the change flash (at most 100 once applied).
struct Prefs {
  uint16_t text = 100;
  uint8_t flash = 60;
  Accent accent = Accent::skin;
  Skin skin = Skin::obsidian;
  UpDown updown = UpDown::skin;
  Density density = Density::compact;
  bool operator==(const Prefs&) const = default;
};

// The packed form the theme takes: bits 0-15 text, 16-23 flash, 24-31 accent,
// 32-39 skin, 40-47 updown, 48-55 density (the default look is 0x3C0064).
uint64_t packed_prefs(const Prefs& prefs);

// Text clamped to 90-125, flash to at most 100.
Prefs clamp_prefs(Prefs prefs);

// The content of look.json.
struct LookFile {
  std::optional<Prefs> device;           // none until an appearance was set here
  std::map<std::string, Prefs> members;  // member key -> that member's appearance
};

// Reads look.json. Both keys are optional, `device` may be null; unknown keys
// are skipped. Errors (kind parse): not JSON, a repeated key, a wrong type, a
// number out of range or an unknown spelling anywhere in the file.
Result<LookFile> parse_look_file(std::string_view bytes);

// look.json's text: {"device": ..., "members": {...}} with two-space
// indentation, `device` first, member keys ascending, each appearance's keys in
// the order skin, accent, density, text, updown, flash.
std::string look_file_text(const LookFile& file);

// The appearance message's three forms.
struct OpenAppearancePanel {
  uint64_t window = 0;
};
struct CloseAppearancePanel {};
using LookChange = std::variant<OpenAppearancePanel, CloseAppearancePanel, Prefs>;

// Builds and installs the drawing theme for an appearance (the shell's
// `theme_for_look`).
using ThemeInstaller = std::function<void(const Prefs&)>;

struct AppearancePanelState {
  bool open = false;
  uint64_t window = 0;
};

// The appearance settings as this run keeps them: look.json's path and
// content, the signed-in member and the appearance panel.
struct LookState {
  std::optional<std::filesystem::path> path;
  LookFile file;
  std::optional<std::string> member_key;
  bool write_failure_logged = false;
  AppearancePanelState panel;
};

// The appearance record behind its lock.
class LookStore : public Locked<LookState> {};

std::shared_ptr<LookStore> make_look_store();

// Boot: reads look.json at `path` (missing or unreadable: no device settings,
// no members), keeps the path for later writes and returns the device
// settings, for which the boot installs the theme (the default look when none).
std::optional<Prefs> look_boot(LookStore& store, const std::filesystem::path& path);

// Handles the appearance message. Opening or closing only changes the panel
// state. Setting clamps the appearance, installs its theme, makes it the device
// settings and, when a member is signed in, that member's entry, and rewrites
// look.json (look.tmp, then moved over it; a failed write is ignored and the
// settings stay in effect). Main thread.
void look_json_write(LookStore& store, const LookChange& change, const ThemeInstaller& install_theme);

// Closes the appearance panel (the escape key closes every popup).
void close_appearance_panel(LookStore& store);

// The member whose appearance follows them (16 lower-case hex digits), or none
// when signed out. Returns the member's stored appearance, for which the
// caller installs the theme, when the member has one.
std::optional<Prefs> look_set_member_key(LookStore& store, std::optional<std::string> member_key);
std::optional<std::string> look_member_key(LookStore& store);

// Copies of the current state, for the shell's view.
AppearancePanelState appearance_panel_state(LookStore& store);
LookFile look_settings(LookStore& store);

}  // namespace kova
