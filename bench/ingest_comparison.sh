#!/usr/bin/env bash
# Warm ingest of N files of 20-40 KB against `b3sum --no-mmap` over the same files.
# usage: bench/ingest_comparison.sh BUILD_DIR [N]
set -euo pipefail
build="$1"; count="${2:-20000}"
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
# Warm the page cache for both.
find "$work/source" -type f -print0 | xargs -0 cat > /dev/null
start=$(date +%s.%N)
find "$work/source" -type f -print0 | xargs -0 b3sum --no-mmap > /dev/null
b3=$(echo "$(date +%s.%N) - $start" | bc)
out=$("$build/bench/ingest_benchmark" "$work/source" "$work/data")
echo "$out" | grep -v '^progress:'
ingest=$(echo "$out" | tail -1 | sed -E 's/.*, ([0-9.]+) s/\1/')
echo "b3sum: $count files, $b3 s"
echo "ratio ingest/b3sum: $(echo "scale=3; $ingest / $b3" | bc)"
