/*
 * Keeps one repeating QTimer per id, made when the id is first set and restarted after that. A
 * timeout and a call of Fire both end in the same callback with the id. The map holds guarded
 * pointers, so a timer deleted along with its owner reads as not set.
 */
#include "ui/WindowTimers.h"

#include "ui/UiThread.h"

#include <utility>

namespace ui {

WindowTimers::WindowTimers(QObject* owner, std::function<void(int id)> elapsed)
    : m_owner(owner), m_elapsed(std::move(elapsed)) {}

WindowTimers::~WindowTimers() {
    // The timeout handlers capture this object, so the timers must not outlive it. An entry whose
    // timer is already gone is null, and deleting null does nothing.
    for (auto& entry : m_timers) delete entry.second.data();
}

bool WindowTimers::Set(int id, int milliseconds) {
    AssertUserInterfaceThread();
    if (!m_owner || milliseconds < 0) return false;
    QPointer<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_owner);
        timer->setObjectName(QStringLiteral("timer%1").arg(id));
        QObject::connect(timer, &QTimer::timeout, m_owner, [this, id] { m_elapsed(id); });
    }
    timer->start(milliseconds);
    return true;
}

bool WindowTimers::Kill(int id) {
    AssertUserInterfaceThread();
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) return false;
    // A handler may kill the timer that is calling it: the object goes once the call is over.
    if (QTimer* timer = found->second.data()) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.erase(found);
    return true;
}

bool WindowTimers::IsSet(int id) const {
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second;
}

int WindowTimers::Interval(int id) const {
    return IsSet(id) ? m_timers.find(id)->second->interval() : 0;
}

bool WindowTimers::Fire(int id) {
    AssertUserInterfaceThread();
    if (!IsSet(id)) return false;
    m_elapsed(id);
    return true;
}

}  // namespace ui
