#pragma once
// The job of a pane's write: sends the body to its path (platform_write) and
// answers with one WriteDone carrying the answer document as the model (a
// shared boost::json::value) or the error text ("Internal error." when the
// job throws). Runs on the blocking pool.

#include <string>

#include "native/src/app/app.h"

namespace kova {

Message pane_write_job(const std::string& key, const std::string& path, const std::string& body,
                       WindowId window, PaneId pane, const std::string& access_token);

}  // namespace kova
