/*
 * Fills the event that reports a query's end, under an event type registered with Qt on first use
 * and shared by sender and receiver through Type().
 */
#include "platform/uls/UlsQueryDoneEvent.h"

#include <utility>

UlsQueryDoneEvent::UlsQueryDoneEvent(UlsHandle handle, std::uint32_t query, UlsQueryEnd end,
                                     int delivered, std::string problem)
    : QEvent(Type()),
      m_handle(handle),
      m_query(query),
      m_end(end),
      m_delivered(delivered),
      m_problem(std::move(problem)) {}

QEvent::Type UlsQueryDoneEvent::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
