#!/usr/bin/python3
"""One-off generator of the expected-value tables in this folder.

Python's standard library implements the same text, path, number, JSON, time-stamp, error-kind
and INI rules as app/core, so it serves as the oracle. Run it once with Debian's /usr/bin/python3
(3.11, Unicode 14.0) and commit the tables; the tests read the tables and never run Python.

    /usr/bin/python3 tests/data/core_rules/generate_core_rules.py

Every table is deterministic (fixed random seeds). Strings are written with ASCII escapes so that
invisible characters stay visible in review.
"""

import configparser
import datetime
import errno
import json
import math
import os
import pathlib
import random
import struct
import sys
import tempfile
import unicodedata
import zoneinfo

HERE = os.path.dirname(os.path.abspath(__file__))
INT64_MIN = -(2**63)
INT64_MAX = 2**63 - 1


def write_table(name, table):
    path = os.path.join(HERE, name)
    with open(path, "w", encoding="ascii") as out:
        out.write(json.dumps(table, indent=1, ensure_ascii=True) + "\n")
    print(f"{name}: {os.path.getsize(path)} bytes")


def assigned(cp):
    return not 0xD800 <= cp <= 0xDFFF and unicodedata.category(chr(cp)) != "Cn"


# ---------------------------------------------------------------------------------------------
# Text rules: white space, code points, case, NFKC, code-point order, strict UTF-8.

SPACES = [chr(cp) for cp in range(0x110000) if chr(cp).isspace()]
# Characters that look like white space or sit next to it but are not in the set.
NOT_SPACES = ["\u200b", "\ufeff", "\u180e", "\u2060", "\u00ad", "\u001b", "\u0008", "\u007f",
              "\u200c", "\u2009\u0301"]
LETTERS = ["a", "Z", "\u00df", "e\u0301", "\U0001f600", "\U0001d11e", "\U0010ffff", "\x00",
           "x y", "\u4e2d", "\u0661"]


