/*
 * Translates a query into an LDAP search filter and names the attributes to fetch, for either of
 * two directory schemas. For hands out one of two constant tables, each built on first use. The
 * constructor flattens a table's per-field lists into the attribute list of a request, and Filter
 * takes its conditions from the same lists, so what is searched and what is read stay in step.
 */
#include "platform/uls/UlsSchemaMapping.h"

#include <algorithm>
#include <utility>

namespace platform::uls {
namespace {

// The fields' order is UlsResult's: name, city, state, country, e-mail, IP address, comments,
// status. The name is field 0 and the e-mail address field 4 in both mappings.
constexpr std::size_t kName = 0;
constexpr std::size_t kEmail = 4;

}  // namespace

// The attribute names are kept as bare pointers and must outlive the mapping; the string literals
// passed by For do.
UlsSchemaMapping::UlsSchemaMapping(std::string objectClass,
                                   std::array<std::vector<const char*>, 8> fields,
                                   const char* characters, const char* charactersKept)
    : m_objectClass(std::move(objectClass)),
      m_fields(std::move(fields)),
      m_characters(characters),
      m_charactersKept(charactersKept) {
    for (const auto& field : m_fields) {
        for (const char* attribute : field) {
            if (std::find(m_attributes.begin(), m_attributes.end(), attribute) ==
                m_attributes.end()) {
                // The cast is there because ldap_search_ext takes the list as char**; the names
                // are literals and must not be written through it.
                m_attributes.push_back(const_cast<char*>(attribute));
            }
        }
    }
    m_attributes.push_back(nullptr);
}

const UlsSchemaMapping& UlsSchemaMapping::For(UlsConnectionSettings::Schema schema) {
    static const UlsSchemaMapping uls("ulsUser",
                                      {{{"ulsName"},
                                        {"ulsCity"},
                                        {"ulsState"},
                                        {"ulsCountry"},
                                        {"ulsEmail"},
                                        {"ulsIpAddress"},
                                        {"ulsComments"},
                                        {"ulsStatus"}}},
                                      "ulsCharacters", "ulsCharactersKept");
    // Stock inetOrgPerson allows neither co nor c; entries carry them through auxiliary
    // classes (friendlyCountry, a locality), and ipHostNumber through the nis schema's ipHost.
    static const UlsSchemaMapping inetOrgPerson("inetOrgPerson",
                                                {{{"displayName", "cn"},
                                                  {"l"},
                                                  {"st"},
                                                  {"co", "c"},
                                                  {"mail"},
                                                  {"ipHostNumber"},
                                                  {"description"},
                                                  {}}},
                                                nullptr, nullptr);
    return schema == UlsConnectionSettings::Schema::InetOrgPerson ? inetOrgPerson : uls;
}

std::string UlsSchemaMapping::Filter(const UlsQuery& query, bool charactersKept) const {
    const std::string users = "(objectClass=" + m_objectClass + ")";
    if (query.kind == UlsQuery::Kind::Email) {
        // An address is compared for equality and only with the field's first attribute, so each
        // mapping needs at least one attribute for e-mail.
        return "(&" + users + "(" + m_fields[kEmail][0] + "=" + EscapeFilterValue(query.value) +
               "))";
    }
    if (query.value.empty()) return users;
    // The stars are added after escaping, so they stay wildcards while the keyword is matched as
    // plain text.
    const std::string part = "*" + EscapeFilterValue(query.value) + "*";
    std::string any;
    for (const std::size_t field : {kName, kEmail}) {
        for (const char* attribute : m_fields[field])
            any += "(" + std::string(attribute) + "=" + part + ")";
    }
    // One byte from '!' to '~' qualifies; a space, a control character or a letter that takes
    // several UTF-8 bytes does not.
    const bool oneCharacter = query.value.size() == 1 &&
                              static_cast<unsigned char>(query.value[0]) > ' ' &&
                              static_cast<unsigned char>(query.value[0]) < 0x7f;
    if (charactersKept && oneCharacter && m_characters != nullptr) {
        // For the keyword "a" this gives
        // (&(objectClass=ulsUser)(ulsCharacters=a)(|(ulsName=*a*)(ulsEmail=*a*))). The substring
        // part stays, as it decides which users match.
        return "(&" + users + "(" + m_characters + "=" + EscapeFilterValue(query.value) + ")(|" +
               any + "))";
    }
    return "(&" + users + "(|" + any + "))";
}

}  // namespace platform::uls
