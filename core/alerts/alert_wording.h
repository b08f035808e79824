#pragma once
// Rules and fired alerts as short sentences in English or Arabic: the rule's
// one-line description, the label of the group an alert fired in, the alert's
// line and its detail sentence with the caveats. Numbers use ASCII digits in
// both languages.

#include <cstdint>
#include <string>

#include "core/alerts/alert_engine.h"

namespace kova::alerts {

// Why a watch is incomplete, in words (reasons 0-3; anything else: empty).
std::string gap_reason_text(uint8_t reason, bool arabic);

// "Bought premium ≥ $5M · SPXW · 0DTE · per ticker · in 5 min".
std::string rule_scope_text(const Rule& rule, bool arabic);

// "SPXW 5800 Call Mar 20", a ticker, or "Whole scope".
std::string rule_group_label(const AlertEvent& event, bool arabic);

// "SPXW: $5.2M bought in 4 min"; an alert with a notice gives its own line.
std::string alert_line_text(const AlertEvent& event, bool arabic);

// "1,200 contracts at 3.45, at the ask. At least this much: …"; an alert
// with a notice gives its own explanation.
std::string alert_caveat_text(const AlertEvent& event, bool arabic);

}  // namespace kova::alerts
