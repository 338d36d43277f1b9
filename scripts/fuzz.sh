#!/usr/bin/env bash
# Builds the libFuzzer targets (the vCard readers, the call log, the settings file, the registry
# file, entry pictures, the address book, uls.dat, a directory server's answers) with clang in build-fuzz and runs each for
# FUZZ_SECONDS (40 by default, so the whole run stays a few minutes even on two cores) on a copy
# of its seed corpus (the repository stays clean). A target may have leak suppressions for the
# libraries it runs on in fuzz/<name>.supp. Exits non-zero on any crash, leak or hang; the
# inputs that caused them are kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
seconds=${FUZZ_SECONDS:-40}
targets=(fuzz_msv fuzz_mime fuzz_name_import fuzz_calllog fuzz_profile fuzz_registry fuzz_picture
  fuzz_address_book fuzz_uls_results fuzz_uls_dat)
# Inputs larger than libFuzzer's default 4 KB, for targets whose faults need many lines to show.
declare -A max_len=([fuzz_registry]=1048576)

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
  suppressions="$PWD/fuzz/${target#fuzz_}.supp"
  leaks=()
  [[ -f "$suppressions" ]] && leaks=("LSAN_OPTIONS=suppressions=$suppressions")
  length=()
  [[ -n "${max_len[$target]:-}" ]] && length=("-max_len=${max_len[$target]}")
  echo "fuzz: running $target for ${seconds}s"
  if ! env "${leaks[@]}" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${length[@]}" -artifact_prefix="$build/artifacts/$target-" "$corpus"; then
    echo "fuzz: $target FAILED (see $build/artifacts/)" >&2
    status=1
  fi
done
exit "$status"
