#include "platform/uls/UlsResultDecoder.h"

#include "platform/text/Utf8.h"

#include <ldap.h>

#include <algorithm>
#include <string_view>

namespace platform::uls {
namespace {

constexpr std::string_view kBusy = "s=b";
constexpr std::size_t kStatusField = 7;

// The first value of the attribute as the server sent it, up to an embedded NUL (the texts
// are handed on zero-terminated). A message holds at most kMaxIncomingMessage bytes.
std::string RawValue(LDAP* ld, LDAPMessage* entry, const char* attribute) {
    berval** values = ldap_get_values_len(ld, entry, attribute);
    if (!values) return {};
    std::string value;
    if (values[0]) {
        const std::string_view raw(values[0]->bv_val, values[0]->bv_len);
        value = raw.substr(0, raw.find('\0'));
    }
    ldap_value_free_len(values);
    return value;
}

// The value as UTF-8, at most `limit` characters; no character takes more than four bytes,
// so the rest is never converted.
std::string Text(std::string_view raw, std::size_t limit) {
    std::string value = text::FromLegacy8Bit(raw.substr(0, limit * 4));
    value.resize(text::LeftCharacters(value, limit).size());
    return value;
}

// The status cut to its limit; the busy mark it holds survives the cut.
std::string Status(std::string_view raw) {
    const std::size_t limit = kFieldLimits[kStatusField];
    std::string status = Text(raw, limit);
    if (raw.find(kBusy) != std::string_view::npos && status.find(kBusy) == std::string::npos) {
        status = Text(raw, limit - kBusy.size()) + std::string(kBusy);
    }
    return status;
}

}  // namespace

void UlsMessageFree::operator()(ldapmsg* message) const { ldap_msgfree(message); }

bool LimitIncoming(LDAP* ld) {
    Sockbuf* sb = nullptr;
    if (ldap_get_option(ld, LDAP_OPT_SOCKBUF, &sb) != LDAP_OPT_SUCCESS || !sb) return false;
    ber_len_t limit = kMaxIncomingMessage;
    return ber_sockbuf_ctrl(sb, LBER_SB_OPT_SET_MAX_INCOMING, &limit) == 1;
}

std::optional<std::array<std::string, 8>> DecodeEntry(LDAP* ld, LDAPMessage* entry,
                                                      const UlsSchemaMapping& mapping) {
    std::array<std::string, 8> fields;
    bool shown = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The first of the field's attributes that the entry holds gives it.
        std::string raw;
        for (const char* attribute : mapping.Fields()[i]) {
            raw = RawValue(ld, entry, attribute);
            if (!raw.empty()) break;
        }
        fields[i] = i == kStatusField ? Status(raw) : Text(raw, kFieldLimits[i]);
        // The status is no cell of its own: an entry with nothing else shows a blank row.
        if (i != kStatusField && !fields[i].empty()) shown = true;
    }
    if (!shown) return std::nullopt;
    return fields;
}

UlsFinal DecodeFinal(LDAP* ld, LDAPMessage* message) {
    UlsFinal final;
    int code = LDAP_OTHER;
    char** referrals = nullptr;
    LDAPControl** controls = nullptr;
    if (ldap_parse_result(ld, message, &code, nullptr, nullptr, &referrals, &controls, 0) !=
        LDAP_SUCCESS) {
        return final;
    }
    final.code = code;
    final.referral = code == LDAP_REFERRAL || (referrals && referrals[0]);
    if (referrals) ber_memvfree(reinterpret_cast<void**>(referrals));
    if (controls) {
        LDAPControl* paged = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr);
        if (paged && !paged->ldctl_value.bv_val) {
            // A paged-results control without its value: libldap would abort on it.
            final.code = -1;
        } else if (paged) {
            ber_int_t estimate = 0;
            berval value{};
            if (ldap_parse_pageresponse_control(ld, paged, &estimate, &value) == LDAP_SUCCESS) {
                if (value.bv_val) final.cookie.assign(value.bv_val, value.bv_len);
                ber_memfree(value.bv_val);
            }
        }
        ldap_controls_free(controls);
    }
    return final;
}

}  // namespace platform::uls
