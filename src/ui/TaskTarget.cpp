#include "ui/TaskTarget.h"

#include "ui/UiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <mutex>
#include <utility>

namespace ui {
namespace {

const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TaskEvent final : public QEvent {
  public:
    explicit TaskEvent(std::function<void()> task) : QEvent(kTaskEvent), m_task(std::move(task)) {}
    const std::function<void()>& Task() const { return m_task; }

  private:
    std::function<void()> m_task;
};

}  // namespace

// The receiver is set while the window's context object lives; posting and the context's
// destruction take the lock, so no event is queued for a receiver that is going away.
struct TaskTarget::Shared {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

namespace {

// The context object: a child of the window, so it dies with it; Qt drops the events still
// queued for it then.
class TaskContext final : public QObject {
  public:
    TaskContext(QWidget* window, std::shared_ptr<TaskTarget::Shared> shared,
                std::function<void(const std::function<void()>&)> run)
        : QObject(window), m_shared(std::move(shared)), m_run(std::move(run)) {
        setObjectName(QStringLiteral("velmoraTaskContext"));
        const std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = this;
    }
    ~TaskContext() override {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
    }
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;

    bool event(QEvent* event) override {
        if (event->type() != kTaskEvent) return QObject::event(event);
        m_run(static_cast<TaskEvent*>(event)->Task());
        return true;
    }

  private:
    std::shared_ptr<TaskTarget::Shared> m_shared;
    std::function<void(const std::function<void()>&)> m_run;
};

}  // namespace

bool TaskTarget::Post(std::function<void()> task) const {
    if (!m_shared || !task) return false;
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->receiver == nullptr) return false;
    QCoreApplication::postEvent(m_shared->receiver, new TaskEvent(std::move(task)));
    return true;
}

bool TaskTarget::IsAlive() const {
    if (!m_shared) return false;
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->receiver != nullptr;
}

TaskTarget TaskTarget::CreateFor(QWidget* window,
                                 std::function<void(const std::function<void()>&)> run) {
    AssertUserInterfaceThread();
    auto shared = std::make_shared<Shared>();
    new TaskContext(window, shared, std::move(run));
    return TaskTarget(std::move(shared));
}

}  // namespace ui
