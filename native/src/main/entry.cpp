#include "native/src/main/entry.h"

#include <cstdio>

namespace kova {

int run_terminal(int argc, char** argv) {
  std::fprintf(stderr, "Kova Terminal: the window is not built yet.\n");
  return 0;
}

}  // namespace kova
