/*
 * Builds the event for one found user, which owns the texts and offers them as C strings too.
 */
#include "platform/uls/UlsResultEvent.h"

#include <utility>

UlsResultEvent::UlsResultEvent(UlsHandle handle, std::uint32_t query,
                               std::array<std::string, 8> fields)
    : QEvent(Type()), m_handle(handle), m_query(query), m_fields(std::move(fields)) {
    // Taken from the member, not the moved-from parameter; the pointers hold only while the event
    // lives and its strings stay unchanged.
    m_result = {m_fields[0].c_str(), m_fields[1].c_str(), m_fields[2].c_str(), m_fields[3].c_str(),
                m_fields[4].c_str(), m_fields[5].c_str(), m_fields[6].c_str(), m_fields[7].c_str()};
}

QEvent::Type UlsResultEvent::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
