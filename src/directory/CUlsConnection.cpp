/*
 * Keeps one ULS handle open for as long as the object lives.
 */
#include "directory/CUlsConnection.h"

// m_serverName must stay declared before m_handle, whose initialiser reads it.
CUlsConnection::CUlsConnection(const char* name, std::int32_t port)
    : m_serverName(name ? name : ""), m_port(port), m_handle(UlsOpen(m_serverName.c_str(), port)) {}

CUlsConnection::~CUlsConnection() {
    if (m_handle != 0) UlsClose(m_handle);
}
