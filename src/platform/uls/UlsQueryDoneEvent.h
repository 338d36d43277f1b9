#pragma once

#include "platform/uls/Uls.h"

#include <QEvent>

#include <cstdint>

// Posted after the last result of a query, like the results: Answered() is true when the
// server answered the whole query (with or without users), false when the connection failed,
// broke or the server did not answer in time.
class UlsQueryDoneEvent : public QEvent {
  public:
    UlsQueryDoneEvent(UlsHandle handle, std::uint32_t query, bool answered, int delivered);

    static QEvent::Type Type();

    UlsHandle Handle() const { return m_handle; }
    std::uint32_t Query() const { return m_query; }
    bool Answered() const { return m_answered; }
    // The number of results posted before this event.
    int Delivered() const { return m_delivered; }

  private:
    UlsHandle m_handle;
    std::uint32_t m_query;
    bool m_answered;
    int m_delivered;
};
