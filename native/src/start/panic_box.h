#pragma once
// The crash report in window form: the windowed start installs it before the
// single-instance guard, so that a failure also tells the member in a box.

namespace kova {

// Installs the crash report in window form: the log and standard-error lines
// of every report, and a message box (in the language of `read_lang_setting`)
// that blocks only the failing thread. Fatal signals are logged without a box.
void install_window_panic_hook();

}  // namespace kova
