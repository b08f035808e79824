#pragma once
// The lab switches of the command line: window-less modes recognised only as
// the first argument after the program path, each printing one JSON document.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

class LabServices;

// Where a lab switch writes: `out` gets the result document (or the licence
// text), `err` the progress lines.
struct LabOutput {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
};

// Whether `arg` looks like a lab switch ("--lab-..." or "...-lab-addon").
bool looks_like_lab_switch(std::string_view arg);

// Runs the lab switch named by args[1] and returns the exit status: 0 or 1 by
// the printed document's "ok" (0 when it is missing or not true/false), 2 for
// an unknown add-on, 3 when a licence was shown without "--yes". Nothing when
// args[1] names no lab switch (the normal start goes on).
std::optional<int> run_lab_switch(const std::vector<std::string>& args, LabServices& lab, const LabOutput& io);

}  // namespace kova
