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

const char* IncompleteReason(UlsQueryEnd end) {
    switch (end) {
        case UlsQueryEnd::SizeLimit:
            return "the server's size limit was reached";
        case UlsQueryEnd::Referral:
            return "the server referred the rest to another server";
        case UlsQueryEnd::Broken:
            return "the connection broke off";
        case UlsQueryEnd::Complete:
        case UlsQueryEnd::Failed:
        case UlsQueryEnd::Unreachable:
            break;
    }
    return "";
}
