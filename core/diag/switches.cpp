#include "core/diag/switches.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace kova::switches_detail {

std::optional<std::string_view> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string_view(v);
}

// The process's own argument list, as the kernel keeps it; read here so that
// the switch can be made on first use wherever that happens.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace kova::switches_detail

namespace kova {

bool diagnostics_switch_from(std::optional<std::string_view> diag_variable,
                             std::span<const std::string> args) {
  if (diag_variable) {
    std::string_view v = *diag_variable;
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    std::string lower(v);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "1" || lower == "on" || lower == "yes" || lower == "true") return true;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--diagnose-live") return true;
  }
  return false;
}

bool diagnostics_on() {
  static const bool on = diagnostics_switch_from(switches_detail::env_value("KOVA_TERMINAL_DIAG"),
                                                 switches_detail::own_arguments());
  return on;
}

bool greeks_log_on() {
  static const bool on = std::getenv("KOVA_TERMINAL_GREEKS_LOG") != nullptr;
  return on;
}

bool price_log_on() {
  static const bool on = std::getenv("KOVA_TERMINAL_PX_LOG") != nullptr;
  return on;
}

const std::optional<std::string>& memory_log_setting() {
  static const std::optional<std::string> value = [] {
    auto v = switches_detail::env_value("KOVA_TERMINAL_MEM_LOG");
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
  }();
  return value;
}

}  // namespace kova
