#pragma once

#include <QObject>

namespace platform::uls {

// A child of a window that receives ULS results: the worker posts to it, never to the window
// itself, and it hands each event to the window while the query is still the handle's
// current one. Being the window's child, it goes with the window, and Qt drops what is still
// pending for it.
class UlsDeliveryContext : public QObject {
    Q_OBJECT
  public:
    // The window's context, created on first use.
    static UlsDeliveryContext* For(QObject* window);
    ~UlsDeliveryContext() override;

  protected:
    bool event(QEvent* event) override;

  private:
    explicit UlsDeliveryContext(QObject* window);
};

}  // namespace platform::uls
