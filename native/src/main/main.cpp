#include "native/src/main/entry.h"

int main(int argc, char** argv) { return kova::run_terminal(argc, argv); }
