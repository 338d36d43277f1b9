#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds in build/ (or $VELMORA_BUILD_DIR)
# and runs CPack there; the package (velmora_VERSION_ARCH.deb, installing into /usr) lands in
# the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${VELMORA_BUILD_DIR:-build}
scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir"
(cd "$build_dir" && cpack -G DEB)
