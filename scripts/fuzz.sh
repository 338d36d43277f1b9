#!/usr/bin/env bash
# Builds the libFuzzer targets of the vCard readers and the call log with clang in build-fuzz and runs each for
# a minute on a copy of its seed corpus (the repository stays clean). Exits non-zero on any
# crash, leak or hang; the inputs that caused them are kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
seconds=${FUZZ_SECONDS:-60}
targets=(fuzz_msv fuzz_mime fuzz_name_import fuzz_calllog)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF
cmake --build "$build" --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"

status=0
for target in "${targets[@]}"; do
  corpus="$scratch/${target#fuzz_}"
  mkdir -p "$corpus"
  cp -R "fuzz/corpus/${target#fuzz_}/." "$corpus/"
  echo "fuzz: running $target for ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$corpus"; then
    echo "fuzz: $target FAILED (see $build/artifacts/)" >&2
    status=1
  fi
done
exit "$status"
