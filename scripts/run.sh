#!/usr/bin/env bash
# Runs the demo host: installs what is missing, builds the module, the host and the tools it
# needs, starts a local ULS directory (slapd on 127.0.0.1, port $VELMORA_DEMO_PORT, 38389 by
# default) with sample users, writes a uls.dat naming it, registers the module and starts the
# host. Without a display ($DISPLAY and $WAYLAND_DISPLAY unset) it runs the offscreen demo,
# which saves a screenshot of every tab of the address book to demo-screenshots/; on a desktop
# it opens the host's window. The directory stops when the host ends.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${VELMORA_BUILD_DIR:-build}
demo_port=${VELMORA_DEMO_PORT:-38389}
scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target velmora_module velmora_host velmora_tools
bin="$PWD/$build_dir/bin"
host="$bin/velmora-host"
tools="$PWD/tools/directory"

# The address book (address.mdb), the server list (uls.dat) and the call log (call.log) live in
# the current directory, so the host runs in a data folder of its own rather than in the checkout.
# Its settings (Uls.ini) and registry live in a configuration folder inside it, so the user's
# own are not changed.
data="$PWD/$build_dir/demo-data"
mkdir -p "$data"
export VELMORA_CONFIG_DIR="$data/config"
shots="$PWD/demo-screenshots"

directory="$data/directory"
trap '"$tools/stop-directory" "$directory"' EXIT
"$tools/start-directory" "$directory" "$demo_port" >/dev/null
# A uls.dat of the user's own is left as it is: the script writes one only when there is none
# or when it is still the one the script wrote last (a copy of that stays beside it).
written="$data/.uls.dat.written"
if [ ! -e "$data/uls.dat" ] || cmp -s "$data/uls.dat" "$written"; then
  "$bin/uls-dat" "127.0.0.1:$demo_port" >"$data/uls.dat"
  cp "$data/uls.dat" "$written"
else
  echo "run: $data/uls.dat is not the script's own and is left as it is"
fi
echo "run: the ULS directory answers on 127.0.0.1:$demo_port"

"$host" register
cd "$data"
# The host application writes call.log; the demo starts with a few calls in it (one deleted), so
# the Call Logging page has entries to list. A log already there is left as it is.
[ -e call.log ] || "$bin/calllog-generator" --deleted 3 6 call.log

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  QT_QPA_PLATFORM=offscreen "$host" demo --here --screenshots "$shots"
  echo "run: screenshots of the address book are in $shots"
else
  echo "run: the address book is $data/address.mdb"
  "$host"
fi
