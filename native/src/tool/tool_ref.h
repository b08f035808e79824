#pragma once
// The registry as callers that only find tools by id and hold parsed answers
// reach it: `ToolRef`, `tool_by_id` and `PaneModel`.
#include "native/src/tool/pane_model.h"
#include "native/src/tool/tool.h"
