#pragma once

#include "platform/uls/Uls.h"

#include <QObject>

#include <functional>

class QWidget;
class UlsQueryDoneEvent;

// Where a page's ULS results arrive: a child object of the page's window, named to the client
// as the window that receives them. Results still queued when the window goes are dropped with
// it. Each result is handed to the handler on the user-interface thread; an exception that
// escapes the handler is shown in the standard error box, as for any command.
class UlsResultReceiver final : public QObject {
  public:
    // The handler answers whether it took the result.
    using Handler = std::function<bool(const UlsResult&)>;

    // Told how each query ended, after its last result.
    using DoneHandler = std::function<void(const UlsQueryDoneEvent&)>;

    UlsResultReceiver(QWidget* window, Handler handler, DoneHandler done = {});

  protected:
    bool event(QEvent* event) override;

  private:
    QWidget* m_window;
    Handler m_handler;
    DoneHandler m_done;
};
