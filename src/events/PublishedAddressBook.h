#pragma once

#include "events/CPublication.h"

#include <string>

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

// A name as the book keeps it: a directory or call log name may be longer than its 50
// characters, and is cut as a dropped card's is, on a character boundary.
std::string BookName(const std::string& name);

// Adds an entry, numbered by the store, to the published store and refills the published list
// from it, as the pages of other rooms add a person (its name as BookName gives it); false, adding
// nothing, when no store is published. An error of the store propagates before the list is touched.
bool AddToPublishedAddressBook(const std::string& name, const std::string& address,
                               const std::string& connectType, const std::string* notes);

}  // namespace events
