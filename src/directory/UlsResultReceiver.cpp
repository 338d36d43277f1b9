/*
 * Passes the ULS events sent to a window's receiver on to two callbacks, one for each result and
 * one for a query's end.
 */
#include "directory/UlsResultReceiver.h"

#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UlsResultEvent.h"
#include "ui/ApplicationServices.h"

#include <QWidget>

#include <utility>

UlsResultReceiver::UlsResultReceiver(QWidget* window, Handler handler, DoneHandler done)
    : QObject(window), m_window(window), m_handler(std::move(handler)), m_done(std::move(done)) {}

bool UlsResultReceiver::event(QEvent* event) {
    // Without a done handler the event falls through to QObject::event.
    if (event->type() == UlsQueryDoneEvent::Type() && m_done) {
        const auto& done = *static_cast<const UlsQueryDoneEvent*>(event);
        ui::RunCommandSafely(m_window, [&] { m_done(done); });
        return true;
    }
    if (event->type() != UlsResultEvent::Type()) return QObject::event(event);
    const UlsResult& result = static_cast<const UlsResultEvent*>(event)->Result();
    // Stays false when the handler throws before it answers, so the result counts as not taken.
    bool handled = false;
    ui::RunCommandSafely(m_window, [&] { handled = m_handler(result); });
    return handled;
}
