#include "events/PublishedAddressBook.h"

namespace events {

// The slots live here, once for the whole program.
template <class T>
const CPublication<T>* CPublication<T>::s_holder = nullptr;
template <class T>
T* CPublication<T>::s_value = nullptr;

template class CPublication<AddressList>;
template class CPublication<CAddresses>;

}  // namespace events
