#!/usr/bin/python3
"""Dumps what python3-mido reads from the MIDI files of three Debian packages.

The packages openttd-openmsx, planetblupi-music-midi and pianobooster ship real MIDI files
written by others. For each of their .mid files this writes the SHA-256 of the file (a test
skips files that differ, for example after a package update) and the metadata map that the
extractor must build, into package_expected.json beside this script.
"""
import hashlib
import json
import pathlib
import subprocess

import mido

from make_midi_fixtures import extract_metadata

HERE = pathlib.Path(__file__).resolve().parent
PACKAGES = ("openttd-openmsx", "planetblupi-music-midi", "pianobooster")


def package_midi_files(package):
    listing = subprocess.run(["dpkg", "-L", package], check=True, capture_output=True, text=True)
    return sorted(p for p in listing.stdout.splitlines()
                  if p.lower().endswith((".mid", ".midi", ".kar")) and pathlib.Path(p).is_file())


def main():
    entries = []
    for package in PACKAGES:
        for name in package_midi_files(package):
            path = pathlib.Path(name)
            entries.append({
                "package": package,
                "path": name,
                "sha256": hashlib.sha256(path.read_bytes()).hexdigest(),
                "metadata": extract_metadata(path),
            })
    # One file per line keeps the dump small and its diffs readable.
    text = "[\n" + ",\n".join(json.dumps(e, ensure_ascii=False) for e in entries) + "\n]\n"
    (HERE / "package_expected.json").write_text(text, encoding="utf-8")
    failed = sum(1 for e in entries if "parse_error" in e["metadata"])
    print(f"mido {mido.__version__}: {len(entries)} files, {failed} with parse_error")


if __name__ == "__main__":
    main()
