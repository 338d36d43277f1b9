// The main of the widget benchmarks: offscreen unless a platform is named, and settings kept
// in a scratch folder so that a page's saved place never reaches the user's own.
#include "support/TempDir.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing_support::TempDir settings;
    setenv("VELMORA_CONFIG_DIR", settings.Path().c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
