// The call log on a log of 100,000 records: the time from DoModal to the Call Logging page shown
// and painted with its whole list, a click on the Name heading until the sorted list is painted,
// and MarkDeleted of the last record (open, mark, close, as the Delete button does).
#include "CallLogWriter.h"
#include "calllog/CCallLogFile.h"
#include "calllog/CCallLogPage.h"
#include "support/TempDir.h"
#include "support/TestHost.h"
#include "support/WhenShown.h"
#include "ui/CPropertySheet.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::WhenShown;
constexpr std::int32_t kRecords = 100000;

// call.log of `kRecords` records in a current folder of its own, written once per process.
class Log {
  public:
    Log() : m_cwd(m_folder.Path()) {
        auto records = calllog_generator::SampleRecords(kRecords);
        // The host keeps a line or two in the fields this system does not show.
        for (auto& record : records) record.reserved1 = "1997-03-14 10:22";
        if (!calllog_generator::WriteBytes("call.log",
                                           calllog_generator::EncodeCallLog(kRecords, records)))
            throw std::runtime_error("cannot write call.log");
    }

  private:
    testing_support::TempDir m_folder;
    testing_support::CurrentDirectory m_cwd;
};

Log& TheLog() {
    static Log log;
    return log;
}

// A sheet holding only the call log page, made anew for each measurement.
struct Sheet {
    Sheet() : sheet("Call Log") {
        page.SetControlEvents(&host);
        sheet.AddPage(&page);
    }
    QTreeView* List() const { return dynamic_cast<QTreeView*>(page.GetDlgItem(232)); }

    testing_support::TestHost host;
    CCallLogPage page;
    ui::CPropertySheet sheet;
};

void ClickHeading(QTreeView* view, int column) {
    QHeaderView* header = view->header();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

void BM_ShowCallLog(benchmark::State& state) {
    TheLog();
    for (auto _ : state) {
        Sheet sheet;
        Clock::time_point start;
        double shown = 0;
        int rows = 0;
        WhenShown close([&](QWidget* window) {
            window->repaint();
            shown = std::chrono::duration<double>(Clock::now() - start).count();
            rows = sheet.List()->model()->rowCount();
            sheet.sheet.PressButton(ui::PSBTN_OK);
        });
        start = Clock::now();
        sheet.sheet.DoModal();
        if (rows != kRecords) state.SkipWithError("the list is not complete");
        state.SetIterationTime(shown);
    }
}
BENCHMARK(BM_ShowCallLog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortByName(benchmark::State& state) {
    TheLog();
    Sheet sheet;
    WhenShown sort([&](QWidget* window) {
        QTreeView* view = sheet.List();
        for (auto _ : state) {
            // Each sort starts from another order: the list sorted by address.
            state.PauseTiming();
            ClickHeading(view, 1);
            state.ResumeTiming();
            ClickHeading(view, 0);
            window->repaint();
        }
        sheet.sheet.PressButton(ui::PSBTN_OK);
    });
    sheet.sheet.DoModal();
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MarkDeletedLast(benchmark::State& state) {
    TheLog();
    for (auto _ : state) {
        CCallLogFile log;
        log.Open("call.log");
        if (!log.MarkDeleted(kRecords)) state.SkipWithError("the last record was not marked");
        log.Close();
    }
}
BENCHMARK(BM_MarkDeletedLast)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
