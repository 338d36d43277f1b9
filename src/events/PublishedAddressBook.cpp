#include "events/PublishedAddressBook.h"

#include "platform/text/Utf8.h"
#include "store/AddressList.h"
#include "store/CAddresses.h"

#include <string>

namespace events {

namespace {

// The characters the address book holds of a name.
constexpr std::size_t kMaxNameCharacters = 50;

}  // namespace

// The slots live here, once for the whole program.
template <class T>
const CPublication<T>* CPublication<T>::s_holder = nullptr;
template <class T>
T* CPublication<T>::s_value = nullptr;

template class CPublication<AddressList>;
template class CPublication<CAddresses>;

std::string BookName(const std::string& name) {
    return std::string(platform::text::LeftCharacters(name, kMaxNameCharacters));
}

bool AddToPublishedAddressBook(const std::string& name, const std::string& address,
                               const std::string& connectType, const std::string* notes) {
    CAddresses* store = PublishedAddressStore();
    if (store == nullptr) return false;
    // The store numbers the entry itself.
    store->NewRecord();
    store->SetName(BookName(name));
    store->SetAddress(address);
    store->SetConnectType(connectType);
    if (notes != nullptr) store->SetNotes(*notes);
    store->SaveRecord();
    if (AddressList* list = PublishedAddressList()) {
        // In one step, so a large book refills quickly.
        const AddressListFill fill(*list);
        store->ClearAddressList(*list);
        store->FillAddressList(*list);
    }
    return true;
}

}  // namespace events
