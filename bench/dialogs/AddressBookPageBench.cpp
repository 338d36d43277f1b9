// The Personal Address Book page on large books: the time from DoModal of the main sheet to the
// page's list first painted (on a book whose list order is kept, as it is after its first
// showing; and on one whose list order must be made again, as after another program rewrote it
// or the locale changed), one keystroke in the find box until the event loop has repainted what
// it changed, and the peak memory of a process that opened only that one book (each book size
// runs in a process of its own). Beside them, what they are measured against: bare SQLite, a
// QCollator sort and a QListView, until painted.
#include "dialogs/CMainPropertySheet.h"
#include "events/CControlEvents.h"
#include "store/AddressList.h"
#include "store/CAddresses.h"
#include "support/BenchArguments.h"
#include "support/OrderTakingList.h"
#include "support/TempDir.h"
#include "ui/CPropertySheet.h"

#include <QApplication>
#include <QCollator>
#include <QListView>
#include <QStringListModel>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class AnsweringHost final : public CControlEvents {
  public:
    bool VerifyAddress(const std::string&, const std::string&) override { return true; }
    void CallUser(const std::string&, const std::string&, const std::string&, const std::string&,
                  const std::string&, bool, bool, bool, bool, std::int16_t) override {}
};

// A book of `count` entries named "Person <n>" / "person <n>" in scattered order, written in one
// statement so that making it takes no longer than reading it.
class Book {
  public:
    explicit Book(int count) : m_cwd(m_folder.Path()) {
        {
            CAddresses create("");
            if (!create.OpenOrCreate()) throw std::runtime_error("cannot create address.mdb");
        }
        sqlite3* db = nullptr;
        sqlite3_open("address.mdb", &db);
        const std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count) +
            ") INSERT INTO Table1 (ID, Name, Address, \"Connect Type\") SELECT i, "
            "CASE WHEN i % 3 THEN 'Person ' ELSE 'person ' END || ((i * 7919) % 1000003), "
            "'555' || i, 'Modem' FROM n";
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        // Into the book itself, so its size is that of the rows and not of a log.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error("cannot fill address.mdb");
        std::error_code error;
        m_tableBytes = std::filesystem::file_size("address.mdb", error);
        m_store = std::make_unique<CAddresses>("");
        if (!m_store->OpenOrCreate()) throw std::runtime_error("cannot open address.mdb");
        // Shown once before, so the book keeps its list order.
        testing_support::OrderTakingList first;
        m_store->FillAddressList(first);
    }
    CAddresses& Store() { return *m_store; }
    // The book's size with Table1 alone, before its list order was made.
    std::uintmax_t TableBytes() const { return m_tableBytes; }
    // The list order goes, as when the book is opened in another locale, and is made again at
    // the next showing.
    void ForgetListOrder() {
        sqlite3* db = nullptr;
        sqlite3_open("address.mdb", &db);
        sqlite3_exec(db, "DELETE FROM \"List Order Collation\"", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

  private:
    testing_support::TempDir m_folder;
    testing_support::CurrentDirectory m_cwd;
    std::unique_ptr<CAddresses> m_store;
    std::uintmax_t m_tableBytes = 0;
};

Book& BookOf(int count) {
    static std::map<int, std::unique_ptr<Book>> books;
    auto& book = books[count];
    if (!book) book = std::make_unique<Book>(count);
    return *book;
}

// Runs `action` from inside the sheet's event loop once the page's address list has been
// painted for the first time.
class WhenPainted final : public QObject {
  public:
    explicit WhenPainted(std::function<void(QWidget*)> action) : m_action(std::move(action)) {
        qApp->installEventFilter(this);
    }
    ~WhenPainted() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == "propertySheet") {
            m_sheet = static_cast<QWidget*>(watched);
            m_painted = false;
        }
        if (event->type() == QEvent::Paint && m_sheet != nullptr && !m_painted &&
            watched->parent() != nullptr && watched->parent()->objectName() == "ctl1046") {
            m_painted = true;
            // Queued, so it runs once this paint is done.
            QWidget* sheet = m_sheet;
            QMetaObject::invokeMethod(
                sheet, [this, sheet] { m_action(sheet); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void(QWidget*)> m_action;
    QWidget* m_sheet = nullptr;
    bool m_painted = false;
};

// Runs `action` when `viewport` has painted.
class WhenViewPainted final : public QObject {
  public:
    WhenViewPainted(QWidget* viewport, std::function<void()> action) : m_action(std::move(action)) {
        viewport->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_action) {
            QMetaObject::invokeMethod(
                this, [action = std::move(m_action)] { action(); }, Qt::QueuedConnection);
            m_action = nullptr;
        }
        return false;
    }

  private:
    std::function<void()> m_action;
};

void ReportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Times DoModal until the list is first painted, `before` run ahead of each showing.
void ShowPage(benchmark::State& state, const std::function<void(Book&)>& before) {
    AnsweringHost host;
    Book& book = BookOf(static_cast<int>(state.range(0)));
    CMainPropertySheet sheet(&host, &book.Store());
    Clock::time_point start;
    double shown = 0;
    WhenPainted close([&](QWidget*) {
        shown = std::chrono::duration<double>(Clock::now() - start).count();
        sheet.PressButton(ui::PSBTN_OK);
    });
    for (auto _ : state) {
        before(book);
        start = Clock::now();
        sheet.DoModal();
        state.SetIterationTime(shown);
    }
    ReportPeakMemory(state);
    // What the book takes on disk, its list order included.
    std::error_code error;
    const auto size = std::filesystem::file_size("address.mdb", error);
    state.counters["book_MB"] = error ? 0.0 : static_cast<double>(size) / (1024.0 * 1024.0);
    state.counters["table1_MB"] = static_cast<double>(book.TableBytes()) / (1024.0 * 1024.0);
}

void BM_ShowPageWithFullList(benchmark::State& state) {
    ShowPage(state, [](Book&) {});
}

void BM_ShowPageListOrderMadeAgain(benchmark::State& state) {
    ShowPage(state, [](Book& book) { book.ForgetListOrder(); });
}

// The anchor: the same names and IDs read by bare SQLite, sorted by QCollator's keys (ties in
// ID order), shown in a plain QListView until it has painted.
void BM_AnchorSqliteCollatorListView(benchmark::State& state) {
    BookOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        sqlite3* db = nullptr;
        sqlite3_open_v2("address.mdb", &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID, Name FROM Table1 ORDER BY ID", -1, &rows, nullptr);
        QStringList names;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            names.push_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)),
                                  sqlite3_column_bytes(rows, 1)));
        }
        sqlite3_finalize(rows);
        sqlite3_close(db);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QCollatorSortKey, int>> keys;
        keys.reserve(static_cast<std::size_t>(names.size()));
        for (int i = 0; i < names.size(); ++i) keys.emplace_back(collator.sortKey(names[i]), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        QStringList sorted;
        sorted.reserve(names.size());
        for (const auto& key : keys) sorted.push_back(names[key.second]);
        QStringListModel model(sorted);
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        double shown = 0;
        WhenViewPainted painted(view.viewport(), [&] {
            shown = std::chrono::duration<double>(Clock::now() - start).count();
        });
        view.show();
        while (shown == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        state.SetIterationTime(shown);
    }
    ReportPeakMemory(state);
}

