#include "native/src/start/panic_box.h"

#include "core/diag/crash_report.h"
#include "core/diag/program_folders.h"
#include "native/src/start/lang_setting.h"
#include "platform/message_box.h"

namespace kova::panic_box_detail {

void show_panic_box(const PanicInfo&, const std::string& report) {
  const bool arabic = read_lang_setting();
  const auto folder = logs_folder();
  const std::string log_path =
      folder.empty() ? std::string("startup.log") : (folder / "startup.log").string();
  const PanicBoxText box = panic_box_text(report, log_path, arabic);
  MessageBoxRequest request;
  request.caption = box.caption;
  request.text = box.text;
  request.kind = MessageBoxKind::error;
  request.arabic = arabic;
  show_message_box(request);
}

}  // namespace kova::panic_box_detail

namespace kova {

void install_window_panic_hook() {
  install_panic_hook(PanicForm::window, panic_box_detail::show_panic_box);
}

}  // namespace kova
