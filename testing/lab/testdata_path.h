#pragma once
// Finds a file committed beside the code from a test's working folder, which
// may be the build tree: walks up until `relative` exists.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kova::testing {

inline std::filesystem::path source_file(const std::filesystem::path& relative) {
  namespace fs = std::filesystem;
  for (fs::path dir = fs::current_path();; dir = dir.parent_path()) {
    if (fs::exists(dir / relative)) return dir / relative;
    if (dir == dir.parent_path()) break;
  }
  return relative;
}

inline std::string read_source_file(const std::filesystem::path& relative) {
  std::ifstream in(source_file(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kova::testing
