#!/usr/bin/env bash
# desktop-check.sh entry|metainfo|icons SOURCE_DIR BUILD_DIR
#
# Checks the desktop integration with the distribution's own validators; exits 77 (skipped),
# saying so, where a validator is not installed (scripts/install-deps.sh installs them).
set -euo pipefail
what="$1" source="$2" build="$3"
id=example.talvex.Velmora
skip() {
  echo "desktop-check: $1 is not installed; skipped (scripts/install-deps.sh installs it)"
  exit 77
}
fail() {
  echo "desktop-check: $*" >&2
  exit 1
}

case "$what" in
  entry)
    command -v desktop-file-validate >/dev/null || skip desktop-file-validate
    entry="$source/desktop/$id.desktop"
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
    grep -qx 'Exec=velmora-host --desktop %F' "$entry" || fail "Exec does not start the host"
    grep -qx 'MimeType=text/vcard;text/x-vcard;' "$entry" || fail "no vCard association"
    grep -qx 'Categories=Network;Telephony;ContactManagement;' "$entry" || fail "categories"
    ;;
  metainfo)
    command -v appstreamcli >/dev/null || skip appstreamcli
    metainfo="$build/desktop/$id.metainfo.xml"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"
    grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "no MIT licence"
    ;;
  icons)
    command -v file >/dev/null || skip file
    for size in 48 128; do
      png="$build/desktop/icons/${size}x$size/$id.png"
      file "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not $size px"
    done
    ;;
  *) fail "usage: desktop-check.sh entry|metainfo|icons SOURCE_DIR BUILD_DIR" ;;
esac
echo "desktop-check: $what passes"
