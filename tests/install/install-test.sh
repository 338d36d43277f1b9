#!/usr/bin/env bash
# install-test.sh BUILD_DIR SOURCE_DIR
#
# Installs the build into a temporary prefix and runs the installed programs as a user would,
# from a folder outside the source tree, with the build and source folders out of sight: in a
# private mount namespace each is covered by an empty folder, so the real ones are never moved
# and tests running beside this one go on using them. Everything lives in one temporary folder
# that is removed at the end; the user's own settings, registry and data are never touched.
set -euo pipefail

build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-install-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

cat >"$work/steps.sh" <<'STEPS'
set -euo pipefail
prefix="$1" work="$2" build="$3" source="$4"
fail() {
  echo "install-test: $*" >&2
  exit 1
}
bin="$prefix/bin"
for program in velmora-host vcard-dump calllog-dump uls-query uls-dat uls-ldif start-directory \
  stop-directory; do
  [ -x "$bin/$program" ] || fail "$program is not installed in bin/"
done
for generator in vcard-generator calllog-generator; do
  [ ! -e "$bin/$generator" ] || fail "the generator $generator is installed"
done
module="$(find "$prefix" -path '*/velmora/velmora.so')"
[ -n "$module" ] && [ -f "$module" ] || fail "no velmora/velmora.so below the prefix"
case "$module" in "$prefix"/lib*/velmora/velmora.so) ;; *) fail "the module is in $module" ;; esac
# The windows module, which the module loads from its own folder.
[ -f "$(dirname "$module")/velmora-sheet.so" ] || fail "no velmora-sheet.so beside $module"
for file in uls.schema slapd.conf.in seed.ldif; do
  [ -f "$prefix/share/velmora/directory/$file" ] || fail "share/velmora/directory/$file is missing"
done
id=example.talvex.Velmora
for file in "applications/$id.desktop" "metainfo/$id.metainfo.xml" \
  "icons/hicolor/scalable/apps/$id.svg" "icons/hicolor/48x48/apps/$id.png" \
  "icons/hicolor/128x128/apps/$id.png"; do
  [ -f "$prefix/share/$file" ] || fail "share/$file is not installed"
done
where="without the build and source folders"
if [ -e "$build/bin" ] || [ -e "$source/tools" ]; then
  echo "install-test: the build and source folders stay visible (no mount namespace here)" >&2
  where="from outside the source tree"
fi

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export VELMORA_CONFIG_DIR="$work/config" QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR
mkdir -p "$HOME" "$work/run"
cd "$work/run"

# A new user's first run registers the installed module and says so.
err="$("$bin/velmora-host" add-user "Ann Smith" 10.0.0.1 TCP/IP 2>&1 >/dev/null)" ||
  fail "add-user on the first run: $err"
[[ "$err" == *"first run: registered $module"* ]] || fail "the first run said: $err"
out="$("$bin/velmora-host" register)"
[ "$out" = "{\"registered\":\"$module\"}" ] || fail "register printed $out"
"$bin/velmora-host" add-user "Bob Jones" 555-0100 Modem >/dev/null

printf 'BEGIN:VCARD\r\nVERSION:2.1\r\nN:White;Carol\r\nFN:Carol White\r\nEMAIL;INTERNET:carol@example.com\r\nEND:VCARD\r\n' >carol.vcf
out="$("$bin/velmora-host" import carol.vcf)"
[ "$out" = "added 1" ] || fail "import printed $out"
"$bin/vcard-dump" --entry carol.vcf | grep -q '^Name: Carol White$' || fail "vcard-dump"

# The demo in this folder places a call, which the host records; on its own it leaves no file.
"$bin/velmora-host" demo --here --verify accept --screenshots shots >/dev/null 2>"$work/demo.err" ||
  fail "demo: $(cat "$work/demo.err")"
! grep -q XDG_RUNTIME_DIR "$work/demo.err" || fail "the demo warns: $(cat "$work/demo.err")"
ls shots/*.png >/dev/null || fail "the demo saved no screenshots"
out="$("$bin/velmora-host" calls)"
[ "$out" = "$(printf '1\tAnn Smith\t10.0.0.1\tTCP')" ] || fail "calls printed $out"
[ "$("$bin/calllog-dump" call.log)" = "$out" ] || fail "calllog-dump lists otherwise"
mkdir alone && (cd alone && "$bin/velmora-host" demo --screenshots shots >/dev/null 2>&1) ||
  fail "the demo in its own folders failed"
[ "$(ls alone)" = shots ] || fail "the demo left $(ls alone)"

# The installed directory scripts find their data beside bin/.
"$bin/uls-dat" 127.0.0.1:389 >uls.dat
port="$("$bin/start-directory" "$work/directory" 2>"$work/directory.err" | tail -n 1)" ||
  fail "start-directory: $(cat "$work/directory.err")"
found="$("$bin/uls-query" 127.0.0.1 "$port" "" | wc -l)" || true
"$bin/stop-directory" "$work/directory"
[ "$found" -gt 0 ] || fail "uls-query found nobody in the installed directory"

for program in velmora-host vcard-dump calllog-dump uls-query uls-dat uls-ldif start-directory \
  stop-directory; do
  page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "no manual page for $program"
  [ -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" ] ||
    fail "$page renders with warnings"
done
echo "install-test: the installed programs work $where"
STEPS

# Empty folders over the build and source folders, in a mount namespace of our own.
mkdir "$work/probe"
if unshare --mount --propagation private mount -t tmpfs -o size=1m none "$work/probe" 2>/dev/null; then
  unshare --mount --propagation private bash -c '
    mount -t tmpfs -o size=1m,mode=0755 none "$3" && mount -t tmpfs -o size=1m,mode=0755 none "$4" &&
      exec bash "$2/steps.sh" "$@"' install-test "$prefix" "$work" "$build" "$source"
else
  bash "$work/steps.sh" "$prefix" "$work" "$build" "$source"
fi
