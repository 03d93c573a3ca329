#!/usr/bin/env bash
# Warm ingest of N files of 20-40 KB against `b3sum --no-mmap` over the same files, serial and in
# four processes (`xargs -P4 -n2000`). The three run in turn, RUNS times (ours, then the tools),
# so a drift of the machine's speed meets all of them; prints each one's median and range and the
# medians of the pair-by-pair ratios.
# usage: bench/ingest_comparison.sh BUILD_DIR [N] [RUNS]
set -euo pipefail
build="$1"; count="${2:-20000}"; runs="${3:-5}"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
python3 - "$work/source" "$count" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
for i in range(count):
    folder = os.path.join(root, f"artist-{i // 200:04d}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"song-{i:06d}.mid"), "wb") as f:
        f.write(rng.randbytes(rng.randint(20 * 1024, 40 * 1024)))
PY
# Warm the page cache for all.
find "$work/source" -type f -print0 | xargs -0 cat > /dev/null

seconds_of() {
    local start; start=$(date +%s.%N)
    "$@" > /dev/null
    echo "$(date +%s.%N) - $start" | bc
}
b3sum_serial() { find "$work/source" -type f -print0 | xargs -0 b3sum --no-mmap; }
b3sum_four() { find "$work/source" -type f -print0 | xargs -0 -P4 -n2000 b3sum --no-mmap; }

: > "$work/times"
for run in $(seq "$runs"); do
    rm -rf "$work/data"
    out=$("$build/bench/ingest_benchmark" "$work/source" "$work/data")
    [ "$run" = 1 ] && echo "$out" | grep -v '^progress:'
    ingest=$(echo "$out" | tail -1 | sed -E 's/.*, ([0-9.]+) s/\1/')
    echo "$ingest $(seconds_of b3sum_serial) $(seconds_of b3sum_four)" >> "$work/times"
done
python3 - "$work/times" "$count" "$runs" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
count, runs = sys.argv[2], sys.argv[3]
def figure(values):
    return f"median {statistics.median(values):.3f} (min {min(values):.3f}, max {max(values):.3f})"
print(f"{count} files, {runs} runs of each in turn")
for name, column in (("ingest", 0), ("b3sum", 1), ("b3sum -P4", 2)):
    print(f"{name}: {figure([r[column] for r in rows])} s")
for name, column in (("ingest/b3sum", 1), ("ingest/b3sum -P4", 2)):
    print(f"ratio {name}: {figure([r[0] / r[column] for r in rows])}")
PY
