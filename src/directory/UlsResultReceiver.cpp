#include "directory/UlsResultReceiver.h"

#include "platform/uls/UlsResultEvent.h"
#include "ui/ApplicationServices.h"

#include <QWidget>

#include <utility>

UlsResultReceiver::UlsResultReceiver(QWidget* window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler)) {}

bool UlsResultReceiver::event(QEvent* event) {
    if (event->type() != UlsResultEvent::Type()) return QObject::event(event);
    const UlsResult& result = static_cast<const UlsResultEvent*>(event)->Result();
    bool handled = false;
    ui::RunCommandSafely(m_window, [&] { handled = m_handler(result); });
    return handled;
}
