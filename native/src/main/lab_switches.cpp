#include "native/src/main/lab_switches.h"

#include <algorithm>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/json/json.h"
#include "native/src/labrun/lab_services.h"

namespace kova {

namespace lab_switches_detail {

bool has(const std::vector<std::string>& args, std::string_view a) {
  return std::find(args.begin() + 1, args.end(), a) != args.end();
}

// The argument after the first `a`, when there is one.
std::optional<std::string> after(const std::vector<std::string>& args, std::string_view a) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == a) return args[i + 1];
  }
  return std::nullopt;
}

int status_of(const boost::json::value& doc) {
  const auto* o = doc.if_object();
  if (!o) return 0;
  const auto* ok = o->if_contains("ok");
  if (!ok || !ok->is_bool()) return 0;
  return ok->get_bool() ? 0 : 1;
}

std::string text_at(const boost::json::value& doc, std::initializer_list<std::string_view> path) {
  const boost::json::value* v = &doc;
  for (std::string_view key : path) {
    const auto* o = v->if_object();
    if (!o) return {};
    v = o->if_contains(key);
    if (!v) return {};
  }
  return v->is_string() ? std::string(v->get_string()) : std::string{};
}

}  // namespace lab_switches_detail

bool looks_like_lab_switch(std::string_view arg) {
  return arg.starts_with("--lab-") || arg.ends_with("-lab-addon");
}

std::optional<int> run_lab_switch(const std::vector<std::string>& args, LabServices& lab, const LabOutput& io) {
  namespace d = lab_switches_detail;
  if (args.size() < 2 || !looks_like_lab_switch(args[1])) return std::nullopt;
  const std::string& sw = args[1];
  const bool pretty = d::has(args, "--json");
  auto print = [&](const boost::json::value& doc) {
    const json::WriteOptions keep{json::KeyOrder::insertion};
    io.out((pretty ? json::write_pretty(doc, keep) : json::write(doc, keep)) + "\n");
    return d::status_of(doc);
  };
  const LabProgress progress = [&](std::string_view step) {
    if (!pretty) io.err(std::string(step) + "\n");
  };
  auto result_or_error = [&](const Result<boost::json::value>& r) {
    return print(r ? *r : lab_error_result(r.error().text));
  };

  if (sw == "--lab-status") return print(lab.handle_lab_env(true));
  if (sw == "--lab-install") return result_or_error(lab.install_lab_env(d::after(args, "--lab-install"), progress));
  if (sw == "--lab-download") return result_or_error(lab.install_lab_env(std::nullopt, progress));
  if (sw == "--lab-preview") {
    const bool on = d::after(args, "--lab-preview") == std::optional<std::string>("on");
    auto set = lab.set_lab_preview(on);
    if (!set) return print(lab_error_result(set.error().text));
    boost::json::object o;
    o["ok"] = true;
    o["preview"] = on;
    return print(o);
  }
  if (sw == "--lab-selftest") {
    auto report = lab.run_lab_selftest(d::has(args, "--quick"), d::after(args, "--addon"));
    lab.write_selftest_json(report);
    return print(report);
  }
  if (sw == "--lab-uninstall") {
    boost::json::object o;
    o["ok"] = lab.remove_lab_folders(d::has(args, "--everything"));
    return print(o);
  }
  if (sw == "--lab-offer-addon") {
    bool written = false;
    if (auto dir = lab.lab_folder()) {
      std::error_code ec;
      const auto path = *dir / "offer-vectorbt";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        written = std::fputs("1", f) >= 0;
        written = (std::fclose(f) == 0) && written;
      }
    }
    boost::json::object o;
    o["ok"] = written;
    return print(o);
  }
  if (sw == "--remove-lab-addon") {
    boost::json::object o;
    o["ok"] = lab.remove_lab_addon(d::after(args, "--remove-lab-addon").value_or(""));
    return print(o);
  }
  if (sw == "--install-lab-addon") {
    const std::string name = d::after(args, "--install-lab-addon").value_or("");
    auto manifest = lab.builtin_addon_manifest(name);
    if (!manifest) {
      print(lab_error_result("unknown add-on " + name));
      return 2;
    }
    if (d::has(args, "--yes")) {
      return result_or_error(lab.install_lab_addon(name, d::text_at(*manifest, {"licence", "id"}), progress));
    }
    io.out(fmt::format("{}\n\n{}\n\nLicence: {} ({})\nRun again with --yes to accept this licence and install.\n",
                       d::text_at(*manifest, {"title"}), d::text_at(*manifest, {"licence", "summary_en"}),
                       d::text_at(*manifest, {"licence", "id"}), d::text_at(*manifest, {"licence", "url"})));
    return 3;
  }
  return std::nullopt;
}

}  // namespace kova
