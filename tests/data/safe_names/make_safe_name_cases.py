#!/usr/bin/python3
"""Writes safe_name_cases.json: inputs and the result of every step of the safe-name rule,
computed with Python's own str.strip, unicodedata NFKC, str.translate and re (whose \\s is the
white-space set of the rule). Run with Debian's python3; the inputs are fixed (seeded)."""
import json
import pathlib
import random
import re
import unicodedata

HERE = pathlib.Path(__file__).resolve().parent

PUNCTUATION_TRANSLATION = str.maketrans({
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201b": "'", "\u2032": "'", "\u02bc": "'",
    "\u201c": "", "\u201d": "", "\u201e": "", "\u201f": "", "\u2033": "",
    "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "-", "\u2015": "-",
    "\u2212": "-", "\u2026": "...", "\u00a0": " ", "\u2007": " ", "\u202f": " ",
    "\u2605": " ", "\u272e": " ", "\u2736": " ", "\u2044": " ",
})
INVALID_FILESYSTEM_CHAR_PATTERN = re.compile(r'[<>:"/\\|?*\x00-\x1f]')
MULTIPLE_DOTS_PATTERN = re.compile(r"\.{4,}")
MULTIPLE_DASHES_PATTERN = re.compile(r"\s*-\s*-+\s*")
MULTIPLE_SPACES_PATTERN = re.compile(r"\s+")

HAND_PICKED = [
    "", " ", "\t\n", "...", "-_-", " Up/Down ", "It\u2019s Late", "\u201cHello\u201d",
    "Song\u2026", "A....B", "Rock--Roll", "Rock -- Roll", "Rock\u2010\u2010Roll",
    "Rock\u2014Roll", "Rock \u2014 Roll", "a - - - b", "_Intro_", "What?", "a:b", "a\tb",
    "Part 2.", "\u00bd", "x\u2033", "\uff21\uff22\uff23", "x-_-y", "a\u0085b", "a\u2028b",
    "a\u1680b", "a\u3000\u3000b", "\u0085 edge \u2029", "a\x1cb", "a\x7fb", "a\x00b",
    "Rock - -Roll", "a--", "--a", "a -- -- b", "a----b", "a . . . . b", "a.....", "....a",
    "\u2026\u2026", "a\u2026\u2026b", "\ufb01ve", "Stra\u00dfe", "e\u0301t\u00e9", "\u2460 One",
    "\u216b", "\u337f", "\U0001F600 Smile", "AC\u26a1DC", "\u2605Star\u2605", "1\u20442",
    "a\u2212b", "\u02bcokina", "\u201a\u201b\u201e\u201f", "   multiple   spaces   ",
    "tab\t\tand\n\nnewline", "CON", "a" * 300, "-", "_", ". - _", "\u00a0\u00a0",
    "\u2007x\u202f", "\u2015\u2015", "a\u2011b", "a \u2012 b", "\u2032\u2032",
]

ALPHABET = list("aZ09 -._") + [
    "\t", "\n", "\x0b", "\x1c", "\x85", "\u2028", "\u1680", "\u3000", "\u00a0", "\u2014",
    "\u2013", "\u2010", "\u2026", "<", ">", ":", '"', "/", "\\", "|", "?", "*", "\x00",
    "\x7f", "\u2019", "\u201c", "\u2033", "\u00bd", "\uff21", "\ufb01", "\u00e9", "\u0301",
    "\u2605", "\u272e", "\u2044", "\u00df", "\U0001F600", "\u216b", "\u2460",
]


def steps(value):
    stripped = value.strip()
    width = unicodedata.normalize("NFKC", stripped)
    punctuation = width.translate(PUNCTUATION_TRANSLATION)
    invalid = INVALID_FILESYSTEM_CHAR_PATTERN.sub(" ", punctuation)
    spacing = MULTIPLE_DOTS_PATTERN.sub("...", invalid)
    spacing = MULTIPLE_DASHES_PATTERN.sub(" - ", spacing)
    spacing = MULTIPLE_SPACES_PATTERN.sub(" ", spacing).strip()
    edges = spacing.strip(" .-_")
    return {"input": value, "width": width, "punctuation": punctuation, "invalid": invalid,
            "spacing": spacing, "edges": edges, "result": edges or "Unknown"}


def main():
    rng = random.Random(3108)
    inputs = list(HAND_PICKED)
    for _ in range(200):
        inputs.append("".join(rng.choice(ALPHABET) for _ in range(rng.randint(1, 14))))
    cases = [steps(value) for value in inputs]
    text = "[\n" + ",\n".join(json.dumps(c, ensure_ascii=False) for c in cases) + "\n]\n"
    (HERE / "safe_name_cases.json").write_text(text, encoding="utf-8")
    print(f"unicodedata {unicodedata.unidata_version}: {len(cases)} cases")


if __name__ == "__main__":
    main()
