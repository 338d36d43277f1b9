// Reading a registry file of 100,000 sibling keys, written in ascending and in descending order,
// as a host does when it creates the control: the file read from disk and parsed whole.
#include "platform/registry/Registry.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kKeys = 100000;

std::string Siblings(bool descending) {
    std::string text = "Velmora registry 1\n";
    for (int i = 0; i < kKeys; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%06d", descending ? kKeys - 1 - i : i);
        text += "\n[CLSID\\{" + std::string(name) + "}]\n@=\"Class " + name + "\"\n";
    }
    return text;
}

void ReadSiblings(benchmark::State& state) {
    const bool descending = state.range(0) != 0;
    const testing_support::TempDir folder;
    const auto file = folder.WriteFile("registry.txt", Siblings(descending));
    for (auto _ : state) {
        const auto tree = platform::Registry(file).Read();
        if (!tree.KeyExists("CLSID\\{000000}")) state.SkipWithError("a key is missing");
        benchmark::DoNotOptimize(tree);
    }
    state.SetLabel(descending ? "descending" : "ascending");
}

BENCHMARK(ReadSiblings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