def text_tables():
    rng = random.Random(1001)
    curated = ["", " ", "  a  ", "\t\n\x0b\x0c\r a \r\n", "\x1c\x1d\x1e\x1fa\x1f", "\x85a\x85",
               "\xa0a\xa0", "\u3000\u5168\u89d2\u3000", "\u1680\u2000\u200a\u2028\u2029\u202f\u205f",
               "\u200ba\u200b", "\ufeffa\ufeff", "a b\tc\nd\x1ce\x85f\u3000g", "  multiple   blanks  ",
               "\U0001f600 \U0001f600", "\u180ea\u180e", "\x00 \x00", "a\u00a0b", "".join(SPACES),
               "".join(SPACES) + "x" + "".join(SPACES)]
    pieces = SPACES + NOT_SPACES + LETTERS
    texts = curated + ["".join(rng.choice(pieces) for _ in range(rng.randint(0, 8)))
                       for _ in range(220)]
    strip_cases = [{"text": t, "strip": t.strip(), "lstrip": t.lstrip(), "rstrip": t.rstrip(),
                    "strip_blanks": t.strip(" "), "split": t.split(), "length": len(t)}
                   for t in texts]

    slice_texts = ["", "a", "abc", "\U0001f600", "a\U0001f600b\U0001d11ec", "e\u0301\u00df",
                   "\U0001f600" * 5, "0123456789", "\ufeffab\ufeff"] + texts[20:40]
    slices = []
    for t in slice_texts:
        for _ in range(8):
            start, end = rng.randint(-12, 12), rng.randint(-12, 12)
            slices.append({"text": t, "start": start, "end": end, "expected": t[start:end]})
        count = rng.randint(-3, 12)
        slices.append({"text": t, "left": count, "expected": t[:max(count, 0)]})

    case_strings = ["", "Stra\u00dfe", "STRASSE", "\ufb01nance", "\u0130stanbul", "\u0131",
                    "\u039f\u0394\u039f\u03a3", "\u03a3\u0391\u03a3 \u03a3\u0391\u03a3.", "\u03a3",
                    "a\u03a3", "a\u03a3b", "a\u03a3.", "\u03a3a", "\u0149", "\u01c5", "\u0390",
                    "\ufb03", "\u216b", "\u24b6", "\U00010400", "\U0001e900", "\u212a", "\u212b",
                    "\u1e9e", "\u017f", "\u01f0", "\ufb06", "\u2126", "\u1fbc", "\u1fb3", "\u13f8",
                    "\u13a0", "i\u0307", "a\u0301", "MIXED case Text 123", "\u038c\u03a3\u039f",
                    "\U0001f600", "\u00c5ngstr\u00f6m", "\u0587", "\u1f80", "\u00b5", "\u0345",
                    "\u03c2", "\u1e96", "\u0130\u0049\u0131\u0069", "HELLO \u03a3!"]
    special, plain = [], []
    for cp in range(0x110000):
        if not assigned(cp):
            continue
        c = chr(cp)
        mapped = (c.lower(), c.upper(), c.casefold())
        if any(len(m) != 1 for m in mapped):
            special.append(c)
        elif any(m != c for m in mapped):
            plain.append(c)
    chars = special + rng.sample(plain, 320)
    cases = [{"text": t, "lower": t.lower(), "upper": t.upper(), "casefold": t.casefold()}
             for t in case_strings + chars]

    nfkc_strings = ["", "\ufb01", "\u2460", "\uff21\uff42", "\u337f", "\u1e9b\u0323",
                    "a\u0301\u0328", "a\u0328\u0301", "\u1100\u1161\u11a8", "\uac00\u11a8",
                    "\u2126", "\u212b", "\u00bd", "x\u00b2", "\u2028", "\u3000", "\u00a0",
                    "e\u0301", "\u0041\u030a", "\U0001d400", "\ufe64\ufe65", "\u2163", "\u3392",
                    "\u0f77", "\u09cb", "\u1026", "Stra\u00dfe"]
    compat = [chr(cp) for cp in range(0x110000)
              if assigned(cp) and unicodedata.normalize("NFKC", chr(cp)) != chr(cp)]
    nfkc = [{"text": t, "expected": unicodedata.normalize("NFKC", t)}
            for t in nfkc_strings + rng.sample(compat, 260)]

    pool = ["", "a", "A", "ab", "a\x00", "\x7f", "\u00e9", "e\u0301", "\uff5e", "\U0001f600",
            "\ue000", "\ufffd", "\uffff", "\U00010000", "\U0010ffff", "\u00df", "z", "Z", "aa",
            "a\U0001f600", "a\uff5e", "\ud7ff", "\u0100", "\u00ff", "\x01", " ", "\u3000",
            "\U0001d11e", "\uffef", "\ufb01"]
    sort_groups = []
    for _ in range(40):
        group = rng.sample(pool, rng.randint(2, 12))
        sort_groups.append({"input": group, "expected": sorted(group)})

    byte_cases = ["", "61", "00", "7f", "c280", "dfbf", "e0a080", "efbfbf", "f0908080", "f48fbfbf",
                  "c3a9", "e282ac", "f09f9880", "efbbbf61", "efbfbe", "efbfbf", "f48fbfbe",
                  "eda080", "edbfbf", "edaf80edb080", "c080", "c1bf", "e08080", "e09fbf",
                  "f0808080", "f08fbfbf", "f4908080", "f5808080", "f8888080", "fe", "ff", "80",
                  "bf", "c3", "e282", "f09f98", "61e28262", "c3c3a9", "e2e282ac", "f09f9861",
                  "c0af", "e080af", "ed9fbf", "ee8080", "61ff62"]
    for _ in range(120):
        size = rng.randint(1, 6)
        byte_cases.append(bytes(rng.choice([rng.randint(0, 255), rng.randint(0x80, 0xF4)])
                                for _ in range(size)).hex())
    for t in rng.sample(texts, 30):
        byte_cases.append(t.encode("utf-8").hex())
    utf8 = []
    for hexbytes in byte_cases:
        try:
            text = bytes.fromhex(hexbytes).decode("utf-8")
        except UnicodeDecodeError:
            text = None
        utf8.append({"bytes": hexbytes, "text": text})

    write_table("text_rules.json", {
        "strip_space_set": [ord(c) for c in SPACES], "strip": strip_cases, "slices": slices,
        "case": cases, "nfkc": nfkc, "sort": sort_groups, "utf8": utf8})


