#pragma once

#include "platform/uls/Uls.h"

#include <cstdint>
#include <string>

// One open ULS connection: constructing it opens the connection (at once, in the background),
// destroying it closes the connection. A failed open leaves the handle 0.
class CUlsConnection {
  public:
    CUlsConnection(const char* name, std::int32_t port);
    ~CUlsConnection();
    CUlsConnection(const CUlsConnection&) = delete;
    CUlsConnection& operator=(const CUlsConnection&) = delete;

    UlsHandle GetHandle() const { return m_handle; }
    const std::string& GetServerName() const { return m_serverName; }
    std::int32_t GetPort() const { return m_port; }

  private:
    std::string m_serverName;
    std::int32_t m_port;
    UlsHandle m_handle;
};
