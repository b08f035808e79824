#include "native/src/main/boot.h"

#include <algorithm>
#include <chrono>

#include "core/chain/chain_wants.h"
#include "core/files/atomic_file.h"
#include "native/src/agents/agents_state.h"
#include "native/src/agents/agents_upkeep.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/lab/lab_host.h"
#include "native/src/look/look.h"
#include "native/src/main/agent_read_boot.h"
#include "native/src/main/live_boot.h"
#include "native/src/update/live_feeds.h"
#include "native/src/update/quote_hub.h"
#include "native/src/app/app_clock.h"
#include "platform/clock.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/start/diag_bridge.h"
#include "native/src/market/market_store.h"
#include "native/src/playground/playground_state.h"
#include "native/src/client/saved_session.h"
#include "platform/folders.h"

namespace kova {

namespace boot_detail {

namespace fs = std::filesystem;

// One start-up log line for a settings file that could not be used.
void log_damaged(std::string_view name, std::string_view error, bool set_aside = true) {
  startup::log_line(std::string(name) + " could not be read (" + std::string(error) +
                    (set_aside ? "): it is set aside and the defaults are used" : "): the defaults are used"));
}

// A settings folder where no file can be written: one log line, and the
// member's notice text (empty when the folder takes writes).
std::string check_writable(const fs::path& dir) {
  if (dir.empty()) return {};
  const fs::path probe = dir / ".kova-write-check";
  auto written = write_file_atomic(probe, "");
  std::error_code ec;
  fs::remove(probe, ec);
  if (written) return {};
  startup::log_line("the settings folder cannot be written (" + written.error().text +
                    "): changes are not being saved");
  return written.error().text;
}

std::optional<std::string> read_text(const fs::path& dir, const char* name) {
  if (dir.empty()) return std::nullopt;
  auto bytes = read_file_bytes(dir / name, 64 << 20);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Step 2: the saved session; a token kept in the clear is sealed again, and
// where sealing is impossible the file keeps no token.
SavedSession boot_session(const fs::path& dir) {
  auto text = read_text(dir, "session.json");
  if (!text) return {};
  auto read = saved_session_from_json(*text);
  if (!read) {
    log_damaged("session.json", read.error().text, false);
    return {};
  }
  if (read->plain_tokens) {
    auto sealed = session_file_text(read->session);
    if (sealed) {
      (void)write_file_atomic(dir / "session.json", *sealed);
    } else {
      auto email_only = session_file_text(SavedSession{read->session.email, "", ""});
      if (email_only) (void)write_file_atomic(dir / "session.json", *email_only);
      startup::log_line("the session could not be sealed: it is kept for this run only");
    }
  }
  return read->session;
}

// Step 3: the layout record, and whether an existing file was unreadable.
std::pair<Saved, bool> boot_layout(const fs::path& dir) {
  if (dir.empty()) return {Saved{}, false};
  auto bytes = read_file_bytes(dir / "layout.json", 64 << 20);
  if (!bytes) {
    if (bytes.error().kind == ErrorKind::not_found) return {Saved{}, false};
    log_damaged("layout.json", bytes.error().text);
    return {Saved{}, true};
  }
  auto saved = layout_from_json(*bytes);
  if (!saved) {
    log_damaged("layout.json", saved.error().text);
    return {Saved{}, true};
  }
  return {std::move(*saved), false};
}

// Step 4: the alert rules and their source.
void boot_alerts(const fs::path& dir, AlertStore& store) {
  std::vector<alerts::Rule> rules;
  RuleSource source = RuleSource::builtin;
  std::optional<std::string> error;
  auto from_backup = [&] {
    if (auto bak = read_text(dir, "alerts.bak")) {
      if (auto r = alerts::load_alert_rules(*bak)) {
        rules = std::move(*r);
        source = RuleSource::backup;
        return;
      }
    }
    rules = alerts::builtin_alert_rules();
    source = RuleSource::builtin;
  };
  auto bytes = dir.empty() ? Result<std::string>(fail("no settings folder", ErrorKind::not_found))
                           : read_file_bytes(dir / "alerts.json", 64 << 20);
  if (!bytes) {
    from_backup();
  } else {
    if (!bytes_are_utf8(*bytes)) {
      error = "not text";
    } else if (auto parsed = alerts::load_alert_rules(*bytes)) {
      rules = std::move(*parsed);
      source = RuleSource::file;
    } else {
      error = alerts::rule_problem_text(parsed.error(), false);
    }
    if (error) {
      log_damaged("alerts.json", *error);
      set_aside_bad_file(dir / "alerts.json", SetAside::move);
      from_backup();
    }
  }
  store.with([&](AlertState& s) {
    s.settings_dir = dir;
    s.rules = std::move(rules);
    rebuild_detectors(s);
    ++s.rules_revision;
    s.source = source;
    s.load_error = std::move(error);
  });
}

// Steps 8 and 9: the agents' configuration (with its permission migration)
// and the proposals.
void boot_agents(const fs::path& dir, AgentsStore& store) {
  store.with([&](AgentsState& s) {
    s.config = dir.empty() ? AgentsConfig{} : load_agents_config(dir);
    if (dir.empty() || agents_config_present(dir)) {
      if (migrate_agent_perms(s.config) && !dir.empty()) {
        std::error_code ec;
        if (fs::exists(dir / "agents.json", ec)) {
          (void)write_file_atomic(dir / "agents.json", save_agents_config_json(s.config));
        }
      }
    }
    auto text = read_text(dir, "agent-proposals.json");
    s.proposals = text ? read_proposals_text(*text) : ProposalsFile{};
  });
}

// Step 10: the playground's tools.
void boot_playground(const fs::path& dir, PlaygroundStore& store) {
  store.with([&](PlaygroundState& s) {
    s.tools.clear();
    s.draft.reset();
    s.saving_off = false;
    if (!dir.empty()) {
      const auto path = dir / "playground.json";
      auto bytes = read_file_bytes(path, 64 << 20);
      if (!bytes) {
        if (bytes.error().kind != ErrorKind::not_found) s.saving_off = true;
      } else if (!bytes_are_utf8(*bytes)) {
        s.saving_off = true;
      } else if (auto file = parse_playground_file(*bytes); file) {
        s.tools = std::move(file->tools);
        s.draft = std::move(file->draft);
      } else {
        log_damaged("playground.json", file.error().text);
        const int64_t ms = app_clock().wall_ms();
        std::error_code ec;
        fs::rename(path, dir / ("playground.damaged-" + std::to_string(ms) + ".json"), ec);
      }
    }
  });
}

// Step 15: the market strip and the broker preference.
// A file written before the strip record existed is read by the old rule
// once and written again with the record, so a strip the member commits later
// (even SPX, ES, NQ, BTC) survives every restart.
void boot_market(const fs::path& dir, MarketStore& store) {
  auto text = read_text(dir, "market.json");
  std::error_code ec;
  const bool member_record = fs::exists(dir / kMarketStripRecord, ec);
  const MarketSettings m = text ? market_settings_from_json(*text, member_record) : MarketSettings{};
  store.with([&](MarketStoreState& s) {
    s.strip = m.strip.value_or(default_market_strip());
    s.prefer_broker = m.prefer_broker;
    s.settings_dir = dir.empty() ? std::nullopt : std::optional<fs::path>(dir);
    if (text && !member_record) {
      if (auto r = market_json_write(s); !r) startup::log_line("market.json was not rewritten: " + r.error().text);
    }
  });
}

}  // namespace boot_detail

WinSpec default_desk_window() {
  WinSpec w;
  w.w = 1360;
  w.h = 860;
  w.tree = split_tree(
      true, 0.58f,
      split_tree(false, 0.5f, pane_tree({"gamma-levels", "SPX", {}, 0}), pane_tree({"net-drift", "SPX", {}, 0})),
      split_tree(false, 0.34f, pane_tree({"market-climate", "", {}, 0}),
                 split_tree(false, 0.5f, pane_tree({"news-feed", "", {}, 0}),
                            pane_tree({"economic-calendar", "", {}, 0}))));
  return w;
}

void prune_daily_logs(const std::filesystem::path& dir, std::string_view prefix, std::size_t keep) {
  std::error_code ec;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!bytes_are_utf8(name)) continue;
    if (name.starts_with(prefix) && name.ends_with(".log")) names.push_back(name);
  }
  if (names.size() <= keep) return;
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i + keep < names.size(); ++i) std::filesystem::remove(dir / names[i], ec);
}