# ---------------------------------------------------------------------------------------------
# Path texts: written form, name/suffix/stem/parent, join, inside, expand_user, resolve.

def path_tables():
    P = pathlib.PurePosixPath
    rng = random.Random(2002)
    curated = ["", ".", "..", "/", "//", "///", "////", "a", "a/", "a//", "/a", "//a", "///a",
               "//a//b/./c/", "../x", "./x", "x/.", "x/./", "a/../b", "/..", "/../a", ".mid",
               "song.", "song.mid", "song.tar.gz", "a/.mid", "a/b.c/d", "a/b.c/", "..mid", "...",
               "a..", "a...b", "/home/user/Music/\u00c4rger.KAR", "~", "~/x", "a b/c d.mid",
               "C:\\Music\\x.mid", "a/b\\c.d", "dir.with.dots/", "/x/y/z/", "/./", "./", "//./a",
               "//../a", "a//b///c////", " ", " /a", "a /", "x/ .mid", ".hidden.mid",
               "/\U0001f600/\u00df.\u00dfe", "a/./././b", "//a/", "\t/x"]
    parts = ["a", "b.c", "..", ".", "", "~", ".x", "y.", "song.MID", "\u00e9.k", "d d"]
    paths = list(curated)
    for _ in range(160):
        body = "/".join(rng.choice(parts) for _ in range(rng.randint(1, 5)))
        paths.append("/" * rng.choice([0, 0, 1, 1, 2, 3]) + body + rng.choice(["", "", "/", "//"]))
    forms = [{"path": p, "form": str(P(p)), "name": P(p).name, "suffix": P(p).suffix,
              "stem": P(p).stem, "parent": str(P(p).parent), "absolute": P(p).is_absolute()}
             for p in paths]

    bases = ["", "/", "//", "///", "a", "a/", "/a", "//a", "a/b/", "."]
    children = ["", "x", "/x", "//x", "x/", "./x", "../x", "x//y", "."]
    joins = [{"base": b, "child": c, "expected": str(P(b) / c)} for b in bases for c in children]

    inside_pairs = [("/a/b", "/a"), ("/a/bc", "/a/b"), ("/a", "/a"), ("/a/", "/a"), ("/a", "/a/"),
                    ("//a/b", "/a"), ("/a/b", "//a"), ("a/b", "a"), ("/a/b", "a"), ("a", "/a"),
                    ("x", "."), ("/x", "."), ("/a/../b", "/a"), ("/A/b", "/a"), ("/a/./b", "/a/b"),
                    ("/", "/"), ("/a", "/"), ("//a", "/"), ("/a", "//"), ("/ab", "/a"),
                    ("/a/b/c", "/a/b/c/d"), ("", "."), (".", "")]
    for _ in range(120):
        inside_pairs.append((rng.choice(paths), rng.choice(paths)))
    inside = [{"path": p, "folder": f, "expected": P(p).is_relative_to(P(f))}
              for p, f in inside_pairs]

    tilde_paths = ["~", "~/", "~/x", "~//x", "~x", "~/x/../y", "x/~", "/~", "", "~~", " ~",
                   "~no_such_user_vq/x", "~/\u00e9"]
    expansions = []
    saved_home = os.environ.get("HOME")
    for home in ["/home/tester", "/home/tester/", "/"]:
        os.environ["HOME"] = home
        for p in tilde_paths:
            expansions.append({"home": home, "path": p, "expected": os.path.expanduser(p)})
    os.environ["HOME"] = saved_home

    write_table("path_text.json", {"forms": forms, "joins": joins, "inside": inside,
                                   "expand_user": expansions, "resolve": resolve_table()})


