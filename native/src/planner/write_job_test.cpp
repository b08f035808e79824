#include "native/src/planner/write_job.h"

#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/client/client_fixture.h"
#include "native/src/client/trade_portal.h"

namespace kova {
namespace {

using kova::testing::Reply;

class WriteJobTest : public client::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    fakes().portal_exchanges("u1", "s1");
  }
};

TEST_F(WriteJobTest, PortalWriteComesBackAsOneWriteDone) {
  fakes().portal().route("POST", "/api/orders/cancel", Reply::json(200, R"({"ok":true})"));
  Message done =
      pane_write_job("k1", "/api/trade-portal/orders/cancel", R"({"id":"o2"})", 3, 4, "tok");
  const auto& wd = std::get<msg::WriteDone>(done);
  EXPECT_EQ(wd.key, "k1");
  EXPECT_EQ(wd.window, 3u);
  EXPECT_EQ(wd.pane, 4u);
  const auto* doc = std::get<PaneModel>(wd.result).get<boost::json::value>();
  ASSERT_TRUE(doc);
  EXPECT_EQ(json::write(*doc), R"({"ok":true})");
}

}  // namespace
}  // namespace kova
