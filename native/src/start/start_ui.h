#pragma once
// The message boxes of the start-up, behind a small interface so that the
// start sequence can be driven in tests without a display.
#include <string>

namespace kova {

class StartUi {
 public:
  virtual ~StartUi() = default;
  // An error box (icon, on top, in front); Arabic adds right-to-left layout.
  // Without a display the text goes to standard error.
  virtual void show_error(const std::string& caption, const std::string& text, bool arabic) = 0;
  // A Yes/No question; true for Yes. Without a display the answer is No.
  virtual bool ask_yes_no(const std::string& caption, const std::string& text, bool arabic) = 0;
};

// The boxes of the window layer in use (standard error without a display).
StartUi& system_start_ui();

}  // namespace kova