def resolve_table():
    """realpath(strict=False) and absolute() over a small tree with links; <root> and <parent>
    stand for the tree's resolved folder and its parent."""
    fixture = {
        "dirs": ["a", "a/b", "c"],
        "files": ["a/f.mid"],
        "links": [["link_ab", "a/b"], ["link_abs", "<root>/a"], ["dangling", "missing_target"],
                  ["loop1", "loop2"], ["loop2", "loop1"], ["self", "self"], ["up", ".."],
                  ["chain", "link_ab"], ["a/b/back", "../../c"]],
    }
    inputs = ["<root>", "<root>/", "<root>/a/b/../f.mid", "<root>/link_ab", "<root>/link_ab/..",
              "<root>/link_ab/../f.mid", "<root>/nonexist/../a", "<root>/dangling",
              "<root>/dangling/x", "<root>/loop1", "<root>/loop1/x", "<root>/self",
              "<root>/up/up", "<root>/chain/x/y", "<root>/a/f.mid/x", "<root>/a//b/./",
              "<root>/link_abs/b/back/z", "<root>/..", "a/b", "link_ab/x", "", ".", "./c/..",
              "missing/../../c", "<root>/c/../link_ab/back", "<root>/missing/../link_ab/..",
              "<root>/loop1/../c", "<root>/link_ab/../loop1/x/..", "<root>/dangling/../c"]
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.realpath(tmp)
        parent = os.path.dirname(root)
        for d in fixture["dirs"]:
            os.makedirs(os.path.join(root, d))
        for f in fixture["files"]:
            open(os.path.join(root, f), "w").close()
        for link, target in fixture["links"]:
            os.symlink(target.replace("<root>", root), os.path.join(root, link))

        def placeholder(text):
            if text == root or text.startswith(root + "/"):
                return "<root>" + text[len(root):]
            if text == parent or text.startswith(parent + "/"):
                return "<parent>" + text[len(parent):]
            return text

        saved = os.getcwd()
        os.chdir(root)
        cases = []
        for text in inputs:
            real = text.replace("<root>", root)
            cases.append({"path": text, "resolved": placeholder(os.path.realpath(real)),
                          "absolute": placeholder(str(pathlib.Path(real).absolute()))})
        os.chdir(saved)
    return {"fixture": fixture, "cases": cases}


# ---------------------------------------------------------------------------------------------
# Numbers: counts, fixed decimals, shortest float text.

def float_text(x):
    if math.isnan(x):
        return "-nan" if math.copysign(1, x) < 0 else "nan"
    return float.hex(x)


