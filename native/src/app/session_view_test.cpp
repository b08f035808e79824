#include "native/src/app/session_view.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

// Each step publishes after the previous one; the revision follows the
// identity and the token's presence, never the token's value.
TEST(SessionView, RevisionFollowsIdentityAndTokenPresence) {
  struct Step {
    std::string identity;
    std::optional<std::string> token;
    bool raised;
    bool identity_changed;
  };
  const Step steps[] = {
      {"a@b.co", "t1", true, true},    // first member opens the desk
      {"a@b.co", "t2", false, false},  // a renewal
      {"a@b.co", std::nullopt, true, true},  // the desk closes
      {"a@b.co", std::nullopt, false, true},
      {"c@d.co", std::nullopt, true, true},  // another member, not yet open
      {"c@d.co", "t3", true, false},
  };
  SessionView view;
  uint64_t revision = view.revision();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.identity + " " + s.token.value_or("-"));
    const SessionPublish pub = view.publish(s.identity, s.token, {OpenPaneInfo{"gamma-levels"}});
    EXPECT_EQ(pub.revision_raised, s.raised);
    EXPECT_EQ(pub.identity_changed, s.identity_changed);
    EXPECT_EQ(view.revision(), revision + (s.raised ? 1 : 0));
    revision = view.revision();
    EXPECT_EQ(view.access_token(), s.token);
    EXPECT_EQ(view.identity(), s.identity);
    EXPECT_EQ(view.open_panes().size(), s.token ? 1u : 0u);  // no panes without a token
  }
}

}  // namespace
}  // namespace kova
