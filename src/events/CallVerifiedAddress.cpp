/*
 * Has the host check an address before a call is handed to it, and tells the user when that fails.
 */
#include "events/CallVerifiedAddress.h"

#include "events/CControlEvents.h"
#include "platform/messagebox/MessageBox.h"
#include "resources/StringTable.h"

namespace events {

bool CallVerifiedAddress(CControlEvents* events, const CallRequest& call, const void* owner) {
    // The null test comes first, so a missing host ends in the same message as a refused address.
    if (events != nullptr && events->VerifyAddress(call.address, call.connectType)) {
        events->CallUser(call.name, call.address, call.connectType, "", "", true, true, true, true,
                         call.bandwidth);
        return true;
    }
    platform::ShowMessageBox(resources::LoadString(resources::IDS_NOT_VALID_ADDRESS),
                             resources::LoadString(resources::IDS_ERROR), platform::MB_OK, owner);
    return false;
}

}  // namespace events
