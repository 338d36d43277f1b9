#pragma once

#include "platform/uls/UlsReceiver.h"

#include <QObject>

namespace platform::uls {

// A child of a window that receives ULS results: the worker's receiver, which posts what it
// is given to itself as events, never to the window, and hands each event to the window while
// the query is still the handle's current one. Being the window's child, it goes with the window,
// and Qt drops what is still pending for it.
class UlsDeliveryContext : public QObject, public UlsReceiver {
    Q_OBJECT
  public:
    // The window's context, created on first use.
    static UlsDeliveryContext* For(QObject* window);
    ~UlsDeliveryContext() override;

    void Found(UlsHandle handle, std::uint32_t query, std::array<std::string, 8> fields) override;
    void Ended(UlsHandle handle, std::uint32_t query, UlsQueryEnd end, int delivered,
               std::string problem) override;

  protected:
    bool event(QEvent* event) override;

  private:
    explicit UlsDeliveryContext(QObject* window);
};

}  // namespace platform::uls
