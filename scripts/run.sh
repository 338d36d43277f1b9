#!/usr/bin/env bash
# Runs the demo host: installs what is missing, builds the module and the host, registers the
# module and starts the host. Without a display ($DISPLAY and $WAYLAND_DISPLAY unset) it runs
# the offscreen demo, which saves a screenshot of every tab of the address book to
# demo-screenshots/; on a desktop it opens the host's window.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${VELMORA_BUILD_DIR:-build}
scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target velmora_module velmora_host calllog-generator
host="$PWD/$build_dir/bin/velmora-host"
generator="$PWD/$build_dir/bin/calllog-generator"
"$host" register

# The address book (address.mdb), the server list (uls.dat) and the call log (call.log) live in
# the current directory, so the host runs in a data folder of its own rather than in the checkout.
data="$PWD/$build_dir/demo-data"
mkdir -p "$data"
shots="$PWD/demo-screenshots"
cd "$data"
# The host application writes call.log; the demo starts with a few calls in it (one deleted), so
# the Call Logging page has entries to list. A log already there is left as it is.
[ -e call.log ] || "$generator" --deleted 3 6 call.log

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  QT_QPA_PLATFORM=offscreen "$host" demo --screenshots "$shots"
  echo "run: screenshots of the address book are in $shots"
else
  echo "run: the address book is $data/address.mdb"
  exec "$host"
fi
