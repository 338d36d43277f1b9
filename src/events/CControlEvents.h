#pragma once

#include <cstdint>
#include <string>

// The control's interface to its pages: asking the host whether an address is usable, and
// handing it a call. The pages keep a non-owning pointer; the control implements it.
class CControlEvents {
  public:
    // Fires the host's VerifyAddress event; false when the host leaves the answer unset.
    virtual bool VerifyAddress(const std::string& address, const std::string& connectType) = 0;

    // Closes the main sheet as though Cancel were pressed, then fires the host's CallUser event
    // with the arguments in the order received.
    virtual void CallUser(const std::string& name, const std::string& address,
                          const std::string& connectType, const std::string& videoFormat,
                          const std::string& audioFormat, bool sendAudio, bool receiveAudio,
                          bool sendVideo, bool receiveVideo, std::int16_t maxBandwidth) = 0;

  protected:
    ~CControlEvents() = default;
};
