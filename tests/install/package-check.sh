#!/usr/bin/env bash
# package-check.sh BUILD_DIR
#
# Builds the Debian package from the build folder into a temporary folder and checks its
# contents and control fields; runs lintian where it is installed and fails on its errors.
# Exits 77 (skipped), saying so, where cpack's Debian tools are missing.
set -euo pipefail
build="$(cd "$1" && pwd)"
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || {
    echo "package-check: $tool is not installed; skipped (scripts/install-deps.sh installs it)"
    exit 77
  }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-package-check.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package-check: $*" >&2
  exit 1
}

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
package="$(ls "$work"/velmora_*.deb)"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
[ "$(basename "$package")" = "velmora_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the package is named $(basename "$package")"

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = velmora ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Recommends)" = "slapd, ldap-utils, openssl" ] || fail "Recommends: $(field Recommends)"
for library in libqt6widgets6 libqt6svg6 libsqlite3-0 libldap libicu; do
  [[ "$(field Depends)" == *"$library"* ]] || fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb -c "$package" | awk '{print $6}' >"$work/contents"
for file in usr/bin/velmora-host usr/bin/vcard-dump usr/bin/calllog-dump usr/bin/uls-query \
  usr/bin/uls-dat usr/bin/uls-ldif usr/bin/start-directory usr/bin/stop-directory \
  usr/lib/velmora/velmora.so usr/lib/velmora/velmora-sheet.so \
  usr/share/velmora/directory/uls.schema \
  usr/share/velmora/directory/slapd.conf.in usr/share/velmora/directory/seed.ldif \
  usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz \
  usr/share/applications/example.talvex.Velmora.desktop \
  usr/share/metainfo/example.talvex.Velmora.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/example.talvex.Velmora.svg \
  usr/share/man/man1/velmora-host.1.gz; do
  grep -qx "./$file" "$work/contents" || fail "the package lacks /$file"
done
! grep -E 'generator|bench|/tests?/|usr/local' "$work/contents" || fail "the package holds the above"
dpkg-deb -x "$package" "$work/root"
grep -q '^License: Expat' "$work/root/usr/share/doc/velmora/copyright" || fail "copyright"

if command -v lintian >/dev/null; then
  lintian --fail-on error "$package" || fail "lintian reports errors"
else
  echo "package-check: lintian is not installed; its check skipped"
fi
echo "package-check: $(basename "$package") passes"