def number_tables():
    rng = random.Random(3003)
    counts = [0, 1, -1, 9, 10, 99, 100, 999, 1000, -1000, 9999, 12345, 999999, 1000000,
              2**31 - 1, -(2**31), 2**53, INT64_MAX, INT64_MIN, INT64_MIN + 1, -999, -1001]
    for k in range(19):
        counts += [10**k - 1, 10**k, -(10**k)]
    for _ in range(160):
        counts.append(rng.choice([-1, 1]) * rng.randint(0, 10 ** rng.randint(1, 18)))
    counts = [c for c in counts if INT64_MIN <= c <= INT64_MAX]

    specials = [0.125, 0.375, 2.675, 2.5, 1.5, 0.5, -0.5, -2.5, 1e22, 1e21, 123.456, 0.1, 0.3,
                1 / 3, -0.0, 0.0, 5e-324, 1.7976931348623157e308, 1e15, 1e16, 999.995, 1.005,
                1.0049999, 0.045, 1e-7, -1e-7, 9.5, 10.5, 0.05, math.nan, -math.nan, math.inf,
                -math.inf, 2**53 + 0.0, 1234567.891]
    fixed = []
    for x in specials:
        for d in (0, 1, 2, 3, 6):
            fixed.append({"value": float_text(x), "decimals": d, "expected": "%.*f" % (d, x)})
    for x, d in ((0.1, 17), (0.1, 20), (0.1, 60), (0.1, 400), (-1.7976931348623157e308, 250),
                 (5e-324, 1074), (1e300, 20)):
        fixed.append({"value": float_text(x), "decimals": d, "expected": "%.*f" % (d, x)})
    for _ in range(180):
        x = rng.uniform(-1, 1) * 10 ** rng.randint(-8, 24)
        d = rng.randint(0, 12)
        fixed.append({"value": float_text(x), "decimals": d, "expected": "%.*f" % (d, x)})
    for n in range(1, 40):  # exact binary ties: n/8 and n/16 at the rounding position
        for x, d in ((n / 8, 2), (n / 16, 3), (n / 2, 0)):
            fixed.append({"value": float_text(x), "decimals": d, "expected": "%.*f" % (d, x)})

    values = [0.0, -0.0, 1.0, -1.0, 0.1, 1e-4, 9.999999999999999e-05, 1e-5, 0.00012345, 1e15,
              1e16, 9999999999999998.0, 1.5e16, 123456789012345.67, 2.0**53, 2.0**53 + 2, 1e22,
              1e23, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1 / 3, 2 / 3,
              100.0, 1e100, 0.3, -1.5, math.nan, math.inf, -math.inf, 1234567890123456.8,
              -9999999999999999.0, 0.0001, -0.0001, 0.00009999, 1e-300, 12.0, 1e-7, 4.35,
              2.675, 1e21, 1e-10]
    for _ in range(200):
        x = struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0]
        if math.isfinite(x):
            values.append(x)
    for _ in range(160):
        values.append(rng.choice([-1, 1]) * rng.random() * 10.0 ** rng.randint(-7, 18))
    floats = [{"value": float_text(x), "expected": repr(x)} for x in values]
    write_table("number_text.json", {"counts": [{"value": c, "expected": format(c, ",")}
                                                for c in counts],
                                     "fixed": fixed, "floats": floats})


# ---------------------------------------------------------------------------------------------
# JSON: the stored, pretty and raw forms.

def json_tables():
    rng = random.Random(4004)
    key_pool = ["", "a", "b", "B", "\uff5e", "\U0001f600", "\u00e9", "e", "E", "a\x00b", "\x1f",
                "\x7f", "z", "\ue000", "\ufffd", "\u00df", "_", "1", "\u0100", "\u4e2d",
                "\"q\"", "back\\slash", "\u2028"]
    control_text = "".join(chr(c) for c in range(0x20)) + "\x7f\"\\/\u2028\u2029\U0001f600\u00e9"
    number_pool = [0, -1, 1, INT64_MIN, INT64_MAX, 2**64 - 1, 0.0, -0.0, 1.0, 0.5, 1e15, 1e16,
                   1e-4, 1e-5, 1e22, 123456789012345.67, 2.5e-8, -3.25, 1e300, 5e-324, 100.0]
    scalars = [None, True, False, "", "text", control_text, "\ufeff", "tab\tnew\nline"] + number_pool

    def tree(depth):
        kind = rng.random()
        if depth > 3 or kind < 0.4:
            return rng.choice(scalars)
        if kind < 0.7:
            return [tree(depth + 1) for _ in range(rng.randint(0, 4))]
        return {rng.choice(key_pool): tree(depth + 1) for _ in range(rng.randint(0, 5))}

    deep = 0
    for level in range(20):
        deep = {"level": level, "inner": [deep]}
    trees = [{}, [], {"b": 1, "a": {"d": [], "c": {}}}, {k: i for i, k in enumerate(key_pool)},
             {"\uff5e": 1, "\U0001f600": 2}, {"text": control_text}, number_pool,
             [[[]], [{}], {"": [None]}], deep, {"a": [{"z": 1, "y": 2}, {"x": {"w": 3, "v": 4}}]},
             "only a string", 42, -0.0, None, [1e16, 1e15, 9999999999999998.0]]
    trees += [tree(0) for _ in range(80)]
    sources = [json.dumps(t, ensure_ascii=True) for t in trees]
    sources += ['{"a": 1, "b": 2, "a": 3}', '  [1 , 2 ,\n 3]  ', '{"n": 1E5, "m": -0, "k": 1.0e-7}',
                '"\\ud83d\\ude00"', '{"\\u00e9": "\\u00c9"}']
    cases = []
    for source in sources:
        value = json.loads(source)
        cases.append({"source": source,
                      "stored": json.dumps(value, sort_keys=True, ensure_ascii=False),
                      "pretty": json.dumps(value, indent=4, ensure_ascii=False) + "\n",
                      "raw": json.dumps(value, indent=2, ensure_ascii=False)})
    write_table("json_text.json", {"cases": cases})


