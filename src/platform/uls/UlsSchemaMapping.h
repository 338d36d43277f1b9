#pragma once

#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsQueryText.h"

#include <array>
#include <string>
#include <vector>

namespace platform::uls {

// Which attributes of a directory's entries give the eight texts of a result, and the search
// filter of a query in those attributes.
class UlsSchemaMapping {
  public:
    static const UlsSchemaMapping& For(UlsConnectionSettings::Schema schema);

    // For each of UlsResult's fields, the attributes that may give it, the first present one
    // winning; a field with none is always empty.
    const std::array<std::vector<const char*>, 8>& Fields() const { return m_fields; }
    // Every attribute of the fields, zero-terminated as ldap_search_ext takes them.
    char* const* Attributes() const { return m_attributes.data(); }

    // The query's filter: the users whose name or e-mail address holds the keyword, ignoring
    // case (every user for the empty keyword), or whose e-mail address is the address. Values
    // are escaped, so no text changes the filter's structure.
    std::string Filter(const UlsQuery& query) const;

  private:
    UlsSchemaMapping(std::string objectClass, std::array<std::vector<const char*>, 8> fields);

    std::string m_objectClass;
    std::array<std::vector<const char*>, 8> m_fields;
    std::vector<char*> m_attributes;
};

}  // namespace platform::uls
