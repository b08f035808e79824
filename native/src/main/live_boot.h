#pragma once
// The live side at start: the gateway address from the settings, the tape
// and connection threads, the pushed-document store as the connection's
// sink, the alert feed, the device answerer of "core:" reads on the running
// tape, the day vault's opening once the member is known, and the replay
// picker's listing of recorded days. Fills the parts of `Services` they serve.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/replay/recorded_days.h"
#include "native/src/app/message.h"
#include "native/src/app/replay_state.h"
#include "native/src/client/service_settings.h"
#include "native/src/live/live_event.h"
#include "native/src/live/live_runtime.h"
#include "native/src/update/services.h"
#include "platform/clock.h"

namespace kova::vault {
class KeyProtector;
}

namespace kova {

struct LiveBootOptions {
  // Where KOVA_TERMINAL_GATEWAY_URL is read (empty: the environment).
  client::SettingLookup settings;
  // The day vault's root (empty: no vault) and its key's sealer (none: the
  // user's sealer).
  std::filesystem::path vault_root;
  std::shared_ptr<vault::KeyProtector> protector;
  Clock* clock = nullptr;             // the system clock when null
  live::EventSink* events = nullptr;  // the application channel's sink when null
  // Where subscription batches go (empty: the application channel).
  std::function<void(LiveEvent)> frames;
  // The minute-file fetcher of recorded days (empty: the platform client's).
  std::function<replay::FetchBytes(const std::string& token)> fetch_for_token;
  // Test seams of the runtime (empty: the real ones).
  live::LiveMessageLoop message_loop;
  decltype(LiveRuntimeOptions::connect) connect;
};

// Starts the live side and installs it into `services` (its `live` part, the
// device answerer and the vault opening in the read services, the session's
// live commands, the replay picker's hooks). Call before the read roads are
// built from `services.reads`.
std::shared_ptr<LiveRuntime> boot_live(Services& services, LiveBootOptions options);

// The device answer of a "core:" path as a pane's model, or its sentence.
ModelOrError local_answer_model(const local::LocalAnswerer& answerer, std::string_view path);

// The device levels of a "local:levels/" path as a pane's model (a shared
// LevelsAnswer), or its waiting or refusal text.
ModelOrError device_levels_model(DeviceLevels& levels, std::string_view path);

// The platform client's downloads with the member's token, as the replay
// readers fetch.
replay::FetchBytes platform_fetch_bytes(std::string access_token);

// The picker's steering (1 speed, 2 pause 0/1, 3 seek epoch ms, 4 stop) as
// the replay driver's command; none for another kind or a seek not finite.
std::optional<live::ReplayCommand> replay_command_of(int kind, double value);

// The recorded days as the picker lists them, newest first; a refused token
// reads "the session was not accepted".
Result<std::vector<RecordedSession>> recorded_sessions(const replay::FetchBytes& fetch, Clock& clock);

}  // namespace kova
