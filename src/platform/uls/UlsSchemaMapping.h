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
    // are escaped, so no text changes the filter's structure. On a directory whose users all
    // carry their characters (`charactersKept`, said by its root DSE), a keyword of one ASCII
    // character also asks for it among them, which the server finds in an index instead of
    // reading every entry; the users found are the same.
    std::string Filter(const UlsQuery& query, bool charactersKept = false) const;
    // The attribute holding each user's characters, and the root DSE's attribute saying that
    // every user carries it; null where the schema has none.
    const char* CharactersAttribute() const { return m_characters; }
    const char* CharactersKeptAttribute() const { return m_charactersKept; }

  private:
    UlsSchemaMapping(std::string objectClass, std::array<std::vector<const char*>, 8> fields,
                     const char* characters, const char* charactersKept);

    std::string m_objectClass;
    std::array<std::vector<const char*>, 8> m_fields;
    const char* m_characters;
    const char* m_charactersKept;
    std::vector<char*> m_attributes;
};

}  // namespace platform::uls