BootResult app_boot(const BootOptions& options) {
  namespace d = boot_detail;
  namespace fs = std::filesystem;
  // 1. Settings folder. Without one the terminal runs without saving rather
  // than writing into the working folder.
  fs::path dir;
  if (options.settings_dir) {
    dir = *options.settings_dir;
  } else if (auto roaming = roaming_settings_dir()) {
    dir = *roaming;
  } else {
    startup::log_line("no settings folder (" + roaming.error().text + "): running without saving");
  }
  const std::string unwritable = d::check_writable(dir);
  // 2-3.
  const SavedSession session = d::boot_session(dir);
  auto [saved, layout_unreadable] = d::boot_layout(dir);
  // 4-7.
  std::shared_ptr<AlertStore> alerts = make_alert_store();
  d::boot_alerts(dir, *alerts);
  if (!dir.empty()) {
    prune_daily_logs(dir, "alerts-");
    prune_daily_logs(dir, "agents-");
    std::error_code ec;
    fs::remove(dir / "agents-port", ec);
  }
  // 8-10.
  std::shared_ptr<AgentsStore> agents = make_agents_store();
  d::boot_agents(dir, *agents);
  std::shared_ptr<PlaygroundStore> playground = make_playground_store();
  d::boot_playground(dir, *playground);
  // 11-14.
  if (options.start_threads) (void)startup::start_named_thread("lab alerts", evaluate_lab_alerts);
  // 15-17.
  std::shared_ptr<MarketStore> market = make_market_store();
  d::boot_market(dir, *market);
  std::shared_ptr<LookStore> look = make_look_store();
  startup::boot_appearance(*look, dir);
  if (auto look = d::read_text(dir, "look.json")) {
    if (auto parsed = parse_look_file(*look); !parsed) d::log_damaged("look.json", parsed.error().text, false);
  }
  startup::apply_member_appearance(*look, member_key(session.email));
  // 18-19.
  const Instant now = app_now();
  BootResult out;
  App& app = out.app;
  app.settings_dir = dir;
  app.member_email = session.email;
  app.access_token = session.access_token;
  app.refresh_token = session.refresh_token;
  app.saved = std::move(saved);
  app.layout_unreadable = layout_unreadable;
  app.setup_name = app.saved.desk;
  app.saved_layout_text = layout_to_json(app.saved);
  app.signin_email = session.email;
  app.alerts_enabled = alerts_any_enabled(*alerts).first;
  app.tick_deadline = TickDeadline{now - 5'000, now};
  if (!unwritable.empty()) {
    app.toasts.push_back(Toast{"Changes are not being saved",
                               "The settings folder cannot be written: " + unwritable, app.next_toast_id++, now});
  }
  app.stream_nudge_at = now - 60'000;
  out.services.playground = std::move(playground);
  out.services.agents = agents;
  // A change of member moves the appearance to that member's entry.
  out.services.session.member_look = [look](std::optional<std::string> key) {
    (void)look_set_member_key(*look, std::move(key));
  };
  out.services.look = std::move(look);
  out.services.alerts = alerts;
  out.services.market = market;
  // What panes ask chains and greeks for: the live side's greeks boards mark
  // it, the quote hub reads it whether or not the live side starts.
  out.services.chain_wants = std::make_shared<ChainWants>(system_clock());
  // 20. The live side, handed the saved session's token.
  if (options.start_threads) {
    LiveBootOptions live;
    if (options.vault_dir) {
      live.vault_root = *options.vault_dir;
    } else if (auto root = vault_dir()) {
      live.vault_root = *root;
    } else {
      startup::log_line("no day vault (" + root.error().text + "): the tape starts empty after a restart");
    }
    boot_live(out.services, std::move(live));
    if (!app.access_token.empty())
      out.services.live->command(LiveCommand{LiveCommand::Kind::access_token, app.access_token});
  }
  // Every planner run brings the live subscriptions to what the panes want.
  install_chain_ask_hooks(out.services.hub, out.services.chain_wants);
  install_live_feeds(out.services);
  // The services: the terminal's read roads; the parts of subsystems that
  // are not built yet stay empty.
  out.services.reads.sources = standard_read_sources(out.services.reads);
  install_agent_reads(out.services);
  out.services.upkeep.prune_and_agents_upkeep =
      add_agents_upkeep(std::move(out.services.upkeep.prune_and_agents_upkeep), dir, out.services.agents);
  // The greeks boards of open panes are rebuilt in the background.
  if (options.start_threads && out.services.greeks)
    out.greeks_tick = GreeksTickThread::start(
        terminal_greeks_tick_hooks(out.services.channels.post_event(), out.services.greeks));
  // 21-22.
  Task windows = app.saved.last.empty() ? open_desk_window(app, default_desk_window())
                                        : open_desk_windows(app, app.saved.last);
  out.first_task = batch3(std::move(windows), message_task(msg::HousekeepingTick{}));
  return out;
}

}  // namespace kova
