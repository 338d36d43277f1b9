// What reaches a dialog object besides commands: timers, posted commands, file drops and
// context menus with pop-up menus; an exception from any of them shows the error box.
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "ui/CDialog.h"
#include "ui/CListBox.h"
#include "ui/Notifications.h"
#include "ui/RequestSequence.h"
#include "ui/UiThread.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::ModalDriver;
using testing_support::RecordingMessageBox;

// Delivers timers, posted commands, tasks from other threads, file drops and a context menu to a
// small dialog and compares what its handlers recorded. EventWindow makes its window inside its
// own host widget, and its overrides fill public members that the tests read. Posted work waits in
// Qt's event queue, so a test runs the event loop before it looks for results, while drops and
// context menu events are sent directly and are finished when the call returns. Closing or
// destroying the dialog with work still queued checks that none of it reaches a handler.
constexpr std::array kControls{
    ui::ControlTemplate{1046, ui::ControlKind::ListBox, "", 6, 6, 150, 90, ui::kSort | ui::kNotify},
    ui::ControlTemplate{1015, ui::ControlKind::PushButton, "&New", 6, 100, 40, 14},
    ui::ControlTemplate{1024, ui::ControlKind::Edit, "", 60, 100, 60, 14, ui::kAutoHScroll},
};
constexpr ui::DialogTemplate kTemplate{960, "Events",        0, 0,        170,
                                       120, "MS Sans Serif", 8, kControls};
// The entry with empty text becomes a separator but still counts as an action, so the menu has
// three. The letters after the ampersands are the keys the context menu test presses: D chooses
// 1017, E chooses 1016.
constexpr ui::MenuItemTemplate kItems[] = {{"&Edit", 1016}, {"", 0}, {"&Delete", 1017}};
constexpr ui::PopupMenuTemplate kPopup{"List", kItems};

class EventWindow : public ui::CDialog {
  public:
    EventWindow() : CDialog(kTemplate) {
        host.resize(400, 300);
        CreateChildWindow(&host);
        host.show();
    }
    // The window has to go here, while host still exists. Members are destroyed after this body,
    // and a QWidget deletes its children, so host would otherwise delete the dialog's window
    // first. After Close() this is a second DestroyWindow call.
    ~EventWindow() override { DestroyWindow(); }
    void Close() { DestroyWindow(); }
    void Reopen() { CreateChildWindow(&host); }

    QWidget host;
    // Makes the command, timer and drop handlers throw; the context menu handler ignores it.
    bool fail = false;
    bool killInHandler = false;
    std::vector<int> timers;
    std::vector<std::pair<int, int>> commands;
    std::vector<std::string> dropped;
    QWidget* menuControl = nullptr;
    // -1 means no menu has been tracked, which keeps that apart from the 0 that a dismissed menu
    // returns.
    int menuChoice = -1;

  protected:
    bool OnCommand(int id, int code) override {
        // Throws before recording, so a failed command leaves no entry in commands.
        if (fail) throw std::runtime_error("command failed");
        commands.emplace_back(id, code);
        return true;
    }
    void OnTimer(int id) override {
        // Recorded before the throw below, so a test can wait for the tick even when the handler
        // fails.
        timers.push_back(id);
        if (killInHandler) KillTimer(id);
        if (fail) throw std::runtime_error("timer failed");
    }
    void OnDropFiles(const std::vector<std::string>& paths) override {
        if (fail) throw std::runtime_error("drop failed");
        dropped = paths;
    }
    void OnContextMenu(QWidget* control, QPoint globalPos) override {
        menuControl = control;
        // Returns once the menu has closed, so menuChoice holds the result as soon as the event
        // that opened the menu has been handled.
        menuChoice = TrackPopupMenu(kPopup, globalPos);
    }
};

// Plays a whole drag on target and tells whether the files were taken. The enter event goes first,
// and a refusal there ends it with false, without a drop event. Both events only point to data,
// which is good enough because sendEvent finishes before data leaves scope.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST(DialogEvents, TimersRepeatUntilKilledAndEndWithTheWindow) {
    EventWindow w;
    ASSERT_TRUE(w.SetTimer(123, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.timers.size() >= 2; }));
    EXPECT_EQ(w.timers.front(), 123);
    EXPECT_TRUE(w.KillTimer(123));
    EXPECT_FALSE(w.KillTimer(123));
    // Counted after the kill, since more than the two awaited ticks may have arrived by then. At 1
    // ms the 20 ms wait leaves time for many more if the timer were still running.
    const std::size_t afterKill = w.timers.size();
    QTest::qWait(20);
    EXPECT_EQ(w.timers.size(), afterKill);

    ASSERT_TRUE(w.SetTimer(7, 1));
    w.Close();
    const std::size_t afterClose = w.timers.size();
    QTest::qWait(20);
    EXPECT_EQ(w.timers.size(), afterClose);
    EXPECT_FALSE(w.SetTimer(8, 1)) << "no window, no timer";

    // A handler that kills its own timer: it fires once, and nothing breaks.
    EventWindow once;
    once.killInHandler = true;
    ASSERT_TRUE(once.SetTimer(5, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !once.timers.empty(); }));
    QTest::qWait(20);
    EXPECT_EQ(once.timers, std::vector<int>{5});
    EXPECT_TRUE(once.SetTimer(5, 1)) << "and it can be set again";
    // killInHandler is still set, so the second timer also stops after one tick and the count
    // rests at 2 instead of running past it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return once.timers.size() == 2; }));
}

