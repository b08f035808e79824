#include "platform/message_box.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include <SDL2/SDL.h>

namespace kova {
namespace message_box_detail {

std::mutex& presenter_lock() {
  static std::mutex m;
  return m;
}

MessageBoxPresenter& presenter_slot() {
  static MessageBoxPresenter p;
  return p;
}

std::string_view env_view(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

std::string trimmed_lower_ascii(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = s.find_first_not_of(" \t");
  s = start == std::string::npos ? std::string() : s.substr(start);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Shows the box through SDL; nothing when SDL cannot show one.
std::optional<MessageBoxAnswer> show_with_sdl(const MessageBoxRequest& r) {
  enum : int { kNo = 0, kYes = 1, kOk = 2 };
  const bool ar = r.arabic;
  SDL_MessageBoxButtonData buttons[2];
  int count = 0;
  if (r.kind == MessageBoxKind::yes_no) {
    const Uint32 yes_flags =
        r.default_button == MessageBoxDefault::yes ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    const Uint32 no_flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
                            (r.default_button == MessageBoxDefault::no ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0);
    buttons[count++] = {yes_flags, kYes, ar ? "نعم" : "Yes"};
    buttons[count++] = {no_flags, kNo, ar ? "لا" : "No"};
  } else {
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kOk,
                        ar ? "حسناً" : "OK"};
  }
  SDL_MessageBoxData data{};
  data.flags = (r.kind == MessageBoxKind::error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION) |
               (ar ? SDL_MESSAGEBOX_BUTTONS_RIGHT_TO_LEFT : SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT);
  data.window = nullptr;
  data.title = r.caption.c_str();
  data.message = r.text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  data.colorScheme = nullptr;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return std::nullopt;
  if (r.kind == MessageBoxKind::error) return MessageBoxAnswer::ok;
  return pressed == kYes ? MessageBoxAnswer::yes : MessageBoxAnswer::no;
}

MessageBoxAnswer default_presenter(const MessageBoxRequest& r) {
  if (display_available()) {
    if (auto answer = show_with_sdl(r)) return *answer;
  }
  // Only ask on standard input when a person can answer there.
  std::FILE* in = ::isatty(STDIN_FILENO) ? stdin : nullptr;
  return message_box_on_console(r, stderr, in);
}

}  // namespace message_box_detail

bool display_available() {
  using message_box_detail::env_view;
  std::string_view driver = env_view("SDL_VIDEODRIVER");
  if (driver == "dummy" || driver == "offscreen") return false;
  return !env_view("DISPLAY").empty() || !env_view("WAYLAND_DISPLAY").empty();
}

MessageBoxAnswer message_box_on_console(const MessageBoxRequest& r, std::FILE* out, std::FILE* in) {
  const bool question = r.kind == MessageBoxKind::yes_no;
  if (out) {
    std::fprintf(out, "%s\n%s\n", r.caption.c_str(), r.text.c_str());
    if (question)
      std::fprintf(out, "%s", in ? (r.arabic ? "(نعم/لا) " : "[y/N] ") : (r.arabic ? "(لا)\n" : "(No)\n"));
    std::fflush(out);
  }
  if (!question) return MessageBoxAnswer::ok;
  if (!in) return MessageBoxAnswer::no;
  char line[64];
  if (!std::fgets(line, sizeof line, in)) return MessageBoxAnswer::no;
  std::string answer = message_box_detail::trimmed_lower_ascii(line);
  return answer == "y" || answer == "yes" || answer == "نعم" ? MessageBoxAnswer::yes : MessageBoxAnswer::no;
}

MessageBoxPresenter set_message_box_presenter(MessageBoxPresenter presenter) {
  std::lock_guard lock(message_box_detail::presenter_lock());
  MessageBoxPresenter old = std::move(message_box_detail::presenter_slot());
  message_box_detail::presenter_slot() = std::move(presenter);
  return old;
}

MessageBoxAnswer show_message_box(const MessageBoxRequest& request) {
  MessageBoxPresenter p;
  {
    std::lock_guard lock(message_box_detail::presenter_lock());
    p = message_box_detail::presenter_slot();
  }
  return p ? p(request) : message_box_detail::default_presenter(request);
}

}  // namespace kova
