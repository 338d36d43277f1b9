#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>

namespace ui {

// The numbered timers of one window: one QTimer per id, owned by a context object that is a
// child of the window, so they all end with it. `elapsed` receives the id each time one
// fires. A test drives a timer with Fire instead of waiting for it. User-interface thread.
class WindowTimers {
  public:
    WindowTimers(QObject* owner, std::function<void(int id)> elapsed);
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    // Starts (or restarts, with the new interval) the repeating timer with the id.
    bool Set(int id, int milliseconds);
    // Stops it; false when it was not set.
    bool Kill(int id);
    bool IsSet(int id) const;
    // The interval in milliseconds, 0 when the timer is not set.
    int Interval(int id) const;
    // Calls `elapsed` for the timer now, as if it had fired; false when it is not set.
    bool Fire(int id);

  private:
    QPointer<QObject> m_owner;
    std::function<void(int)> m_elapsed;
    std::map<int, QPointer<QTimer>> m_timers;
};

}  // namespace ui
