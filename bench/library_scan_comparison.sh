#!/usr/bin/env bash
# The Organized Library scan of N files in N/10 artist folders against its anchor: `find | sort`
# over the same tree plus the same index upserts fed to the sqlite3 program in one transaction.
# usage: [ROUNDS=5] bench/library_scan_comparison.sh BUILD_DIR [N]
set -euo pipefail
build="$1"; count="${2:-50000}"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
library="$work/library"
python3 - "$library" "$count" "$work/upserts.sql" <<'PY'
import os, sys
root, count, sql_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
for i in range(count):
    folder = os.path.join(root, f"Artist {i // 10:04d}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"Song {i % 10} - Take {i // 10}.mid"), "wb") as f:
        f.write(b"x" * (64 + i % 10))
def q(text):
    return "'" + text.replace("'", "''") + "'"
now = "2026-01-01 00:00:00"
with open(sql_path, "w") as out:
    out.write("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\nBEGIN IMMEDIATE;\n")
    for dirpath, _, names in os.walk(root):
        for name in names:
            path = os.path.join(dirpath, name)
            st = os.stat(path)
            rel = os.path.relpath(path, root)
            out.write(
                "INSERT INTO organized_library_file_index (file_path, root_path, relative_path, "
                "filename, artist_folder, extension, size_bytes, modified_timestamp, status, "
                "first_seen_at, last_seen_at, missing_since) VALUES "
                f"({q(path)}, {q(root)}, {q(rel)}, {q(name)}, {q(rel.split('/')[0])}, '.mid', "
                f"{st.st_size}, {st.st_mtime}, 'ACTIVE', '{now}', '{now}', NULL) "
                "ON CONFLICT(file_path) DO UPDATE SET root_path = excluded.root_path, "
                "relative_path = excluded.relative_path, filename = excluded.filename, "
                "artist_folder = excluded.artist_folder, extension = excluded.extension, "
                "size_bytes = excluded.size_bytes, modified_timestamp = excluded.modified_timestamp, "
                "status = 'ACTIVE', last_seen_at = excluded.last_seen_at, missing_since = NULL;\n")
    out.write("COMMIT;\n")
PY
cat > "$work/schema.sql" <<'SQL'
CREATE TABLE organized_library_file_index (file_path TEXT NOT NULL PRIMARY KEY,
  root_path TEXT NOT NULL, relative_path TEXT NOT NULL, filename TEXT NOT NULL,
  artist_folder TEXT NOT NULL, extension TEXT NOT NULL, size_bytes INTEGER,
  modified_timestamp REAL, status TEXT NOT NULL, first_seen_at DATETIME NOT NULL,
  last_seen_at DATETIME NOT NULL, missing_since DATETIME);
CREATE INDEX ix_root_status ON organized_library_file_index (root_path, status);
CREATE INDEX ix_root_artist ON organized_library_file_index (root_path, artist_folder);
CREATE INDEX ix_relative_path ON organized_library_file_index (relative_path);
CREATE INDEX ix_status ON organized_library_file_index (status);
SQL
# Warm the page cache for both.
find "$library" -type f > /dev/null
# The two in turn, each on a new database, ROUNDS times; the ratio is taken pair by pair.
rounds="${ROUNDS:-5}"
: > "$work/figures"
for round in $(seq "$rounds"); do
  rm -f "$work/anchor.db"*; rm -rf "$work/data"
  sqlite3 "$work/anchor.db" < "$work/schema.sql"
  start=$(date +%s.%N)
  find "$library" -type f | sort > /dev/null
  sqlite3 "$work/anchor.db" < "$work/upserts.sql" > /dev/null
  anchor=$(echo "$(date +%s.%N) - $start" | bc)
  out=$("$build/bench/library_scan_benchmark" "$library" "$work/data")
  echo "$out"
  scan=$(echo "$out" | tail -1 | sed -E 's/.*, ([0-9.]+) s/\1/')
  first_kb=$(echo "$out" | sed -nE 's/^peak memory: ([0-9]+) kB/\1/p')
  rescan_kb=$(echo "$out" | sed -nE 's/^rescan: .*peak memory after it: ([0-9]+) kB/\1/p')
  echo "$scan $anchor $(echo "scale=3; $scan / $anchor" | bc) $first_kb $rescan_kb" >> "$work/figures"
done
# median (min, max) of column $1
spread() { cut -d' ' -f"$1" "$work/figures" | sort -g | awk '{v[NR]=$1} END {printf "%s (min %s, max %s)", v[int((NR+1)/2)], v[1], v[NR]}'; }
echo "$rounds rounds in turn, $count files:"
echo "library scan: $(spread 1) s"
echo "find | sort + sqlite3 upserts: $(spread 2) s"
echo "ratio scan/anchor: $(spread 3)"
echo "peak memory, first scan: $(spread 4) kB; after the rescan: $(spread 5) kB"
