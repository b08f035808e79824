#pragma once
// The drawing back end of a start: graphics card or software drawing, decided
// from the command line, the record of the latest start (start.json) and a
// standing choice of software drawing (render.json).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

// The process environment variable through which the window layer picks its
// renderer; the value kSoftwareRenderer selects software drawing.
inline constexpr const char* kRendererVariable = "KOVA_TERMINAL_RENDERER";
inline constexpr const char* kSoftwareRenderer = "software";

// start.json as read back. Missing or ill-typed keys take the defaults.
struct StartRecord {
  bool ok = true;
  bool software = false;
  std::string version;
  int64_t at_ms = 0;
};

// The record from the file's bytes; a document that is not an object gives
// every default; bytes that are not JSON give nothing.
std::optional<StartRecord> start_record_from_json(std::string_view bytes);

// Whether render.json holds a standing choice: "software" exactly true.
bool render_choice_from_json(std::string_view bytes);

// render.json's text: {"reason":..,"since_ms":..,"software":true}.
std::string render_choice_json(int64_t since_ms, std::string_view reason);

// What the decision does, as plain data (the caller performs it).
struct BackendDecision {
  bool software = false;           // software drawing is in force for this start
  bool set_variable = false;       // set the renderer variable to software
  bool remove_render_json = false; // "--gpu" given
  bool write_render_json = false;  // the last start failed with the graphics card
  std::vector<std::string> log;    // start-up log lines, in order
};

// The decision for `args` (program path first), the latest start record (none
// when the file is missing or unreadable), a standing choice from render.json
// and whether the renderer variable already selects software drawing.
BackendDecision decide_backend(const std::vector<std::string>& args, const std::optional<StartRecord>& last,
                               bool standing_choice, bool variable_selects_software);

// Whether the renderer variable selects software drawing now.
bool software_drawing_in_force();

// The whole step of the start: reads both files, decides, sets the variable,
// removes or writes render.json, logs, then writes start.json "not settled".
// Returns whether software drawing is in force.
bool choose_drawing_backend(const std::vector<std::string>& args);

}  // namespace kova
