// The report list at the size of a long call log or a large directory result: 100,000 rows
// inserted in one step and shown (the event loop run and the window painted), and the shown
// rows sorted by a column with the page's own comparison. Each repetition uses a new window,
// so nothing the previous one laid out or painted is reused.
#include "ui/CDialog.h"
#include "ui/CListView.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::array kControls{
    ui::ControlTemplate{219, ui::ControlKind::ListView, "", 7, 7, 305, 150,
                        ui::kReport | ui::kBorder | ui::kTabStop},
};
constexpr ui::DialogTemplate kTemplate{991, "Bench", 0, 0, 320, 170, "MS Sans Serif", 8, kControls};

class ReportWindow : public ui::CDialog {
  public:
    ReportWindow() : CDialog(kTemplate) {
        host.resize(700, 500);
        CreateChildWindow(&host);
        host.show();
        list.Attach(GetDlgItem(219));
        list.InsertColumn(0, "Name", ui::LVCFMT_LEFT, 200);
        list.InsertColumn(1, "Address", ui::LVCFMT_LEFT, 150);
        list.InsertColumn(2, "Date", ui::LVCFMT_LEFT, 150);
        QCoreApplication::processEvents();
    }
    ~ReportWindow() override { DestroyWindow(); }
    QWidget host;
    ui::CListView list;
};

// Rows shaped as the call log's: a name, an address and a time, in no order.
std::vector<ui::ListViewItem> Rows(int count) {
    std::mt19937 random(17);
    std::vector<ui::ListViewItem> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto n = random();
        rows.push_back({{(n % 2 ? "Person " : "person ") + std::to_string(n % 1000003),
                         "10." + std::to_string(n % 251) + "." + std::to_string(i % 250) + ".7",
                         "2026-12-" + std::to_string(10 + n % 20) + " 1" + std::to_string(n % 10) +
                             ":0" + std::to_string(i % 10)},
                        -1,
                        i + 1});
    }
    return rows;
}

int Lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : static_cast<unsigned char>(c); }

void ShowNow(ReportWindow& window) {
    QCoreApplication::processEvents();
    window.host.repaint();
}

void BM_InsertAndShow(benchmark::State& state) {
    const std::vector<ui::ListViewItem> rows = Rows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<ReportWindow>();
        std::vector<ui::ListViewItem> copy = rows;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        window->list.InsertItems(0, std::move(copy));
        ShowNow(*window);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(window->list.GetItemCount());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertAndShow)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state) {
    const std::vector<ui::ListViewItem> rows = Rows(static_cast<int>(state.range(0)));
    // Names ignoring ASCII case, as a page sorts its name column.
    const auto byName = [](const std::string& a, const std::string& b) {
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i) {
            const int x = Lower(a[i]);
            const int y = Lower(b[i]);
            if (x != y) return x - y;
        }
        return static_cast<int>(a.size()) - static_cast<int>(b.size());
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<ReportWindow>();
        window->list.InsertItems(0, rows);
        window->list.SetSelection(500);
        ShowNow(*window);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        window->list.SortItemsByColumn(0, byName);
        ShowNow(*window);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortByColumn)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FindItemData(benchmark::State& state) {
    ReportWindow window;
    window.list.InsertItems(0, Rows(100000));
    window.list.SortItemsByColumn(1);
    std::int32_t data = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.list.FindItemData(data));
        data = data % 100000 + 7;
    }
}
BENCHMARK(BM_FindItemData)->Unit(benchmark::kNanosecond);

}  // namespace
