/*
 * Runs a test's queued steps inside the modal windows it opens. An application-wide event filter
 * sees a dialog or menu being shown, takes the next step from the queue and posts Run to the
 * window's event loop. The step is taken at the moment of showing, so Then must be called before
 * the window opens. The constructor also swaps in a Qt message handler, which the destructor takes
 * out again.
 */
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QShowEvent>
#include <QTest>

namespace testing_support {
namespace {

bool IsDriven(QWidget* widget) {
    // A dialog embedded in another widget is no window of its own and uses up no step.
    return widget->isWindow() &&
           (qobject_cast<QDialog*>(widget) != nullptr || qobject_cast<QMenu*>(widget) != nullptr);
}

QtMessageHandler g_forward = nullptr;

void SkipPlatformNotices(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (g_forward != nullptr) g_forward(type, context, message);
}

void CloseWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->done(QDialog::Rejected);
    else
        window->close();
}

}  // namespace

ModalDriver::ModalDriver() : m_previousHandler(qInstallMessageHandler(SkipPlatformNotices)) {
    // A driver made while another lives finds this same handler installed; storing it as g_forward
    // would make the handler call itself without end.
    if (m_previousHandler != SkipPlatformNotices) g_forward = m_previousHandler;
    qApp->installEventFilter(this);
}

ModalDriver::~ModalDriver() {
    qApp->removeEventFilter(this);
    qInstallMessageHandler(m_previousHandler);
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " modal step(s) never ran";
}

ModalDriver& ModalDriver::Then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!IsDriven(window)) return false;
    // Stays empty when the queue is used up, which Run takes as an unexpected window.
    Step step;
    if (!m_steps.empty()) {
        step = std::move(m_steps.front());
        m_steps.pop_front();
    }
    // Queued, because at the show event the window's own loop is not running yet. With the window
    // as context, the call is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        window, [this, window, step] { Run(window, step); }, Qt::QueuedConnection);
    return false;
}

void ModalDriver::Run(QWidget* window, Step step) {
    // The step may close and delete the window, so it is touched afterwards only through this
    // guard.
    QPointer<QWidget> guard(window);
    if (!step) {
        ADD_FAILURE() << "a window opened that the test did not expect: "
                      << window->windowTitle().toStdString();
        CloseWindow(window);
        return;
    }
    step(window);
    // HasFailure covers the whole test so far, so an earlier failure also closes a window left
    // open here. Without one the window stays open.
    if (guard && guard->isVisible() && ::testing::Test::HasFailure()) CloseWindow(guard);
}

void Click(const QWidget* root, const QString& name) {
    if (auto* button = Child<QAbstractButton>(root, name)) {
        ASSERT_TRUE(button->isEnabled()) << name.toStdString() << " is disabled";
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

void TypeText(const QWidget* root, const QString& name, const QString& text) {
    if (QWidget* target = Child(root, name)) {
        target->setFocus(Qt::MouseFocusReason);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(target, c.toLatin1());
                continue;
            }
            // QTest knows ASCII keys only; other characters arrive as the text of a key.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
}

void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(target, key, modifiers);
}

}  // namespace testing_support
