/*
 * Records what a page asks of its host, so a test can drive the page and then compare the address
 * checks and calls with what it expected.
 */
#pragma once

#include "events/CControlEvents.h"
#include "ui/CPropertySheet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// CallUser fills this by position, so the order must match; two swapped bools would still compile.
struct CallRecord {
    std::string name, address, connectType, videoFormat, audioFormat;
    bool sendAudio, receiveAudio, sendVideo, receiveVideo;
    std::int16_t maxBandwidth;
};

// The host of page tests: VerifyAddress answers from a rule (no rule: not valid); CallUser
// closes the sheet as the control does, then records the call.
class TestHost final : public CControlEvents {
  public:
    bool VerifyAddress(const std::string& address, const std::string& connectType) override {
        // Recorded before the rule runs, so refused addresses are listed too.
        verified.push_back({address, connectType});
        return rule ? rule(address, connectType) : false;
    }
    void CallUser(const std::string& name, const std::string& address,
                  const std::string& connectType, const std::string& videoFormat,
                  const std::string& audioFormat, bool sendAudio, bool receiveAudio, bool sendVideo,
                  bool receiveVideo, std::int16_t maxBandwidth) override {
        if (sheet != nullptr) sheet->PressButton(ui::PSBTN_CANCEL);
        calls.push_back({name, address, connectType, videoFormat, audioFormat, sendAudio,
                         receiveAudio, sendVideo, receiveVideo, maxBandwidth});
    }

    std::function<bool(const std::string&, const std::string&)> rule;
    std::vector<std::pair<std::string, std::string>> verified;
    std::vector<CallRecord> calls;
    // Not owned; a test that sets it must keep the sheet alive through CallUser, and with null the
    // call is just recorded.
    ui::CPropertySheet* sheet = nullptr;
};

}  // namespace testing_support
