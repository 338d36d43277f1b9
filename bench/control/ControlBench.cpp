// Loading the module and creating the control through the registry, each in a fresh process as a
// host meets it, on an empty book and on one of 100,000 entries; creation with the module
// loaded; and the first DoMainDialog until the sheet is shown, on the offscreen platform.
#include "platform/automation/DispatchSupport.h"
#include "platform/automation/ModuleEntryPoints.h"
#include "platform/automation/ModuleLoader.h"
#include "store/CAddresses.h"
#include "support/BenchArguments.h"
#include "support/BookFiller.h"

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
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// The folder holding a book of `entries` rows, made once.
std::filesystem::path BookFolder(int entries) {
    const auto folder = std::filesystem::current_path() / ("book" + std::to_string(entries));
    if (std::filesystem::exists(folder / "address.mdb")) return folder;
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "address.mdb").string();
    if (!CAddresses(file).OpenOrCreate() ||
        (entries > 0 &&
         !testing_support::FillBook(
             file, entries, [](int id) { return "Entry " + std::to_string(id); }, "10.0.0.1")))
        std::fprintf(stderr, "cannot make the book of %d entries\n", entries);
    return folder;
}

// The child's side: with the application object made, the time from the module's dlopen (the
// registry lookup before it included) to the control created, in microseconds on stdout.
int TimeCreationInThisProcess(int argc, char** argv, const char* folder) {
    if (::chdir(folder) != 0) return 1;
    QApplication app(argc, argv);
    const auto start = Clock::now();
    void* object = nullptr;
    std::string error;
    const HRESULT created = CreateInstanceByProgID(kProgId, IID_IDispatch, &object, &error);
    const auto took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (Failed(created)) {
        std::fprintf(stderr, "cannot create the control: %s\n", error.c_str());
        return 1;
    }
    std::printf("%.1f\n", took);
    static_cast<IDispatch*>(object)->Release();
    return 0;
}

// A fresh process per repetition, so nothing the first one loaded or warmed is reused (but the
// files themselves, in the system's cache as on any second start).
void BM_LoadModuleAndCreateControlInFreshProcess(benchmark::State& state) {
    const std::string folder = BookFolder(static_cast<int>(state.range(0))).string();
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl("/proc/self/exe", "control_bench", "--time-creation-in", folder.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        char buffer[64];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
            state.SkipWithError("the child could not create the control");
            break;
        }
        state.SetIterationTime(std::strtod(text.c_str(), nullptr) / 1e6);
    }
}

// Creation with the module loaded: on an existing empty address book (Arg 0) and with none
// (Arg 1). The control opens (or makes) its book only when a member first needs it, so the
// book's part is in the first DoMainDialog below.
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

BENCHMARK(BM_LoadModuleAndCreateControlInFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CreateControl)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(20);
BENCHMARK(BM_FirstDoMainDialogUntilShown)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

int main(int argc, char** argv) {
    // Google Benchmark answers --help; asked first, before the folder and registry are made.
    if (bench_support::AsksForHelp(argc, argv)) {
        char* help[] = {argv[0], const_cast<char*>("--help"), nullptr};
        int count = 2;
        benchmark::Initialize(&count, help);
    }
    if (argc == 3 && std::strcmp(argv[1], "--time-creation-in") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return TimeCreationInThisProcess(argc, argv, argv[2]);
    }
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
