#!/usr/bin/env bash
# Builds the performance benchmarks (RelWithDebInfo) and runs each beside what it is measured
# against, in one run, then prints one table: the figure, its anchor, and the target. The vCard
# rows need Evolution Data Server's EVCard (libebook-contacts), installed by the install step.
#   bench/run-all.sh [REPETITIONS]
# BUILD_DIR names the build folder (default build-bench); BENCH_CPUS the processors the runs
# are pinned to (default 0-3; empty: not pinned). The anchors (the sqlite3 shell, cat,
# ldapsearch with slapd) come with scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions="${1:-7}"
build="${BUILD_DIR:-build-bench}"
cpus="${BENCH_CPUS-0-3}"
pin=()
if [ -n "$cpus" ] && command -v taskset >/dev/null; then pin=(taskset -c "$cpus"); fi
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" \
  --target dialogs_bench store_bench tools_process_bench vcard_bench >/dev/null

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "run-all: load before $(load)" >&2

google=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
  --benchmark_format=json)
# Each book size in a process of its own, as the page benchmark does without --one-book.
for size in 100000 1000000; do
  "${pin[@]}" "$build/bench/dialogs/dialogs_bench" --one-book="$size" "${google[@]}" \
    >"$out/page-$size.json" 2>/dev/null
done
"${pin[@]}" "$build/bench/store/store_bench" --benchmark_filter='InListOrder|RawSqlite' \
  --benchmark_enable_random_interleaving=true "${google[@]}" >"$out/store.json" 2>/dev/null
"${pin[@]}" "$build/bench/vcard/vcard_bench" \
  --benchmark_filter='MimeReaderEveryCard|MimeReaderAllCardsKept|EvCardEveryCard|EvCardAllCardsKept|MimeMemoryPerCard' \
  --benchmark_enable_random_interleaving=true \
  "${google[@]}" >"$out/vcard.json" 2>/dev/null
"${pin[@]}" "$build/bench/tools/tools_process_bench" "$((repetitions * 2 + 1))" \
  >"$out/process.txt" 2>"$out/process.err" || { cat "$out/process.err" >&2; exit 1; }

echo "run-all: load after $(load)" >&2
python3 - "$out" <<'EOF'
import json, re, sys

out = sys.argv[1]

def medians(name):
    with open(f"{out}/{name}") as f:
        runs = json.load(f)["benchmarks"]
    return {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}

def ms(run):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    return run["real_time"] * scale

page = {size: medians(f"page-{size}.json") for size in (100000, 1000000)}
store = medians("store.json")
vcard = medians("vcard.json")
process = {}
with open(f"{out}/process.txt") as f:
    for line in f:
        m = re.match(r"^(.+?)\s{2,}([\d.]+)\s+([\d.]+)\s+([\d.]+)$", line.rstrip())
        if m:
            process[m.group(1).strip()] = float(m.group(2))

def find(runs, prefix):
    for name, run in runs.items():
        if name.startswith(prefix):
            return ms(run)
    return None

rows = []
def row(what, figure, anchor, target, met):
    rows.append((what, figure, anchor, target, "-" if met is None else "yes" if met else "NO"))

for size, limit in ((100000, 60), (1000000, 300)):
    shown = find(page[size], f"BM_ShowPageUntilListPainted/{size}")
    anchor = find(page[size], f"BM_AnchorSqliteCollatorListView/{size}")
    row(f"page of {size:,} until painted", f"{shown:.1f} ms", f"{anchor:.1f} ms",
        f"< {limit} ms", shown < limit)
    again = find(page[size], f"BM_ShowPageListOrderMadeAgain/{size}")
    row(f"  the same, list order made again", f"{again:.1f} ms", f"{anchor:.1f} ms", "-", None)
before = find(page[1000000], "BM_FindKeystrokeBeforeRepaint/1000000")
after = find(page[1000000], "BM_FindKeystrokeUntilRepainted/1000000")
row("find keystroke at 1,000,000, before repaint", f"{before:.3f} ms", "-", "< 0.5 ms",
    before < 0.5)
row("find keystroke at 1,000,000, with repaint", f"{after:.3f} ms", "-", "< 2 ms", after < 2)
fill = find(store, "BM_FillAddressListInListOrder")
raw = find(store, "BM_RawSqliteSameRowsSameOrder")
row("store's sorted fill, 100,000 rows", f"{fill:.1f} ms", f"{raw:.1f} ms raw SQLite",
    "<= 1.1x", fill <= 1.1 * raw)

def process_row(what, figure, anchors, target):
    if figure not in process or any(a not in process for a in anchors):
        row(what, "not run", "-", f"<= {target}x", False)
        return
    anchor = sum(process[a] for a in anchors)
    ratio = process[figure] / anchor
    row(what, f"{process[figure]:.1f} ms", f"{anchor:.1f} ms ({ratio:.2f}x)", f"<= {target}x",
        ratio <= target)

process_row("calllog-dump of 100,000 records", "calllog-dump call.log", ["cat call.log"], 3)
process_row("add-user on a 100,000-entry book", "velmora-host --unattended add-user",
            ["velmora-host --help", "sqlite3 shell: AddUser's transaction"], 1.2)
process_row("uls-query", "uls-query 127.0.0.1 PORT Ann", ["ldapsearch -z 25 (the same filter)"],
            1.2)

def vcard_row(what, ours, peer, target):
    mine = find(vcard, ours)
    theirs = find(vcard, peer)
    if mine is None or theirs is None:
        row(what, "not run" if mine is None else f"{mine:.1f} ms", "EVCard not built", f">= {target}x",
            False)
        return
    speed = theirs / mine
    row(what, f"{mine:.1f} ms", f"{theirs:.1f} ms EVCard ({speed:.1f}x)", f">= {target}x",
        speed >= target)

vcard_row("vCard 2.1 parse, 20,000 cards, streaming", "BM_MimeReaderEveryCard",
          "BM_EvCardEveryCard", 6)
vcard_row("vCard 2.1 parse, every card kept", "BM_MimeReaderAllCardsKept", "BM_EvCardAllCardsKept", 4)
memory = next((r for n, r in vcard.items() if n.startswith("BM_MimeMemoryPerCard")), None)
if memory is not None and "kept_bytes/card" in memory:
    kept = memory["kept_bytes/card"]
    row("  memory per kept card", f"{kept:.0f} B", "-", "< 3 kB", kept < 3000)

widths = [max(len(r[i]) for r in rows + [("what", "figure", "anchor", "target", "met")])
          for i in range(5)]
for r in [("what", "figure", "anchor", "target", "met")] + rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
EOF
