#!/usr/bin/env bash
# man-check.sh MAN_DIR BIN_DIR PAGE...
#
# Each manual page renders without a warning and names every option its program's --help
# lists. Exits 77 (skipped), saying so, where man is not installed.
set -euo pipefail
man_dir="$1" bin="$2"
shift 2
command -v man >/dev/null || {
  echo "man-check: man is not installed; skipped (scripts/install-deps.sh installs man-db)"
  exit 77
}
export QT_QPA_PLATFORM=offscreen VELMORA_CONFIG_DIR="$man_dir/man-check.config"
failed=0
for page in "$@"; do
  file="$man_dir/$page.1"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    echo "man-check: $page.1 renders with warnings: $warnings" >&2
    failed=1
  fi
  # Wide ASCII output: no option is hyphenated or drawn with another dash.
  text="$(LC_ALL=C MANWIDTH=1000 man -l "$file" 2>/dev/null)"
  help="$("$bin/$page" --help 2>&1 </dev/null || true)"
  for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
    if ! grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text"; then
      echo "man-check: $page.1 does not name $option, which $page --help lists" >&2
      failed=1
    fi
  done
done
((failed == 0)) && echo "man-check: $# pages render cleanly and name every option"
exit "$failed"
