#pragma once

#include "platform/uls/Uls.h"

#include <QEvent>

#include <array>
#include <cstdint>
#include <string>

// One user found by a query, posted to the window named for the handle. The event owns the
// eight texts that Result() points into.
class UlsResultEvent : public QEvent {
  public:
    UlsResultEvent(UlsHandle handle, std::uint32_t query, std::array<std::string, 8> fields);
    UlsResultEvent(const UlsResultEvent&) = delete;
    UlsResultEvent& operator=(const UlsResultEvent&) = delete;

    static QEvent::Type Type();

    const UlsResult& Result() const { return m_result; }
    UlsHandle Handle() const { return m_handle; }
    // The number of the handle's query that found the user; a later query replaces it.
    std::uint32_t Query() const { return m_query; }

  private:
    UlsHandle m_handle;
    std::uint32_t m_query;
    std::array<std::string, 8> m_fields;
    UlsResult m_result;
};
