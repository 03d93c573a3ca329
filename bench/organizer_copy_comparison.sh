#!/usr/bin/env bash
# Warm organizer plan, copy and archive of N files of 20-200 KB against the same work done by
# standard tools, each step as one bulk command: b3sum of the sources, cp -a, sync of every copy
# and b3sum of the copies; b3sum of the sources and mv of them into the archive. The two sides
# run in turn, ROUNDS times, the side that goes first changing each round, each on a fresh copy of
# the same files read into the page cache first. Prints every round, then the median, minimum and
# maximum of each figure and of the ratios taken round by round (plan against its in-process
# anchor of the same rows inserted in one transaction).
# usage: bench/organizer_copy_comparison.sh BUILD_DIR [N] [ROUNDS]
set -euo pipefail
build="$1"; count="${2:-5000}"; rounds="${3:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/organizer-bench.XXXXXX")"; trap 'rm -rf "$work"' EXIT

python3 - "$work/files" "$count" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(11)
for i in range(count):
    folder = os.path.join(root, f"Artist {i // 50:04d}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"Song {i:06d}.mid"), "wb") as f:
        f.write(rng.randbytes(rng.randint(20 * 1024, 200 * 1024)))
PY

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }
# A fresh copy of the files at $1, read once so that both sides start warm.
fresh_sources() {
  mkdir -p "$(dirname "$1")"
  cp -a "$work/files" "$1"
  find "$1" -type f -print0 | xargs -0 cat > /dev/null
}

tools_side() {
  local side="$work/tools"
  fresh_sources "$side/source"
  local start; start=$(now)
  find "$side/source" -type f -print0 | xargs -0 b3sum --no-mmap > /dev/null
  cp -a "$side/source" "$side/library"
  find "$side/library" -type f -print0 | xargs -0 sync
  find "$side/library" -type f -print0 | xargs -0 b3sum --no-mmap > /dev/null
  tools_copy=$(since "$start")
  start=$(now)
  find "$side/source" -type f -print0 | xargs -0 b3sum --no-mmap > /dev/null
  for folder in "$side/source"/*/; do
    mkdir -p "$side/archive/$(basename "$folder")"
    find "$folder" -type f -print0 | xargs -0 mv -t "$side/archive/$(basename "$folder")/"
  done
  tools_archive=$(since "$start")
  rm -rf "$side"
}

organizer_side() {
  local side="$work/organizer"
  fresh_sources "$side/source"
  local out
  out=$("$build/bench/organizer_copy_benchmark" "$side/source" "$side/library" "$side/archive" \
    "$side/data")
  figure() { echo "$out" | grep "^$1:" | sed -E 's/.*, ([0-9.]+) s$/\1/'; }
  plan=$(figure plan); anchor=$(figure "plan anchor"); copy=$(figure copy)
  archive=$(figure archive)
  rm -rf "$side"
}

results="$work/results"
echo "round plan anchor copy tools_copy archive tools_archive" | tee "$results"
for round in $(seq "$rounds"); do
  if (( round % 2 )); then tools_side; organizer_side; else organizer_side; tools_side; fi
  echo "$round $plan $anchor $copy $tools_copy $archive $tools_archive" | tee -a "$results"
done

python3 - "$results" "$count" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]).read().splitlines()[1:]]
cols = {name: [float(r[i]) for r in rows] for i, name in enumerate(
    ["round", "plan", "anchor", "copy", "tools_copy", "archive", "tools_archive"])}
def show(label, values, unit=" s"):
    print(f"{label}: median {statistics.median(values):.3f}{unit} "
          f"(min {min(values):.3f}, max {max(values):.3f}, {len(values)} rounds)")
print(f"{sys.argv[2]} files")
for name in ["plan", "anchor", "copy", "tools_copy", "archive", "tools_archive"]:
    show(name, cols[name])
for a, b in [("plan", "anchor"), ("copy", "tools_copy"), ("archive", "tools_archive")]:
    show(f"ratio {a}/{b}", [x / y for x, y in zip(cols[a], cols[b])], "")
PY
