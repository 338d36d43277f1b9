// The Personal Address Book page on large books: the time from DoModal of the main sheet to the
// page shown with its whole list, one keystroke in the find box (the text change to the new
// selection and its summary shown), and the process's peak memory.
#include "dialogs/CMainPropertySheet.h"
#include "events/CControlEvents.h"
#include "store/CAddresses.h"
#include "support/TempDir.h"
#include "support/WhenShown.h"
#include "ui/CPropertySheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::WhenShown;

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
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error("cannot fill address.mdb");
        m_store = std::make_unique<CAddresses>("");
        if (!m_store->OpenOrCreate()) throw std::runtime_error("cannot open address.mdb");
    }
    CAddresses& Store() { return *m_store; }

  private:
    testing_support::TempDir m_folder;
    testing_support::CurrentDirectory m_cwd;
    std::unique_ptr<CAddresses> m_store;
};

Book& BookOf(int count) {
    static std::map<int, std::unique_ptr<Book>> books;
    auto& book = books[count];
    if (!book) book = std::make_unique<Book>(count);
    return *book;
}

void ReportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ShowPageWithFullList(benchmark::State& state) {
    AnsweringHost host;
    Book& book = BookOf(static_cast<int>(state.range(0)));
    CMainPropertySheet sheet(&host, &book.Store());
    Clock::time_point start;
    double shown = 0;
    WhenShown close([&](QWidget*) {
        shown = std::chrono::duration<double>(Clock::now() - start).count();
        sheet.PressButton(ui::PSBTN_OK);
    });
    for (auto _ : state) {
        start = Clock::now();
        sheet.DoModal();
        state.SetIterationTime(shown);
    }
    ReportPeakMemory(state);
}
BENCHMARK(BM_ShowPageWithFullList)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FindKeystroke(benchmark::State& state) {
    AnsweringHost host;
    Book& book = BookOf(static_cast<int>(state.range(0)));
    CMainPropertySheet sheet(&host, &book.Store());
    WhenShown type([&](QWidget*) {
        auto* find = sheet.GetPage(0)->GetDlgItem(1024);
        find->setFocus();
        QTest::keyClicks(find, "person ");
        // Each keystroke moves the selection: a digit to the first "person <digit>...", the
        // backspace back to the first "person ...".
        int digit = 0;
        bool typed = false;
        for (auto _ : state) {
            if (typed)
                QTest::keyClick(find, Qt::Key_Backspace);
            else
                QTest::keyClick(find, static_cast<char>('1' + digit++ % 9));
            typed = !typed;
        }
        sheet.PressButton(ui::PSBTN_OK);
    });
    sheet.DoModal();
    ReportPeakMemory(state);
}
BENCHMARK(BM_FindKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sheet saves its place; keep that out of the user's settings.
    testing_support::TempDir settings;
    setenv("VELMORA_CONFIG_DIR", settings.Path().c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
