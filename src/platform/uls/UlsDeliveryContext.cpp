/*
 * Carries a query's results from the worker to a window. Found and Ended only post an event to the
 * context itself, so they return quickly to the worker that calls them; Qt later runs event() in
 * the context's own thread, which reads the handle and query from either event type and passes the
 * event on to the parent. Events of equal priority keep their posting order, so the end follows
 * the results.
 */
#include "platform/uls/UlsDeliveryContext.h"

#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UlsResultEvent.h"
#include "platform/uls/UlsWorker.h"

#include <QCoreApplication>

#include <utility>

namespace platform::uls {

UlsDeliveryContext::UlsDeliveryContext(QObject* window) : QObject(window) {}

// Runs before the QObject base is torn down, so the worker hears of the end while the context can
// still be posted to.
UlsDeliveryContext::~UlsDeliveryContext() { UlsWorker::Instance().ContextGone(this); }

UlsDeliveryContext* UlsDeliveryContext::For(QObject* window) {
    // Direct children only: a nested child may have a context of its own, whose parent is not this
    // window.
    if (auto* context =
            window->findChild<UlsDeliveryContext*>(QString(), Qt::FindDirectChildrenOnly)) {
        return context;
    }
    return new UlsDeliveryContext(window);
}

void UlsDeliveryContext::Found(UlsHandle handle, std::uint32_t query,
                               std::array<std::string, 8> fields) {
    QCoreApplication::postEvent(this, new UlsResultEvent(handle, query, std::move(fields)));
}

void UlsDeliveryContext::Ended(UlsHandle handle, std::uint32_t query, UlsQueryEnd end,
                               int delivered, std::string problem) {
    QCoreApplication::postEvent(
        this, new UlsQueryDoneEvent(handle, query, end, delivered, std::move(problem)));
}

bool UlsDeliveryContext::event(QEvent* event) {
    UlsHandle handle = 0;
    std::uint32_t query = 0;
    if (event->type() == UlsResultEvent::Type()) {
        const auto* result = static_cast<UlsResultEvent*>(event);
        handle = result->Handle();
        query = result->Query();
    } else if (event->type() == UlsQueryDoneEvent::Type()) {
        const auto* done = static_cast<UlsQueryDoneEvent*>(event);
        handle = done->Handle();
        query = done->Query();
    } else {
        return QObject::event(event);
    }
    // Checked at delivery, not at posting, since a newer query may have started while the event
    // was queued.
    if (UlsWorker::Instance().IsCurrent(handle, query, this) && parent()) {
        QCoreApplication::sendEvent(parent(), event);
    }
    // A stale event counts as handled and is dropped.
    return true;
}

}  // namespace platform::uls

// The window's half of the client's calls: the rest needs no Qt.
void UlsSetNameQueryCallBackWindow(UlsHandle handle, QObject* window) {
    using platform::uls::UlsDeliveryContext;
    if (handle == 0) return;
    platform::uls::UlsWorker::Instance().SetWindow(
        handle, window ? UlsDeliveryContext::For(window) : nullptr);
}
