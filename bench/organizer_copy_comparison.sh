#!/usr/bin/env bash
# Warm organizer copy and archive of N files of 20-200 KB against the same work done by standard
# tools: b3sum of each source, cp -p, fsync of each copy and b3sum of each copy; and mv of the same
# files plus b3sum of each source.
# usage: bench/organizer_copy_comparison.sh BUILD_DIR [N]
set -euo pipefail
build="$1"; count="${2:-5000}"
work="$(mktemp -d "${TMPDIR:-/tmp}/organizer-bench.XXXXXX")"; trap 'rm -rf "$work"' EXIT
make_sources() {
python3 - "$1" "$count" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(11)
for i in range(count):
    folder = os.path.join(root, f"Artist {i // 50:04d}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"Song {i:06d}.mid"), "wb") as f:
        f.write(rng.randbytes(rng.randint(20 * 1024, 200 * 1024)))
PY
}
now() { date +%s.%N; }

make_sources "$work/tools-source"
find "$work/tools-source" -type f -print0 | xargs -0 cat > /dev/null
start=$(now)
find "$work/tools-source" -type f -print0 | xargs -0 b3sum --no-mmap > /dev/null
mkdir -p "$work/tools-library"
cp -rp "$work/tools-source/." "$work/tools-library/"
find "$work/tools-library" -type f -print0 | xargs -0 sync
find "$work/tools-library" -type f -print0 | xargs -0 b3sum --no-mmap > /dev/null
tools_copy=$(echo "$(now) - $start" | bc)
start=$(now)
find "$work/tools-source" -type f -print0 | xargs -0 b3sum --no-mmap > /dev/null
for folder in "$work/tools-source"/*/; do
  name=$(basename "$folder")
  mkdir -p "$work/tools-archive/$name"
  find "$folder" -type f -print0 | xargs -0 mv -t "$work/tools-archive/$name/"
done
tools_archive=$(echo "$(now) - $start" | bc)

make_sources "$work/source"
find "$work/source" -type f -print0 | xargs -0 cat > /dev/null
out=$("$build/bench/organizer_copy_benchmark" "$work/source" "$work/library" "$work/archive" "$work/data")
echo "$out"
copy=$(echo "$out" | grep '^copy:' | sed -E 's/.*, ([0-9.]+) s/\1/')
archive=$(echo "$out" | grep '^archive:' | sed -E 's/.*, ([0-9.]+) s/\1/')
echo "tools copy: $count files, $tools_copy s"
echo "tools archive: $count files, $tools_archive s"
echo "ratio copy/tools: $(echo "scale=3; $copy / $tools_copy" | bc)"
echo "ratio archive/tools: $(echo "scale=3; $archive / $tools_archive" | bc)"
