// The address list at the sizes a large book reaches: a bulk fill of shuffled names, the
// sorted insert of one more name, and the prefix search of the find box.
#include "ui/CDialog.h"
#include "ui/CListBox.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::array kControls{
    ui::ControlTemplate{1046, ui::ControlKind::ListBox, "", 6, 52, 154, 90,
                        ui::kSort | ui::kNotify | ui::kVScroll},
};
constexpr ui::DialogTemplate kTemplate{990, "Bench", 0, 0, 170, 150, "MS Sans Serif", 8, kControls};

class ListWindow : public ui::CDialog {
  public:
    ListWindow() : CDialog(kTemplate) {
        host.resize(300, 300);
        CreateChildWindow(&host);
        host.show();
        list.Attach(GetDlgItem(1046));
    }
    ~ListWindow() override { DestroyWindow(); }
    QWidget host;
    ui::CListBox list;
};

std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        names.push_back((i % 3 ? "Person " : "person ") + std::to_string(7919LL * i % 1000003));
    std::shuffle(names.begin(), names.end(), std::mt19937(11));
    return names;
}

void Fill(ui::CListBox& list, const std::vector<std::string>& names) {
    list.ResetContent();
    list.BeginFill();
    std::int32_t id = 1;
    for (const std::string& name : names) list.SetItemData(list.AddString(name), id++);
    list.EndFill();
}

void BM_BulkFill(benchmark::State& state) {
    ListWindow window;
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Fill(window.list, names);
        benchmark::DoNotOptimize(window.list.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BulkFill)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddOneToAFullList(benchmark::State& state) {
    ListWindow window;
    Fill(window.list, Names(100000));
    for (auto _ : state) {
        const int index = window.list.AddString("person 500000x");
        window.list.DeleteString(index);
    }
}
BENCHMARK(BM_AddOneToAFullList)->Unit(benchmark::kMicrosecond);

// One name added and selected as a drop adds each card, with the event loop run after it as
// the drop's progress runs it, so the view lays out and repaints what changed; then removed.
void BM_AddOneShownInAFullList(benchmark::State& state) {
    ListWindow window;
    Fill(window.list, Names(static_cast<int>(state.range(0))));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const int index = window.list.AddString("person 500000x");
        window.list.SetCurSel(index);
        QCoreApplication::processEvents();
        window.list.DeleteString(index);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_AddOneShownInAFullList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FindPrefix(benchmark::State& state) {
    ListWindow window;
    Fill(window.list, Names(static_cast<int>(state.range(0))));
    const std::array<const char*, 4> prefixes{"p", "PERSON 5", "person 99999", "zzz"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.list.FindStringPrefix(-1, prefixes[i++ % 4]));
    }
}
BENCHMARK(BM_FindPrefix)->Arg(100000)->Arg(1000000)->Unit(benchmark::kNanosecond);

}  // namespace
