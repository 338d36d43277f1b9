#pragma once

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace ui {

// Where work done on another thread hands its result back: a handle to one window. A task
// posted through it runs later on the user-interface thread while that window exists; once the
// window is destroyed, tasks still queued are dropped and later posts are refused. A handle
// names one showing of a window: a page shown again has a new window and a new handle, so a
// result meant for the old showing never reaches the new one.
//
// Handles are cheap to copy and safe to use from any thread. A worker keeps a copy (from
// CDialog::GetTaskTarget) instead of a pointer to the dialog, and posts its result with it.
class TaskTarget {
  public:
    // A handle to no window: every post is refused.
    TaskTarget() = default;

    // Queues the task for the window; answers false (and drops the task) when the window is
    // gone. Any thread.
    bool Post(std::function<void()> task) const;
    // Whether the window still exists. Any thread; the answer may be stale at once.
    bool IsAlive() const;

    // The handle of a new context object owned by `window` (a child QObject): the tasks run
    // through `run` (which reports errors) while the context exists. User-interface thread.
    static TaskTarget CreateFor(QWidget* window,
                                std::function<void(const std::function<void()>&)> run);

    struct Shared;

  private:
    explicit TaskTarget(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    std::shared_ptr<Shared> m_shared;
};

}  // namespace ui
