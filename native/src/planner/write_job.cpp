#include "native/src/planner/write_job.h"

#include <boost/json/value.hpp>

#include "native/src/client/platform_client.h"
#include "native/src/planner/read_planner.h"

namespace kova {

Message pane_write_job(const std::string& key, const std::string& path, const std::string& body,
                       WindowId window, PaneId pane, const std::string& access_token) {
  ModelOrError result = read_error(std::string(kInternalError));
  try {
    client::JsonResult r = client::platform_write(access_token, path, body);
    if (r) {
      result = PaneModel::of(*r);
    } else {
      result = std::move(r.error());
    }
  } catch (...) {
  }
  return msg::WriteDone{key, path, window, pane, std::move(result)};
}

}  // namespace kova
