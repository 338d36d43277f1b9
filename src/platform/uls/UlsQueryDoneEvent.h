#pragma once

#include "platform/uls/Uls.h"
#include "platform/uls/UlsQueryEnd.h"

#include <QEvent>

#include <cstdint>
#include <string>

// Posted after the last result of a query, like the results.
class UlsQueryDoneEvent : public QEvent {
  public:
    UlsQueryDoneEvent(UlsHandle handle, std::uint32_t query, UlsQueryEnd end, int delivered,
                      std::string problem = {});

    static QEvent::Type Type();

    UlsHandle Handle() const { return m_handle; }
    std::uint32_t Query() const { return m_query; }
    UlsQueryEnd End() const { return m_end; }
    // True when the results that arrived are the server's answer, whole or in part.
    bool Answered() const { return IsAnswered(m_end); }
    bool Unreachable() const { return m_end == UlsQueryEnd::Unreachable; }
    // The number of results posted before this event.
    int Delivered() const { return m_delivered; }
    // Why the query failed (the server could not be reached, refused its certificate, the
    // bind...), for the message that names the servers that failed; empty when it answered.
    const std::string& Problem() const { return m_problem; }

  private:
    UlsHandle m_handle;
    std::uint32_t m_query;
    UlsQueryEnd m_end;
    int m_delivered;
    std::string m_problem;
};
