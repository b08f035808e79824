#pragma once
// Modal message boxes for the moments before (or after) the terminal has a
// window: another copy runs, the window cannot open, a crash report.
//
// With a display they are shown through SDL; without one (no DISPLAY or
// WAYLAND_DISPLAY, or SDL's dummy/offscreen video driver) the text goes to
// standard error and a Yes/No question is asked on standard input when that
// is a terminal (otherwise the answer is No). The way boxes are shown can be
// replaced, so tests never open one.

#include <cstdio>
#include <functional>
#include <string>

namespace kova {

enum class MessageBoxKind {
  error,   // an error icon and one "OK" button
  yes_no,  // a question with "Yes" and "No"
};

enum class MessageBoxAnswer { ok, yes, no };

enum class MessageBoxDefault { yes, no };

struct MessageBoxRequest {
  std::string caption;  // e.g. "Kova Terminal 0.12.6 — Another copy"
  std::string text;     // "\n" breaks lines
  MessageBoxKind kind = MessageBoxKind::error;
  // Arabic: buttons read right to left and carry Arabic labels.
  bool arabic = false;
  // The button that Enter chooses in a Yes/No box.
  MessageBoxDefault default_button = MessageBoxDefault::yes;
};

// Shows the box and blocks until it is answered. An error box answers ok; a
// Yes/No box closed without a choice answers no. Call it from the main thread
// (the thread that runs, or would run, the window loop).
MessageBoxAnswer show_message_box(const MessageBoxRequest& request);

using MessageBoxPresenter = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;

// Replaces how boxes are shown (tests pass a recorder); an empty function
// restores the default. Returns the presenter that was in place. Thread-safe.
MessageBoxPresenter set_message_box_presenter(MessageBoxPresenter presenter);

// Whether a display to show boxes on seems to exist (see the top of this file).
bool display_available();

// The console form: writes caption and text to `out`; for a Yes/No box asks
// on `in` ("y", "yes" or "نعم" mean Yes; anything else, end of input or no
// `in` at all mean No).
MessageBoxAnswer message_box_on_console(const MessageBoxRequest& request, std::FILE* out, std::FILE* in);

}  // namespace kova
