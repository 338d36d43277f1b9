#pragma once

#include "platform/automation/TypeInfo.h"
#include "platform/automation/Variant.h"

#include <string>
#include <vector>

// How the host answers VerifyAddress.
enum class VerifyPolicy { Accept, Reject, Rule };

// Answers a VerifyAddress event through its by-reference argument, as the policy says.
void AnswerVerifyAddress(VerifyPolicy policy, std::vector<automation::Variant>& args);

// The event as one JSON object: "event" holds its name, then each argument under its
// parameter name (a by-reference boolean as the value it holds now).
std::string EventJson(const automation::MemberInfo& event,
                      const std::vector<automation::Variant>& args);

// The event as a line of the window's log, e.g.
// "CallUser: Ann Smith at 10.0.0.1 (TCP/IP), audio and video".
std::string EventLogLine(const automation::MemberInfo& event,
                         const std::vector<automation::Variant>& args);
