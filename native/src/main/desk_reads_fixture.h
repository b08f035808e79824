#pragma once
// Test fixture: the real boot's default desk, signed in, whose reads run
// through the real planner, platform client over TLS and message handler
// against the fake services, with the manual clock as the app clock.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/app/app_clock.h"
#include "native/src/client/client_fixture.h"
#include "native/src/main/boot.h"
#include "native/src/planner/read_planner.h"
#include "native/src/tool/chart_sources.h"
#include "native/src/update/app_update.h"
#include "platform/test_home.h"

namespace kova {

class DeskReadsFixture : public client::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    set_app_clock(&clock_);
    boot_.emplace(app_boot(BootOptions{std::filesystem::path(), false}));
    App& app = boot_->app;
    app.access_token = "acc.ess.tok";
    app.member_email = "a@b.co";
    app.notice_accepted = true;
  }
  void TearDown() override {
    boot_.reset();
    set_app_clock(nullptr);
    ClientFixture::TearDown();
  }
  App& app() { return boot_->app; }
  // The chart sources the planner's reads and the views below read.
  void use_chart_sources(ChartSources sources) {
    boot_->services.reads.chart_sources = std::make_shared<const ChartSources>(std::move(sources));
  }
  const ChartSources* chart_sources() const { return boot_->services.reads.chart_sources.get(); }

  // One planner pass; every started read runs and its answer is handled.
  // The paths read, in order (only the given tool's, when one is named: the
  // default desk's other panes read too).
  std::vector<std::string> plan_and_answer(std::string_view tool = {}) {
    std::vector<std::string> paths;
    Task t = read_planner_run(app(), boot_->services.reads, *boot_->services.session_view);
    for (auto& item : t.items) {
      if (!std::holds_alternative<task::Job>(item)) continue;
      Message m = std::get<task::Job>(item).run();
      if (auto* a = std::get_if<msg::PaneAnswer>(&m); a && (tool.empty() || a->tool == tool))
        paths.push_back(a->path);
      (void)app_update(app(), boot_->services, std::move(m));
    }
    return paths;
  }
  const ReadEntry* entry(std::string_view tool, std::string_view path) {
    auto it = app().response_cache.find(ReadKey{std::string(tool), std::string(path)});
    return it == app().response_cache.end() ? nullptr : &it->second;
  }
  PaneState& pane_of(std::string_view tool) {
    for (auto& [wid, w] : app().windows)
      for (auto& [pid, p] : w.panes)
        if (p.tool && p.tool->id() == tool) return p;
    ADD_FAILURE() << "no pane " << tool;
    static PaneState none;
    return none;
  }

  test_support::TestHome home_;
  std::optional<BootResult> boot_;
};

}  // namespace kova
