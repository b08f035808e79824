#pragma once
// The stored form of one data link in brokers.json: its credentials only ever
// sealed for the user.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/error.h"

namespace kova {

// The credentials that are sealed together.
struct LinkKeys {
  std::string key;     // login or API key
  std::string secret;  // password or API secret
  std::string token;   // session or refresh token
};

// What the writer needs of a live data link.
struct LinkToSave {
  std::string broker;  // "alpaca", "tastytrade", "tradestation" or "ibkr"
  std::string feed;
  LinkKeys keys;
  std::map<std::string, std::string> opts;
};

// One entry of the "links" list.
struct SavedLink {
  std::string broker;
  std::string feed;
  std::string sealed;  // "dpapi:" and lower-case hex, from the sealer
  std::map<std::string, std::string> opts;
};

// Seals the keys for the user (the data links' `seal_link_secret`).
using LinkSealer = std::function<Result<std::string>(const LinkKeys&)>;

// The stored form of a link, or nothing when it is not stored: a tastytrade
// link signed in with login and password (its "mode" option is not "oauth")
// keeps only the login and the session token, never the password, and is not
// stored without a session token; a link whose keys cannot be sealed is not
// stored. The transient option "signin_now" is left out.
std::optional<SavedLink> broker_link_to_json(const LinkToSave& link, const LinkSealer& seal);

}  // namespace kova
