#pragma once
// The services the boot builds once and hands to the loop: what the message
// handler and the read planner reach beyond the application state. Replaces
// process-wide hook slots: each part is filled by its owner at boot, tests
// build one of fakes, and jobs copy the functions they use.
#include <functional>
#include <memory>

#include "native/src/app/app_channel.h"
#include "native/src/app/session_view.h"
#include "native/src/planner/read_planner.h"
#include "native/src/planner/replay_picker.h"
#include "native/src/session/session.h"
#include "core/levels/device_levels_state.h"
#include "native/src/update/housekeeping.h"
#include "native/src/update/pane_answers.h"
#include "native/src/update/quote_hub.h"

namespace kova::local {
class LocalAnswerer;
// An empty "core:" answerer (core/local/local_answer.h).
std::shared_ptr<LocalAnswerer> make_local_answerer();
}  // namespace kova::local

namespace kova {

class LiveRuntime;
class MarketPx;
struct GreeksBoardContext;
class ChainWants;
class WantedContractQuotes;
namespace ui {
class AnimationDeadline;
}
struct ChromeFacts;
// A fresh price loop record (update/market_px.h).
std::shared_ptr<MarketPx> make_market_px();
class PlaygroundStore;
class AlertStore;
class MarketStore;
// An empty market record (market/market_store.h).
std::shared_ptr<MarketStore> make_market_store();
// An empty alert record (alerts/alert_state.h).
std::shared_ptr<AlertStore> make_alert_store();
class AgentsStore;
// An empty agents' record (agents/agents_state.h).
std::shared_ptr<AgentsStore> make_agents_store();
// An empty playground record (playground/playground_state.h).
std::shared_ptr<PlaygroundStore> make_playground_store();
class PersonaConversationStore;
class LookStore;
struct AgentReadEnv;
// An empty agent reads' environment (agents/pane_read.h).
std::shared_ptr<AgentReadEnv> make_agent_read_env();
// An empty appearance record (look/look.h).
std::shared_ptr<LookStore> make_look_store();
// An empty persona chat store (agents/persona_store.h).
std::shared_ptr<PersonaConversationStore> make_persona_store();

// Values the subscription batch reads (each behind its owner's lock or atomic).
struct SubscriptionProbes {
  // Some strip symbol's price changed less than 700 ms ago.
  std::function<bool()> strip_price_moving;
  // A value-change flash is less than 800 ms old.
  std::function<bool()> flash_fading;
  // A canvas animation's redraw deadline is still ahead (the live boot's
  // `AnimationDeadline`).
  std::function<bool()> animating;
};

// What the quote hub reads from subsystems that fill it at boot (each empty
// until its owner installs it: the pass then goes without).
struct QuoteHubHooks {
  // Tickers whose option chain or greeks were asked for, with the monotonic
  // instant (ns, on `chain_asks_now_ns`'s clock).
  std::function<std::vector<QuoteAsk>()> chain_asks;
  std::function<int64_t()> chain_asks_now_ns;
  // The wanted contract quotes (core/greeks/contract_quotes.h) the trading
  // panes ask for, built by the live boot (null: none asked).
  std::shared_ptr<WantedContractQuotes> wanted_quotes;
  // The alert engine's watches and its own feeds.
  std::function<std::vector<AlertWatch>()> alert_watches;
  std::function<std::vector<LiveFeedRequest>()> alert_feeds;
  // The device levels' chain documents and levels paths (see PushPlanSources).
  std::function<uint64_t(std::string_view, std::string_view)> expiry_doc_count;
  std::function<std::optional<std::string>(std::string_view)> levels_path_root;
  // The device levels' wants, selection and group symbols.
  std::shared_ptr<DeviceLevelsStore> levels = std::make_shared<DeviceLevelsStore>();
};

struct Services {
  // The read planner's roads and answerers, the chart panes' sources
  // (`reads.chart_sources`: the pane clock, replay, quotes and prices every
  // pane's reads, feeds and views are handed) and the device levels engine
  // (`reads.device_levels`, built by the live boot over `hub.levels`).
  ReadServices reads;
  UpkeepHooks upkeep;         // the ticks and the live stream's events
  PaneAnswerHooks answers;    // filing answers and live frames
  ReplayHooks replay;         // the replay picker
  SessionEffects session;     // what a change of member resets
  SubscriptionProbes probes;  // timers that follow other threads' values
  QuoteHubHooks hub;          // the quote hub's outside sources
  // The live side: tape threads, the connection thread, the alert feed, the
  // access token the stream signs in with. None in tests that need no tape
  // (and before the boot starts it).
  std::shared_ptr<LiveRuntime> live;
  // The greeks boards' context over the chain store (core/greeks/
  // greeks_board.h): its quote mailbox, the neighbours a board reads and the
  // replay clock's last sighting. The live boot builds it and hands copies
  // to the "core:" greeks kind, the live link (the mailbox) and the
  // greeks-tick worker. None before the live boot.
  std::shared_ptr<GreeksBoardContext> greeks;
  // The tickers whose chain or greeks panes asked for (core/chain/
  // chain_wants.h), built by the boot whether or not the live side starts:
  // the greeks context marks it, the quote hub's chain asks read it. None
  // in tests that do not ask.
  std::shared_ptr<ChainWants> chain_wants;
  // The "core:" answerer: its kinds and tape source are registered by the
  // live boot; `reads.answer_local_request` and the agents' reads copy it.
  std::shared_ptr<local::LocalAnswerer> local_answers = local::make_local_answerer();
  // The price loop's records and thread (started by the first quote pass
  // with a live side).
  std::shared_ptr<MarketPx> market_px = make_market_px();
  // The two channels other threads post to the application through.
  AppChannels channels;
  // The session worker threads and agents read; the planner publishes it.
  std::shared_ptr<SessionView> session_view = std::make_shared<SessionView>();
  // The member's built tools and draft (playground.json), filled by the boot.
  std::shared_ptr<PlaygroundStore> playground = make_playground_store();
  // The agents' configuration, proposals and catalogue fingerprint.
  std::shared_ptr<AgentsStore> agents = make_agents_store();
  // Fills the desk chrome's facts only the live side knows (the live boot
  // sets it; the loop hands it to the window host). Empty: nothing filled.
  std::function<void(ChromeFacts&)> chrome_live;
  // The appearance settings and panel (look.json), filled by the boot; the
  // loop hands it to the window host.
  std::shared_ptr<LookStore> look = make_look_store();
  // What an agent's read of a pane reaches (the member's token and revision,
  // the device answerers, the headless reads, the agents' answer copies),
  // filled by the boot; the agent threads and the window host copy it.
  std::shared_ptr<AgentReadEnv> agent_reads = make_agent_read_env();
  // The agents' persona chats the Personas panes copy their turns from.
  std::shared_ptr<PersonaConversationStore> personas = make_persona_store();
  // The alert rules (alerts.json, read by the boot), the fired ring, the
  // quieted rules and the live side's engine feed.
  std::shared_ptr<AlertStore> alerts = make_alert_store();
  // The market strip (market.json, read by the boot), the market snapshots,
  // tape prices and the hold list: the quote hub, the price loop, the
  // resolved quotes and the screens share it.
  std::shared_ptr<MarketStore> market = make_market_store();
  // The redraw deadline animating canvases raise and their clock (the live
  // boot builds it; the loop hands it to the window host, whose views give
  // it to their canvases). None: canvases raise no deadline.
  std::shared_ptr<ui::AnimationDeadline> animation;
};

}  // namespace kova
