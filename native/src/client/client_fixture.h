#pragma once
// Test fixture: the four fake services, the client pointed at them with the
// fakes' certificate authority, and a manual clock for the client caches.

#include <gtest/gtest.h>

#include <optional>

#include "native/src/client/endpoints.h"
#include "native/src/client/http.h"
#include "native/src/client/json_doc.h"
#include "native/src/client/platform_client.h"
#include "native/src/client/trade_portal.h"
#include "platform/clock.h"
#include "testing/fakes/platform_fakes.h"

namespace kova::client {

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = kova::testing::FakePlatform::start();
    ASSERT_TRUE(started) << started.error().text;
    fakes_.emplace(std::move(*started));
    ServiceEndpoints ep;
    ep.platform_base_url = fakes_->data_api_base();
    ep.crypto_workspace_base_url = fakes_->crypto_base();
    ep.trade_portal_base_url = fakes_->portal_base();
    ep.account_service_base_url = fakes_->account_base();
    ASSERT_TRUE(set_service_endpoints(ep));
    set_http_ca_file(fakes_->ca().ca_file().string());
    set_client_clock(&clock_);
    reset_portal_session();
    portal_answer_cache_clear();
    crypto_session_cookie_clear();
  }
  void TearDown() override {
    set_client_clock(nullptr);
    reset_portal_session();
    portal_answer_cache_clear();
    crypto_session_cookie_clear();
    set_http_ca_file("");
    (void)set_service_endpoints(ServiceEndpoints{});
  }
  kova::testing::FakePlatform& fakes() { return *fakes_; }

  ManualClock clock_;
  std::optional<kova::testing::FakePlatform> fakes_;
};

}  // namespace kova::client
