#pragma once

#include "platform/uls/Uls.h"

#include <QEvent>

#include <cstdint>
#include <string>

// How a query ended.
enum class UlsQueryEnd {
    Complete,     // the server answered the whole query (with or without users)
    SizeLimit,    // the server's size limit cut the answer
    Referral,     // the server sent the rest elsewhere
    Broken,       // the connection broke, or the server stopped answering, after some users
    Failed,       // nothing usable: the server refused, broke or did not answer in time
    Unreachable,  // no connection could be made (or the server is in its back-off)
};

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
    bool Answered() const { return m_end != UlsQueryEnd::Failed && !Unreachable(); }
    bool Incomplete() const { return Answered() && m_end != UlsQueryEnd::Complete; }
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

// Why an answer is incomplete, in a few words ("the server's size limit was reached"); empty
// for a complete one.
const char* IncompleteReason(UlsQueryEnd end);
