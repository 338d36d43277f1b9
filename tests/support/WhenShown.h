#pragma once

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

namespace testing_support {

// Runs `action` from inside a property sheet's event loop once the sheet's window is shown, for
// benchmarks that time a modal sheet.
class WhenShown final : public QObject {
  public:
    explicit WhenShown(std::function<void(QWidget*)> action) : m_action(std::move(action)) {
        qApp->installEventFilter(this);
    }
    ~WhenShown() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == "propertySheet") {
            auto* window = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                window, [this, window] { m_action(window); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void(QWidget*)> m_action;
};

}  // namespace testing_support
