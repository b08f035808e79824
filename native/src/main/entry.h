#pragma once
// The terminal's entry point, called by main().

namespace kova {

// Runs the terminal with the process's command line; returns the exit code.
int run_terminal(int argc, char** argv);

}  // namespace kova
