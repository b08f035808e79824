#pragma once
// The message kinds whose handling lives with the platform client, the
// session, the read planner and the Stable chain, behind one call that the
// application's message handler makes first: a task when the kind is one of
// them, none when the handler should go on with its own cases.
//
// Kinds taken here: SignInSubmit, SignInDone, RefreshDone, SignOut,
// PaneAnswer, FramesApplied, LiveEvent, StatusTick, HousekeepingTick,
// SessionDayTick, Replay, StableChain, PlanReads.

#include <optional>

#include "native/src/main/app.h"
#include "native/src/main/task.h"

namespace kova {

std::optional<Task> handle_client_message(App& app, Message& message);

}  // namespace kova