TEST(DialogEvents, TimersAreDrivenByTestsWithoutWaiting) {
    EventWindow w;
    // At 25 seconds the timer does not come due by itself during the test, so the recorded ticks
    // are those from FireTimer.
    ASSERT_TRUE(w.SetTimer(123, 25000));
    EXPECT_EQ(w.GetTimerInterval(123), 25000);
    EXPECT_TRUE(w.FireTimer(123));
    EXPECT_TRUE(w.FireTimer(123));
    EXPECT_EQ(w.timers, (std::vector<int>{123, 123}));
    ASSERT_TRUE(w.SetTimer(123, 500)) << "setting again restarts with the new interval";
    EXPECT_EQ(w.GetTimerInterval(123), 500);
    EXPECT_FALSE(w.FireTimer(9)) << "never set";
    EXPECT_EQ(w.GetTimerInterval(9), 0);
    EXPECT_TRUE(w.KillTimer(123));
    EXPECT_FALSE(w.FireTimer(123));
    ASSERT_TRUE(w.SetTimer(4, 25000));
    w.Close();
    EXPECT_FALSE(w.FireTimer(4)) << "timers end with the window";
    EXPECT_EQ(w.timers.size(), 2u);
}

TEST(DialogEvents, TasksFromWorkerThreadsRunOnTheWindowsThreadWhileItExists) {
    EventWindow w;
    const ui::TaskTarget target = w.GetTaskTarget();
    ASSERT_TRUE(target.IsAlive());
    ui::RequestSequence requests;
    const std::uint64_t stale = requests.Begin();
    // A second Begin makes the first number stale: both tasks will run, but just the second finds
    // its number current.
    const std::uint64_t current = requests.Begin();
    std::vector<std::uint64_t> used;
    std::vector<bool> onUiThread;
    // Starts as true so that the false expected later must have been written by the worker.
    bool workerCountsAsUiThread = true;
    std::thread worker([&] {
        workerCountsAsUiThread = ui::IsUserInterfaceThread();
        for (const std::uint64_t id : {stale, current}) {
            // id is captured by value because the loop variable is gone when the task runs. The
            // other captures are locals of the test, which outlive the processEvents call below.
            EXPECT_TRUE(target.Post([&, id] {
                onUiThread.push_back(QThread::currentThread() == qApp->thread());
                if (requests.IsCurrent(id)) used.push_back(id);
            }));
        }
    });
    // After the join both tasks are queued and the worker's write to workerCountsAsUiThread can be
    // read without a lock. The two vectors are touched on the window's thread alone.
    worker.join();
    EXPECT_FALSE(workerCountsAsUiThread) << "what the toolkit's debug checks tell apart";
    EXPECT_TRUE(ui::IsUserInterfaceThread());
    EXPECT_TRUE(onUiThread.empty()) << "nothing runs before the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(onUiThread, (std::vector<bool>{true, true}));
    EXPECT_EQ(used, (std::vector<std::uint64_t>{current})) << "the stale result is told apart";
    requests.Cancel();
    EXPECT_FALSE(requests.IsCurrent(current));
}

