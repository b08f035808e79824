#include "native/src/labrun/lab_services.h"

#include <fstream>

#include <boost/json.hpp>

#include "platform/folders.h"

namespace kova {

namespace lab_services_detail {

constexpr std::string_view kNotYet = "the Python lab is not available in this build";

class BuiltLabServices final : public LabServices {
 public:
  Result<std::filesystem::path> lab_folder() override {
    auto dir = lab_dir();
    if (!dir) return dir;
    if (auto made = ensure_private_dir(*dir); !made) return tl::unexpected(made.error());
    return dir;
  }

  boost::json::value handle_lab_env(bool) override { return lab_error_result(kNotYet); }

  Result<boost::json::value> install_lab_env(std::optional<std::string>, const LabProgress&) override {
    return fail(std::string(kNotYet), ErrorKind::refused);
  }

  Result<void> set_lab_preview(bool on) override {
    auto dir = lab_folder();
    if (!dir) return tl::unexpected(dir.error());
    const auto path = *dir / "preview";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << (on ? "on" : "off");
    if (!out.flush()) return fail("cannot write " + path.string(), ErrorKind::io);
    return {};
  }

  boost::json::value run_lab_selftest(bool, std::optional<std::string>) override { return lab_error_result(kNotYet); }

  void write_selftest_json(const boost::json::value&) override {}

  bool remove_lab_folders(bool everything) override {
    auto dir = lab_dir();
    if (!dir) return false;
    std::error_code ec;
    bool ok = true;
    for (const char* sub : {"env", "addons", "downloads", "jit"}) {
      std::filesystem::remove_all(*dir / sub, ec);
      ok = ok && !ec;
    }
    if (everything) {
      std::filesystem::remove_all(*dir / "runs", ec);
      ok = ok && !ec;
      std::filesystem::remove_all(*dir, ec);
      ok = ok && !ec;
    }
    return ok;
  }

  bool remove_lab_addon(std::string_view) override { return false; }

  std::optional<boost::json::value> builtin_addon_manifest(std::string_view) override { return std::nullopt; }

  Result<boost::json::value> install_lab_addon(std::string_view, std::string_view, const LabProgress&) override {
    return fail(std::string(kNotYet), ErrorKind::refused);
  }
};

}  // namespace lab_services_detail

LabServices& lab_services() {
  static lab_services_detail::BuiltLabServices services;
  return services;
}

boost::json::value lab_error_result(std::string_view text) {
  boost::json::object o;
  o["ok"] = false;
  o["error"] = text;
  return o;
}

}  // namespace kova
