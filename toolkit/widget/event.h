#pragma once
// Input events, the cursor, event statuses and mouse interactions.

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

#include "toolkit/graphics/geometry.h"

namespace kova::ui {

using Instant = std::chrono::steady_clock::time_point;

// Keyboard modifier bits kept by widgets.
struct Modifiers {
  enum : uint8_t { kShift = 1, kControl = 2, kAlt = 4, kLogo = 8 };
  uint8_t bits = 0;
  bool shift() const { return bits & kShift; }
  bool control() const { return bits & kControl; }
  bool alt() const { return bits & kAlt; }
  bool logo() const { return bits & kLogo; }
  // The platform's command key: Control here.
  bool command() const { return control(); }
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class NamedKey : uint16_t {
  None,  // a character key: see Key::character
  Enter,
  Tab,
  Space,
  Backspace,
  Delete,
  Escape,
  Insert,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ArrowDown,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Shift,
  Control,
  Alt,
  Super,
  CapsLock,
  Unidentified,
};

struct Key {
  NamedKey named = NamedKey::Unidentified;
  std::string character;  // lower-case UTF-8 of a character key, e.g. "c"
  // The key's position as the lower-case letter or digit it carries on a US
  // layout ("c" for the key right of "x" whatever the active layout types);
  // empty for other keys. Shortcuts follow it so they work under any layout.
  std::string physical;
  // The letter a Control shortcut reads: the typed letter on a Latin layout (so
  // Ctrl+A is the key marked A on AZERTY or Dvorak), else the key's position
  // (so shortcuts also work under an Arabic or Hebrew layout), else the typed
  // character.
  const std::string& shortcut() const {
    if (character.size() == 1 && character[0] >= 'a' && character[0] <= 'z') return character;
    return physical.empty() ? character : physical;
  }
  friend bool operator==(const Key&, const Key&) = default;
};

enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward, Other };

// Wheel movement: lines (one line scrolls 60 logical pixels) or pixels.
struct ScrollDelta {
  enum class Unit : uint8_t { Lines, Pixels };
  Unit unit = Unit::Lines;
  float x = 0, y = 0;
  friend bool operator==(const ScrollDelta&, const ScrollDelta&) = default;
};

namespace event {
// A key press carries the text it typed, so text input sees one event.
struct KeyPressed {
  Key key;
  Modifiers modifiers;
  std::string text;
  bool repeat = false;
};
struct KeyReleased {
  Key key;
  Modifiers modifiers;
};
struct ModifiersChanged {
  Modifiers modifiers;
};
// Text typed without a key press of its own (input method commits).
struct TextCommitted {
  std::string text;
};
struct CursorMoved {
  Point position;
};
struct CursorEntered {};
struct CursorLeft {};
struct ButtonPressed {
  MouseButton button;
};
struct ButtonReleased {
  MouseButton button;
};
struct WheelScrolled {
  ScrollDelta delta;
};
struct FingerPressed {
  uint64_t id;
  Point position;
};
struct FingerMoved {
  uint64_t id;
  Point position;
};
struct FingerLifted {
  uint64_t id;
  Point position;
};
struct FingerLost {
  uint64_t id;
  Point position;
};
struct WindowResized {
  Size size;
};
struct WindowMoved {
  Point position;
};
struct WindowFocused {};
struct WindowUnfocused {};
struct WindowCloseRequested {};
struct WindowRedrawRequested {
  Instant at;
};
struct WindowScaleChanged {
  float scale;
};
struct FileDropped {
  std::string path;
};
}  // namespace event

using Event =
    std::variant<event::KeyPressed, event::KeyReleased, event::ModifiersChanged,
                 event::TextCommitted, event::CursorMoved, event::CursorEntered, event::CursorLeft,
                 event::ButtonPressed, event::ButtonReleased, event::WheelScrolled,
                 event::FingerPressed, event::FingerMoved, event::FingerLifted, event::FingerLost,
                 event::WindowResized, event::WindowMoved, event::WindowFocused,
                 event::WindowUnfocused, event::WindowCloseRequested, event::WindowRedrawRequested,
                 event::WindowScaleChanged, event::FileDropped>;

inline bool is_left_press(const Event& e) {
  auto* p = std::get_if<event::ButtonPressed>(&e);
  return p && p->button == MouseButton::Left;
}
inline bool is_wheel(const Event& e) { return std::holds_alternative<event::WheelScrolled>(e); }

// Where the pointer is, when the widget may know.
struct Cursor {
  bool available = false;
  Point position;

  static Cursor at(Point p) { return {true, p}; }
  static Cursor unavailable() { return {}; }
  bool is_over(const Rectangle& r) const { return available && r.contains(position); }
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

enum class EventStatus : uint8_t { Ignored = 0, Captured = 1 };
inline EventStatus merge(EventStatus a, EventStatus b) {
  return (a == EventStatus::Captured || b == EventStatus::Captured) ? EventStatus::Captured
                                                                    : EventStatus::Ignored;
}

// The pointer shape a widget asks for; several answers keep the largest.
enum class Interaction : uint8_t {
  None = 0,
  Idle,
  Pointer,
  Grab,
  Text,
  Crosshair,
  Move,
  Working,
  Grabbing,
  ResizingHorizontally,
  ResizingVertically,
  ResizingDiagonallyUp,
  ResizingDiagonallyDown,
  NotAllowed,
  ZoomIn,
};
inline Interaction combine(Interaction a, Interaction b) { return a < b ? b : a; }

}  // namespace kova::ui
