#include "native/src/start/backend_choice.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <boost/json.hpp>

#include "core/files/atomic_file.h"
#include "core/json/json.h"
#include "native/src/start/diag_bridge.h"

namespace kova {

namespace backend_choice_detail {

bool has_arg(const std::vector<std::string>& args, std::string_view a) {
  return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), a) != args.end();
}

int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace backend_choice_detail

std::optional<StartRecord> start_record_from_json(std::string_view bytes) {
  auto doc = json::parse_strict(bytes);
  if (!doc) return std::nullopt;
  StartRecord r;
  const auto* o = doc->if_object();
  if (!o) return r;
  if (const auto* v = o->if_contains("ok"); v && v->is_bool()) r.ok = v->get_bool();
  if (const auto* v = o->if_contains("software"); v && v->is_bool()) r.software = v->get_bool();
  if (const auto* v = o->if_contains("version"); v && v->is_string()) r.version = std::string(v->get_string());
  if (const auto* v = o->if_contains("at_ms")) {
    if (v->is_int64()) r.at_ms = v->get_int64();
  }
  return r;
}

bool render_choice_from_json(std::string_view bytes) {
  auto doc = json::parse_strict(bytes);
  if (!doc || !doc->is_object()) return false;
  const auto* v = doc->get_object().if_contains("software");
  return v && v->is_bool() && v->get_bool();
}

std::string render_choice_json(int64_t since_ms, std::string_view reason) {
  boost::json::object o;
  o["reason"] = reason;
  o["since_ms"] = since_ms;
  o["software"] = true;
  return json::write(o);
}

BackendDecision decide_backend(const std::vector<std::string>& args, const std::optional<StartRecord>& last,
                               bool standing_choice, bool variable_selects_software) {
  namespace d = backend_choice_detail;
  BackendDecision out;
  const bool gpu = d::has_arg(args, "--gpu");
  if (gpu) {
    out.remove_render_json = true;
    standing_choice = false;
  }
  const bool failed_with_card = last && !last->ok && !last->software;
  bool choose_software = false;
  if (d::has_arg(args, "--software")) {
    out.log.push_back("asked for software drawing (--software)");
    choose_software = true;
  } else if (gpu) {
    choose_software = false;
  } else if (standing_choice) {
    out.log.push_back(
        "software drawing kept from an earlier failed start (start with --gpu to try the graphics card again)");
    choose_software = true;
  } else if (failed_with_card) {
    out.log.push_back(
        "the last start ended within seconds while drawing with the graphics card: switching to software drawing");
    choose_software = true;
  }
  if (choose_software) {
    out.set_variable = true;
    out.write_render_json = failed_with_card;
  }
  out.software = choose_software || variable_selects_software;
  return out;
}

bool software_drawing_in_force() {
  const char* v = std::getenv(kRendererVariable);
  return v && std::string_view(v) == kSoftwareRenderer;
}

bool choose_drawing_backend(const std::vector<std::string>& args) {
  const auto start_path = startup::start_json_path();
  const auto render_path = startup::render_json_path();
  std::optional<StartRecord> last;
  bool standing = false;
  if (!start_path.empty()) {
    if (auto bytes = read_file_bytes(start_path, 1 << 20)) last = start_record_from_json(*bytes);
  }
  if (!render_path.empty()) {
    if (auto bytes = read_file_bytes(render_path, 1 << 20)) standing = render_choice_from_json(*bytes);
  }
  const BackendDecision d = decide_backend(args, last, standing, software_drawing_in_force());
  if (d.remove_render_json && !render_path.empty()) {
    std::error_code ec;
    std::filesystem::remove(render_path, ec);
  }
  for (const auto& line : d.log) startup::log_line(line);
  if (d.set_variable) ::setenv(kRendererVariable, kSoftwareRenderer, 1);
  if (d.write_render_json && !render_path.empty()) {
    (void)startup::save_record_file(render_path, render_choice_json(backend_choice_detail::wall_ms(),
                                                                    "start failed with the graphics card"));
  }
  startup::write_start_record(false, d.software);
  return d.software;
}

}  // namespace kova
