#include "platform/uls/UlsQueryDoneEvent.h"

UlsQueryDoneEvent::UlsQueryDoneEvent(UlsHandle handle, std::uint32_t query, bool answered,
                                     int delivered)
    : QEvent(Type()),
      m_handle(handle),
      m_query(query),
      m_answered(answered),
      m_delivered(delivered) {}

QEvent::Type UlsQueryDoneEvent::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
