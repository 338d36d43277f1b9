#include "store/CReadOnlyBookException.h"

#include "resources/StringTable.h"

CReadOnlyBookException::CReadOnlyBookException()
    : CDatabaseException(resources::LoadString(resources::IDS_DATABASE_READ_ONLY)) {}

std::string CReadOnlyBookException::Caption() const {
    return resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION);
}