# ---------------------------------------------------------------------------------------------
# Time stamps.

def time_tables():
    rng = random.Random(5005)
    epoch = datetime.datetime(1970, 1, 1)
    msecs = [0, 1, 999, 1000, -1, -1000, -62135596800000, 253402300799999, 951782400000,
             951868799999, 1700000000123, 4102444800000, -2208988800001, 1072915200000]
    lo, hi = -62135596800000, 253402300799999
    msecs += [rng.randint(lo, hi) for _ in range(120)]
    msecs += [rng.randint(0, 4102444800000) for _ in range(60)]
    utc = []
    for ms in msecs:
        naive = epoch + datetime.timedelta(milliseconds=ms)
        aware = naive.replace(tzinfo=datetime.timezone.utc)
        utc.append({"msecs": ms,
                    "microsecond": naive.isoformat(sep=" ", timespec="microseconds"),
                    "seconds": naive.isoformat(sep=" ", timespec="seconds"),
                    "iso": aware.isoformat(timespec="seconds")})

    zones = ["UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kathmandu", "Pacific/Kiritimati",
             "America/Los_Angeles", "Australia/Lord_Howe"]
    formats = ["%Y-%m-%d_%H%M%S", "%Y%m%d", "%H:%M:%S", "%%Y literal %%", "export_%Y", "plain"]
    # Around the 2023 transitions of Berlin and Lord Howe, and spread over 1990-2037.
    instants = [1679792399000, 1679792400000, 1698541199000, 1698541200000, 1680359400000,
                1696084200000, 1696087800000]
    instants += [rng.randint(631152000000, 2145916800000) for _ in range(20)]
    local = []
    for zone in zones:
        tz = zoneinfo.ZoneInfo(zone)
        for ms in instants:
            when = datetime.datetime.fromtimestamp(ms / 1000, tz)
            fmt = rng.choice(formats)
            local.append({"zone": zone, "msecs": ms, "format": fmt, "expected": when.strftime(fmt)})
    write_table("time_text.json", {"utc": utc, "local": local})


# ---------------------------------------------------------------------------------------------
# Error kinds of errno values, and the "[Errno N] text: 'path'" message.

def error_tables():
    cases = []
    for number in sorted(set(errno.errorcode) | {0, 200, 4095}):
        error = OSError(number, os.strerror(number), "some/file.mid")
        cases.append({"errno": number, "kind": type(error).__name__, "message": str(error),
                      "bare": str(OSError(number, os.strerror(number)))})
    write_table("errors.json", {"errno": cases})


# ---------------------------------------------------------------------------------------------
# INI files: configparser with its default delimiters and comment prefixes, read from files.
# IniConfig keeps the last of repeated keys or sections (strict=False), expands no "%" and
# returns values trimmed, so the oracle does the same.

