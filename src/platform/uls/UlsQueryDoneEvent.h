#pragma once

#include "platform/uls/Uls.h"

#include <QEvent>

#include <cstdint>
#include <string>

// Posted after the last result of a query, like the results: Answered() is true when the
// server answered the whole query (with or without users), false when the connection failed,
// broke or the server did not answer in time; Problem() then says why in words.
class UlsQueryDoneEvent : public QEvent {
  public:
    UlsQueryDoneEvent(UlsHandle handle, std::uint32_t query, bool answered, int delivered,
                      std::string problem = {});

    static QEvent::Type Type();

    UlsHandle Handle() const { return m_handle; }
    std::uint32_t Query() const { return m_query; }
    bool Answered() const { return m_answered; }
    // The number of results posted before this event.
    int Delivered() const { return m_delivered; }
    // Why the query failed (the server could not be reached, refused its certificate, the
    // bind...), for the message that names the servers that failed; empty when it answered.
    const std::string& Problem() const { return m_problem; }

  private:
    UlsHandle m_handle;
    std::uint32_t m_query;
    bool m_answered;
    int m_delivered;
    std::string m_problem;
};
