#include "core/lab/lab_host.h"

#include <algorithm>
#include <cctype>

namespace kova::lab {

LabResult<void> check_lab_history_path(std::string_view path) {
  const auto refuse = [] { return lab_fail("not a history path"); };
  const std::string_view route = path.substr(0, std::min(path.find('?'), path.size()));
  if (route != "/api/backtest/data" && route != "/api/backtest/catalog") return refuse();
  if (path.find("..") != std::string_view::npos || path.find('\\') != std::string_view::npos) return refuse();
  for (std::size_t i = 0; i + 2 < path.size(); ++i) {
    if (path[i] != '%') continue;
    const char a = path[i + 1];
    const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i + 2])));
    // %2f "/", %5c "\", %2e "."
    if ((a == '2' && (b == 'f' || b == 'e')) || (a == '5' && b == 'c')) return refuse();
  }
  return {};
}

}  // namespace kova::lab