TEST(DialogEvents, TasksPostedToAClosedWindowNeverRun) {
    EventWindow w;
    int ran = 0;
    const ui::TaskTarget firstShowing = w.GetTaskTarget();
    ASSERT_TRUE(firstShowing.Post([&] { ++ran; }));
    w.PostCommand(3001);
    w.Close();  // both still queued
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(w.commands.empty());
    EXPECT_FALSE(firstShowing.IsAlive());
    EXPECT_FALSE(firstShowing.Post([&] { ++ran; })) << "refused once the window is gone";
    w.PostCommand(3002);  // no window: dropped

    // The page is shown again: the old showing's handle still reaches nothing.
    w.Reopen();
    std::thread late([&] { EXPECT_FALSE(firstShowing.Post([&] { ++ran; })); });
    late.join();
    // Adds 10 where the older tasks add 1, so the total shows which ran: 10 is this task alone, 11
    // would mean an old one got through.
    ASSERT_TRUE(w.GetTaskTarget().Post([&] { ran += 10; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 10);
    EXPECT_TRUE(w.commands.empty());
    EXPECT_FALSE(ui::TaskTarget().Post([&] { ++ran; }));
}

TEST(DialogEvents, PostedCommandsRunLaterAndDieWithTheObject) {
    auto w = std::make_unique<EventWindow>();
    w->PostCommand(2001, 5);
    EXPECT_TRUE(w->commands.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->commands, (std::vector<std::pair<int, int>>{{2001, 5}}));

    w->PostCommand(2002);
    // Destroys the dialog while command 2002 is still queued.
    w.reset();
    QCoreApplication::processEvents();  // nothing left to run it on, and nothing crashes
}

TEST(DialogEvents, FilesDroppedOnTheWindowReachTheDialogWhenItAcceptsThem) {
    EventWindow w;
    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/anna.vcf"),
                            QUrl::fromLocalFile("/tmp/j\u00f6rg.vcf"),
                            QUrl("https://example.org/not-a-file.vcf")};
    EXPECT_FALSE(Drop(w.GetWindow(), files)) << "not registered as a drop target yet";
    w.DragAcceptFiles();
    EXPECT_TRUE(Drop(w.GetWindow(), files));
    // The web address is left out, yet the drop as a whole is accepted; below, a drop with no
    // local file at all is refused. The name arrives as UTF-8, with the o-umlaut as the bytes C3
    // B6.
    EXPECT_EQ(w.dropped, (std::vector<std::string>{"/tmp/anna.vcf", "/tmp/j\xC3\xB6rg.vcf"}));
    EXPECT_FALSE(Drop(w.GetWindow(), {QUrl("https://example.org/x")}));
    // The edit box leaves dropped files to the window instead of typing their names.
    EXPECT_FALSE(w.GetDlgItem(1024)->acceptDrops());
}

TEST(DialogEvents, ContextMenuOnTheListShowsThePopupAndSendsTheChosenCommand) {
    struct Case {
        Qt::Key key;
        int command;
    };
    for (const Case& c : {Case{Qt::Key_D, 1017}, Case{Qt::Key_E, 1016}, Case{Qt::Key_Escape, 0}}) {
        SCOPED_TRACE(c.command);
        EventWindow w;
        ui::CListBox list;
        list.Attach(w.GetDlgItem(1046));
        list.AddString("Anna");
        QListView* view = list.GetListView();
        const QPoint at(10, 5);
        ModalDriver driver;
        // Queued before the event is sent, because the menu holds up sendEvent until this step
        // presses a key.
        driver.Then([&](QWidget* window) {
            auto* menu = qobject_cast<QMenu*>(window);
            ASSERT_NE(menu, nullptr);
            ASSERT_EQ(menu->actions().size(), 3);
            EXPECT_EQ(menu->actions()[0]->text(), "&Edit");
            EXPECT_TRUE(menu->actions()[1]->isSeparator());
            QTest::keyClick(menu, c.key);
        });
        // Takes the same point twice, in the viewport's coordinates and in the screen's, which is
        // where the menu opens.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
        // The event went to the viewport inside the list, but the handler is given the list view
        // itself.
        EXPECT_EQ(w.menuControl, view);
        EXPECT_EQ(w.menuChoice, c.command);
        if (c.command != 0) {
            EXPECT_EQ(w.commands, (std::vector<std::pair<int, int>>{{c.command, 0}}));
        } else {
            EXPECT_TRUE(w.commands.empty());
        }
    }
}

TEST(DialogEvents, AnExceptionFromAnyHandlerShowsTheErrorBox) {
    // Declared before the window so that it is destroyed after it.
    RecordingMessageBox boxes;
    EventWindow w;
    w.fail = true;
    w.DragAcceptFiles();

    // The order of the triggers fixes the order of the texts compared at the end: click, posted
    // command, drop, timer.
    testing_support::Click(w.GetWindow(), "ctl1015");
    w.PostCommand(77);
    QCoreApplication::processEvents();
    // The drop still counts as accepted although its handler throws.
    EXPECT_TRUE(Drop(w.GetWindow(), {QUrl::fromLocalFile("/tmp/a.vcf")}));
    ASSERT_TRUE(w.SetTimer(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.timers.empty(); }));
    // The timer repeats every millisecond, and each further tick would add another "timer failed"
    // to the list.
    w.KillTimer(1);

    std::vector<std::string> texts;
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        EXPECT_EQ(box.owner, w.GetWindow());
        texts.push_back(box.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"command failed", "command failed", "drop failed",
                                               "timer failed"}));
}

}  // namespace