// One keystroke in the find box, timed with the repaint it causes or up to it (the key handled,
// the selection and the summary changed, the repaint still to come).
void FindKeystroke(benchmark::State& state, bool withRepaint) {
    AnsweringHost host;
    Book& book = BookOf(static_cast<int>(state.range(0)));
    CMainPropertySheet sheet(&host, &book.Store());
    WhenPainted type([&](QWidget*) {
        auto* find = sheet.GetPage(0)->GetDlgItem(1024);
        find->setFocus();
        QTest::keyClicks(find, "person ");
        QCoreApplication::processEvents();
        // Each keystroke moves the selection: a digit to the first "person <digit>...", the
        // backspace back to the first "person ...".
        int digit = 0;
        bool typed = false;
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            if (typed)
                QTest::keyClick(find, Qt::Key_Backspace);
            else
                QTest::keyClick(find, static_cast<char>('1' + digit++ % 9));
            typed = !typed;
            const Clock::time_point handled = Clock::now();
            // The event loop runs, as after a real keystroke: the list, the summary and the
            // picture repaint what changed.
            QCoreApplication::processEvents();
            const Clock::time_point end = withRepaint ? Clock::now() : handled;
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        }
        sheet.PressButton(ui::PSBTN_OK);
    });
    sheet.DoModal();
    ReportPeakMemory(state);
}

void BM_FindKeystroke(benchmark::State& state) { FindKeystroke(state, true); }
void BM_FindKeystrokeBeforeRepaint(benchmark::State& state) { FindKeystroke(state, false); }

// Without --one-book, runs itself once per book size, so that each peak memory figure is that of
// a process that never held another book.
int RunEachBookInAProcessOfItsOwn(int argc, char** argv) {
    for (const char* size : {"10000", "100000", "1000000"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<char*> args(argv, argv + argc);
            std::string one = std::string("--one-book=") + size;
            args.push_back(one.data());
            args.push_back(nullptr);
            ::execv("/proc/self/exe", args.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Google Benchmark answers --help; asked before a process per book is started.
    if (bench_support::AsksForHelp(argc, argv)) {
        char* help[] = {argv[0], const_cast<char*>("--help"), nullptr};
        int count = 2;
        benchmark::Initialize(&count, help);
    }
    int book = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--one-book=", 11) == 0) {
            book = std::atoi(argv[i] + 11);
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    if (book == 0) return RunEachBookInAProcessOfItsOwn(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sheet saves its place; keep that out of the user's settings.
    testing_support::TempDir settings;
    setenv("VELMORA_CONFIG_DIR", settings.Path().c_str(), 1);
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_ShowPageUntilListPainted", BM_ShowPageWithFullList)
        ->Arg(book)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ShowPageListOrderMadeAgain", BM_ShowPageListOrderMadeAgain)
        ->Arg(book)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AnchorSqliteCollatorListView", BM_AnchorSqliteCollatorListView)
        ->Arg(book)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FindKeystrokeUntilRepainted", BM_FindKeystroke)
        ->Arg(book)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_FindKeystrokeBeforeRepaint", BM_FindKeystrokeBeforeRepaint)
        ->Arg(book)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
