#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// Drives the modal windows a test opens: each time a dialog, message box or pop-up menu is
// shown while the driver lives, the next step runs with that window, from inside the window's
// own event loop. A window that opens with no step left, or that a failed step leaves open, is
// closed and the test fails, so no test waits for a person. While it lives, the offscreen
// platform's notices about what it cannot do (raise, grab the keyboard, size hints), which
// real message boxes and menus cause, are not taken for warnings.
class ModalDriver final : public QObject {
  public:
    using Step = std::function<void(QWidget* window)>;

    ModalDriver();
    ~ModalDriver() override;

    ModalDriver& Then(Step step);
    std::size_t PendingSteps() const { return m_steps.size(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Run(QWidget* window, Step step);

    std::deque<Step> m_steps;
    QtMessageHandler m_previousHandler;
};

// The child of `root` with the object name; fails the test when there is none.
template <typename T = QWidget>
T* Child(const QWidget* root, const QString& name) {
    T* child = root != nullptr ? root->findChild<T*>(name) : nullptr;
    if (child == nullptr) ADD_FAILURE() << "no child named " << name.toStdString();
    return child;
}

// User actions on the child with the object name. TypeText types any characters, one key each.
void Click(const QWidget* root, const QString& name);
void TypeText(const QWidget* root, const QString& name, const QString& text);
void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace testing_support