INI_CASES = [
    ["[MOUNTS]\nAPP_ROOT = /x\n"],
    ["[MOUNTS]\napp_root: /x\n"],
    ["[mounts]\nAPP_ROOT = /x\n"],
    ["# c\n; c\n[S]\n# k = v\n; k2 = v\nk = v\n"],
    ["[S]\nk=v\n[S2]\nk=w\n"],
    ["[S]\na = 1\nc = 5\n", "[S]\nb = 2\nA = 3\n"],
    ["[MOUNTS]\nAPP_ROOT = /nowhere\n[DATABASE]\nDB_FILENAME = other.db\n",
     "[MOUNTS]\napp_root: /mounted\n"],
    ["[S]\nkey = \nother =\n"],
    ["[S]\n  a = 1\n  b = 2\n"],
    ["[S]\na = line1\n  line2\n\n  line3\n"],
    ["[S]\na = 1\n  # comment inside\n  cont\n"],
    ["[S]\na = x = y\nb : c = d\ne = f : g\n"],
    ["[S]\nno delimiter\n"],
    ["k = v\n[S]\n"],
    ["[S]\n= v\n"],
    ["[S] trailing\nk=v\n"],
    ["[]\nk=v\n"],
    ["[a]b]\nk=v\n"],
    ["[ S ]\nk=v\n"],
    ["[S]\r\nk = v\r\nj = w\r\n"],
    ["[S]\rk = v\rj = w\r"],
    ["[S]\nK = 1\nk = 2\n"],
    ["[S]\n\u00c4\u00d6 = 1\n\u03a3 = 2\n"],
    ["[S]\n\tk\t=\tv\t\n"],
    ["[S]\nk = v # not a comment\nj = w ; neither\n"],
    ["[S]\nk = v\n[S]\nj = w\n"],
    ["[S]\nk = 100%\nj = %(k)s\n"],
    ["[MOUNTS]\nAPP_ROOT = C:\\Users\\x\n"],
    ["[S]\nk = v\n   \n"],
    ["[S]\n  k = v\n    more\n"],
    ["[S]\nk = v\n\n\nj = w"],
    ["[S]\nk =\n  v\n"],
    ["", "# only\n; comments\n"],
    ["[S]\nk = v\n  cont1\n\t cont2\n"],
    ["[S]\na = 1\n  b = 2\n"],
    ["[S]\n    a = 1\n  b = 2\n"],
    ["  [S]\nk = v\n"],
    ["[S]\nk = v\n  [T]\nj = w\n"],
    ["[S]\nk = v", "  indented first line\n"],
    ["[S]\nk = v\n", "[T]\nk = w\n", "[S]\nK = z\n"],
    ["[S]\na:b\nc=:d\n"],
    ["[Section With Spaces]\nKey With Spaces = value with spaces\n"],
    ["[S]\n\u3000k\u3000=\u3000v\u3000\n"],
    ["[S]\nk = v\n\x85\n"],
]


def ini_tables():
    cases = []
    with tempfile.TemporaryDirectory() as tmp:
        for files in INI_CASES:
            parser = configparser.ConfigParser(strict=False, interpolation=None)
            try:
                for i, text in enumerate(files):
                    path = os.path.join(tmp, f"{len(cases)}_{i}.ini")
                    with open(path, "w", encoding="utf-8", newline="") as out:
                        out.write(text)
                    parser.read(path, encoding="utf-8")
            except configparser.Error:
                cases.append({"files": files, "error": True})
                continue
            probes = []
            for section in parser.sections():
                for key in parser[section]:
                    for variant in dict.fromkeys([key, key.upper(), key.title()]):
                        probes.append([section, variant])
                probes.append([section, "missing"])
                probes.append([section.lower(), next(iter(parser[section]), "k")])
                probes.append([section.upper(), next(iter(parser[section]), "k")])
            probes += [["MOUNTS", "APP_ROOT"], ["DATABASE", "DB_FILENAME"], ["S", "k"]]
            expected = []
            for section, key in probes:
                has = parser.has_section(section) and parser.has_option(section, key)
                expected.append({"section": section, "key": key,
                                 "value": parser.get(section, key).strip() if has else None})
            cases.append({"files": files, "error": False, "probes": expected})
    write_table("ini_config.json", {"cases": cases})


if __name__ == "__main__":
    if sys.version_info[:2] != (3, 11) or unicodedata.unidata_version != "14.0.0":
        sys.exit("run this with Debian 12's /usr/bin/python3 (3.11, Unicode 14.0)")
    text_tables()
    path_tables()
    number_tables()
    json_tables()
    time_tables()
    error_tables()
    ini_tables()
