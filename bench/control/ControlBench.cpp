// Loading the module and creating the control through the registry, and the first
// DoMainDialog until the sheet is shown, with an empty store on the offscreen platform.
#include "platform/automation/DispatchSupport.h"
#include "platform/automation/ModuleEntryPoints.h"
#include "platform/automation/ModuleLoader.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace automation;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgId = "VELMORA.VelmoraCtrl.1";

// A scratch folder as configuration folder and current directory, with the module registered.
void PrepareFolder(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    setenv("VELMORA_CONFIG_DIR", folder.c_str(), 1);
}

IDispatch* Create(benchmark::State& state) {
    void* object = nullptr;
    std::string error;
    if (Failed(CreateInstanceByProgID(kProgId, IID_IDispatch, &object, &error)))
        state.SkipWithError(error.c_str());
    return static_cast<IDispatch*>(object);
}

void RemoveDatabase() {
    for (const char* file : {"address.mdb", "address.mdb-wal", "address.mdb-shm"})
        std::filesystem::remove(file);
}

// Registers in a child process, so that this process loads the module first when it creates
// the first control.
bool RegisterInChild() {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        void* handle = nullptr;
        void* entry = nullptr;
        std::string error;
        const bool done = Succeeded(LoadModule(VELMORA_MODULE_PATH, &handle, &error)) &&
                          Succeeded(FindEntryPoint(handle, "DllRegisterServer", &entry, &error)) &&
                          Succeeded(reinterpret_cast<DllRegisterServerFunction*>(entry)());
        if (!done) std::fprintf(stderr, "cannot register the module: %s\n", error.c_str());
        _exit(done ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Once: dlopen through the registry, class factory, CreateInstance.
void BM_LoadModuleAndCreateControl(benchmark::State& state) {
    for (auto _ : state) {
        IDispatch* control = Create(state);
        if (!control) break;
        state.PauseTiming();
        control->Release();
        state.ResumeTiming();
    }
}

// Creation with the module loaded: on an existing empty address book (Arg 0) and when the
// control first creates the file (Arg 1).
void BM_CreateControl(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            RemoveDatabase();
            state.ResumeTiming();
        }
        IDispatch* control = Create(state);
        if (!control) break;
        state.PauseTiming();
        control->Release();
        state.ResumeTiming();
    }
}

void BM_FirstDoMainDialogUntilShown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDatabase();
        IDispatch* control = Create(state);
        if (!control) break;
        state.ResumeTiming();
        const auto start = Clock::now();
        double shownAfter = 0;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* sheet = QApplication::activeModalWidget();
            if (!sheet || !sheet->isVisible()) return;
            shownAfter = std::chrono::duration<double>(Clock::now() - start).count();
            poll.stop();
            // The pages turn OK into "Close" and disable Cancel.
            if (auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("ctl1"))) ok->click();
        });
        poll.start();
        std::vector<Variant> none;
        InvokeByName(control, "DoMainDialog", DISPATCH_METHOD, none);
        state.SetIterationTime(shownAfter);
        control->Release();
    }
}

}  // namespace

BENCHMARK(BM_LoadModuleAndCreateControl)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CreateControl)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(20);
BENCHMARK(BM_FirstDoMainDialogUntilShown)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

int main(int argc, char** argv) {
    const auto folder = std::filesystem::temp_directory_path() / "velmora-control-bench";
    PrepareFolder(folder);
    if (!RegisterInChild()) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
    return 0;
}
