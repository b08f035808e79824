#pragma once
// Font files linked into the program at build time.

#include <span>
#include <string_view>

namespace kova::fonts {

struct EmbeddedFile {
  std::string_view name;  // file name, e.g. "Inter-Regular.otf"
  std::span<const unsigned char> bytes;
};

// Every embedded font file, sorted by name. The spans live for the whole program.
std::span<const EmbeddedFile> embedded_files();

}  // namespace kova::fonts
