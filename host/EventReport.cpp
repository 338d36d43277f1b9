/*
 * Answers the VerifyAddress event and turns fired events into text, working from the argument
 * vector that came with each one. AnswerVerifyAddress writes through the pointer held in the third
 * argument, and EventJson and EventLogLine read through that same pointer, so the answer shows in
 * their output only when it is written before they run. Nothing is kept between calls.
 */
#include "EventReport.h"

#include "AddressRule.h"
#include "JsonLine.h"

using automation::Variant;

void AnswerVerifyAddress(VerifyPolicy policy, std::vector<Variant>& args) {
    // An event of another shape, or one with no place for the answer, is left as it came.
    if (args.size() != 3 || !args[2].pboolVal) return;
    switch (policy) {
        case VerifyPolicy::Accept:
            *args[2].pboolVal = true;
            break;
        case VerifyPolicy::Reject:
            *args[2].pboolVal = false;
            break;
        case VerifyPolicy::Rule:
            *args[2].pboolVal = IsUsableAddress(args[0].bstrVal, args[1].bstrVal);
            break;
    }
}

std::string EventJson(const automation::MemberInfo& event, const std::vector<Variant>& args) {
    JsonLine line;
    line.Text("event", event.name);
    // Stops at the shorter list: three arguments against two parameter names give two fields.
    for (std::size_t i = 0; i < args.size() && i < event.params.size(); ++i) {
        const auto name = event.params[i].name;
        const Variant& v = args[i];
        switch (v.vt) {
            case automation::VT_BSTR:
                line.Text(name, v.bstrVal);
                break;
            case automation::VT_BOOL:
                line.Bool(name, v.boolVal);
                break;
            case automation::VT_I2:
                line.Number(name, v.iVal);
                break;
            case automation::VT_BOOL | automation::VT_BYREF:
                line.Bool(name, *v.pboolVal);
                break;
            // A value of another type gets no field at all, not even a null one.
            default:
                break;
        }
    }
    return line.Finish();
}

std::string EventLogLine(const automation::MemberInfo& event, const std::vector<Variant>& args) {
    const std::string name(event.name);
    if (name == "CallUser" && args.size() == 10) {
        // One flag of a pair is enough: with only args[6] true, audio holds and video does not,
        // giving "audio only".
        const bool audio = args[5].boolVal || args[6].boolVal;
        const bool video = args[7].boolVal || args[8].boolVal;
        const char* media = audio && video ? "audio and video"
                            : audio        ? "audio only"
                            : video        ? "video only"
                                           : "no audio or video";
        return "CallUser: " + args[0].bstrVal + " at " + args[1].bstrVal + " (" + args[2].bstrVal +
               "), " + media;
    }
    if (name == "VerifyAddress" && args.size() == 3) {
        return "VerifyAddress: " + args[0].bstrVal + " (" + args[1].bstrVal + ") answered " +
               (*args[2].pboolVal ? "valid" : "not valid");
    }
    // CallUser and VerifyAddress also end here when their argument count is unexpected, which
    // keeps the indexing above in range.
    return name;
}
