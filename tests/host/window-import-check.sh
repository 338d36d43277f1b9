#!/usr/bin/env bash
# window-import-check.sh HOST
#
# velmora-host import --window on a real X server (Xvfb): the address book opens, the card
# dropped on it lands in the book, and the book stays open. Exits 77 (skipped), saying so,
# where Xvfb is missing.
set -euo pipefail
host="$1"
command -v Xvfb >/dev/null && command -v python3 >/dev/null || {
  echo "window-import-check: needs Xvfb and python3 (scripts/install-deps.sh installs both); skipped"
  exit 77
}
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-import.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "window-import-check: $*" >&2
  exit 1
}

Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")" VELMORA_CONFIG_DIR="$work/config"
unset QT_QPA_PLATFORM
cd "$work"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brown;Dave\r\nFN:Dave Brown\r\nTEL:555-0123\r\nEND:VCARD\r\n' >dave.vcf
"$host" import --window dave.vcf >"$work/out" 2>"$work/err" &
host_pid=$!
pids+=("$host_pid")
names() {
  python3 -c 'import sqlite3,sys
try:
    print(",".join(r[0] for r in sqlite3.connect(sys.argv[1]).execute("select Name from Table1")))
except Exception:
    pass' "$work/address.mdb"
}
for _ in $(seq 150); do
  [ "$(names)" = "Dave Brown" ] && break
  kill -0 "$host_pid" 2>/dev/null || fail "the host ended: $(cat "$work/err")"
  sleep 0.1
done
[ "$(names)" = "Dave Brown" ] || fail "the card did not reach the book: $(cat "$work/err")"
sleep 0.5
kill -0 "$host_pid" 2>/dev/null || fail "the address book did not stay open"
echo "window-import-check: the card was imported in the open address book"
