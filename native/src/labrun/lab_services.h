#pragma once
// What the start-up's lab switches ask of the lab runner and its installer.
// The lab subsystem fills this interface; until it does, the parts that need
// the Python environment answer {"ok": false, "error": ...} with a clear text.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "platform/error.h"

namespace kova {

// Receives the texts of the steps of a long lab job, one at a time.
using LabProgress = std::function<void(std::string_view)>;

class LabServices {
 public:
  virtual ~LabServices() = default;
  // The lab folder (created when missing).
  virtual Result<std::filesystem::path> lab_folder() = 0;
  // The environment status document, with "ok"; `with_audit` adds the last
  // 10 audit entries.
  virtual boost::json::value handle_lab_env(bool with_audit) = 0;
  // Installs the Python environment (from `source`, or downloaded when none).
  virtual Result<boost::json::value> install_lab_env(std::optional<std::string> source, const LabProgress& progress) = 0;
  // Stores the preview switch; errors when it could not be stored.
  virtual Result<void> set_lab_preview(bool on) = 0;
  virtual boost::json::value run_lab_selftest(bool quick, std::optional<std::string> addon) = 0;
  virtual void write_selftest_json(const boost::json::value& report) = 0;
  // Deletes env, addons, downloads and jit; with `everything` also runs and
  // the lab folder itself.
  virtual bool remove_lab_folders(bool everything) = 0;
  virtual bool remove_lab_addon(std::string_view name) = 0;
  // The manifest built into the program for an add-on, or none.
  virtual std::optional<boost::json::value> builtin_addon_manifest(std::string_view name) = 0;
  virtual Result<boost::json::value> install_lab_addon(std::string_view name, std::string_view licence_id,
                                                       const LabProgress& progress) = 0;
};

// The services of this build (folders, preview and removal work; the Python
// environment itself answers that it is not available yet).
LabServices& lab_services();

// The failure document {"ok": false, "error": text}.
boost::json::value lab_error_result(std::string_view text);

}  // namespace kova
