#include "native/src/main/saved_link.h"

#include <boost/json.hpp>

#include "native/src/main/saved_link_json.h"

namespace kova {

std::optional<SavedLink> broker_link_to_json(const LinkToSave& link, const LinkSealer& seal) {
  LinkKeys keys = link.keys;
  const auto mode = link.opts.find("mode");
  const bool oauth = mode != link.opts.end() && mode->second == "oauth";
  if (link.broker == "tastytrade" && !oauth) {
    if (keys.token.empty()) return std::nullopt;
    keys.secret.clear();  // the password is never kept
  }
  if (!seal) return std::nullopt;
  auto sealed = seal(keys);
  if (!sealed) return std::nullopt;
  SavedLink out{link.broker, link.feed, std::move(*sealed), link.opts};
  out.opts.erase("signin_now");
  return out;
}

}  // namespace kova

namespace kova {

boost::json::object saved_link_to_json(const SavedLink& link) {
  boost::json::object opts;
  for (const auto& [k, v] : link.opts) opts[k] = v;
  boost::json::object o;
  o["broker"] = link.broker;
  o["feed"] = link.feed;
  o["opts"] = std::move(opts);
  o["sealed"] = link.sealed;
  return o;
}

}  // namespace kova
