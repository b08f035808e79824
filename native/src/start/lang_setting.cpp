#include "native/src/start/lang_setting.h"

#include <boost/json.hpp>

#include "core/diag/program_folders.h"
#include "core/files/atomic_file.h"
#include "core/json/json.h"

namespace kova {

bool lang_setting_from_layout(std::string_view layout_json) {
  auto doc = json::parse_strict(layout_json);
  if (!doc || !doc->is_object()) return false;
  const auto* lang = doc->as_object().if_contains("lang");
  return lang != nullptr && lang->is_string() && lang->as_string() == "ar";
}

bool read_lang_setting() {
  const auto folder = settings_folder_path();
  if (folder.empty()) return false;
  auto bytes = read_file_bytes(folder / "layout.json");
  return bytes && lang_setting_from_layout(*bytes);
}

}  // namespace kova
