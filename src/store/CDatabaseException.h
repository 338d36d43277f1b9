#pragma once

#include <stdexcept>
#include <string>

// A failure of the database engine, carrying the engine's description of the error. The store
// raises it from every row operation; the command dispatch of the dialog layer reports it.
class CDatabaseException : public std::runtime_error {
  public:
    explicit CDatabaseException(const std::string& message) : std::runtime_error(message) {}
};
