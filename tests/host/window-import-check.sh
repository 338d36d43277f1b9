#!/usr/bin/env bash
# window-import-check.sh HOST
#
# velmora-host import --window on a real X server (Xvfb): the address book opens, the card
# dropped on it lands in the book, and the book stays open. Exits 77 (skipped), saying so,
# where Xvfb is missing.
#
# Every wait has a deadline in seconds, not a count of rounds, so a loaded machine only makes
# the check slower. The book is read without being created: an empty file in its place would
# not be a book, and the host would refuse it.
set -euo pipefail
host="$1"
start_seconds=30
import_seconds=120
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

Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/display" 2>"$work/xvfb.err" &
pids+=($!)
deadline=$((SECONDS + start_seconds))
until [ -s "$work/display" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start within ${start_seconds} s: $(cat "$work/xvfb.err")"
export DISPLAY=":$(head -n 1 "$work/display")" VELMORA_CONFIG_DIR="$work/config"
unset QT_QPA_PLATFORM
cd "$work"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brown;Dave\r\nFN:Dave Brown\r\nTEL:555-0123\r\nEND:VCARD\r\n' >dave.vcf
"$host" import --window dave.vcf >"$work/out" 2>"$work/err" &
host_pid=$!
pids+=("$host_pid")

# One reader polls the book until its names are NAMES, the host ends or the deadline passes;
# it exits 0, 2 or 1 for these and writes the names it saw last (or why it could not read them)
# to the file `seen`.
set +e
python3 - "$work/address.mdb" "$host_pid" "$import_seconds" "Dave Brown" "$work/seen" <<'EOF'
import os, sqlite3, sys, time
book, pid, seconds, wanted, seen_file = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
deadline = time.monotonic() + seconds
seen = "no book yet"
def alive():
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False
code = 1
while time.monotonic() < deadline:
    if os.path.exists(book):
        db = None
        try:
            db = sqlite3.connect("file:" + book + "?mode=ro", uri=True, timeout=1)
            seen = "names: [" + ",".join(r[0] for r in db.execute("select Name from Table1")) + "]"
        except sqlite3.Error as error:
            seen = "book not readable: " + str(error)
        finally:
            if db is not None:
                db.close()
        if seen == "names: [" + wanted + "]":
            code = 0
            break
    if not alive():
        code = 2
        break
    time.sleep(0.1)
with open(seen_file, "w") as out:
    out.write(seen)
sys.exit(code)
EOF
waited=$?
set -e
state() {
  local alive=no
  kill -0 "$host_pid" 2>/dev/null && alive=yes
  printf 'host alive: %s; the book: %s\n--- stderr:\n%s\n--- stdout:\n%s' \
    "$alive" "$(cat "$work/seen" 2>/dev/null)" "$(cat "$work/err")" "$(cat "$work/out")"
}
case "$waited" in
  0) ;;
  2) fail "the host ended before the card reached the book; $(state)" ;;
  *) fail "the card did not reach the book within ${import_seconds} s; $(state)" ;;
esac
sleep 0.5
kill -0 "$host_pid" 2>/dev/null || fail "the address book did not stay open; $(state)"
echo "window-import-check: the card was imported in the open address book"
