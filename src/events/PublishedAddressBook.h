#pragma once

#include "events/CPublication.h"

class AddressList;
class CAddresses;

// The address book page publishes its list and its store so that the pages of other rooms (the
// ULS search page's Add) can add an entry and show it; the last page constructed and the last
// store handed over win.
namespace events {

using CAddressListPublication = CPublication<AddressList>;
using CAddressStorePublication = CPublication<CAddresses>;

extern template class CPublication<AddressList>;
extern template class CPublication<CAddresses>;

inline AddressList* PublishedAddressList() { return CAddressListPublication::Current(); }
inline CAddresses* PublishedAddressStore() { return CAddressStorePublication::Current(); }

}  // namespace events
