#!/usr/bin/env python3
"""Writes placeholder_cases.json: the placeholder grammar of interface texts as Python's
string.Formatter and str.format see it. Run once when cases are added; the test reads the
committed table."""
import json
import string

VALUES = {"count": 3, "name": "Ann", "path": "/x/y", "ratio": 0.5}
MARKER = "<invalid-format-string>"

TEXTS = [
    "", "plain", "{count} files", "{count} of {count} in {path}", "{{literal}}", "{{count}}",
    "{{{count}}}", "a {{ b", "a }} b", "}", "{", "a}b", "a{b", "{name", "name}", "{a}}",
    "{{a}", "{}", "{ }", "{0}", "{ count }", "{ a .b}", "{file.name}", "{file[0]}",
    "{file[.]}", "{a[}]}", "{a[}", "{count!r}", "{count!r:>5}", "{count:>5}",
    "{count:{name}}", "{count!}", "{count!rx}", "{count!", "{count:", "{count:{}",
    "{a{b}}", "{\U0001F600}", "{a!\U0001F600}", "{a.b.c} and {a}", "{path}{name}{path}",
    "{ .x}", "{[x]}", "{!r}", "{:}", "Stra\u00dfe {name} \u4e2d", "{na me}", "{ratio}",
    "{name}{{", "}}{name}", "{{}}",
]


def names(text):
    try:
        found = set()
        for _literal, field, _spec, _conversion in string.Formatter().parse(text):
            if field is None:
                continue
            name = field.strip().split(".", 1)[0].split("[", 1)[0]
            if name:
                found.add(name)
        return sorted(found)
    except ValueError:
        return [MARKER]


def fill_comparable(text):
    """Only texts whose fields are plain names: conversions and format specifications are
    ignored when texts are filled here, and names are trimmed."""
    try:
        parsed = list(string.Formatter().parse(text))
    except ValueError:
        return True
    return all(field is None or (not spec and conversion is None and field == field.strip()
                                 and "." not in field and "[" not in field)
               for _literal, field, spec, conversion in parsed)


cases = []
for text in TEXTS:
    case = {"text": text, "names": names(text)}
    if fill_comparable(text):
        try:
            case["filled"] = text.format(**VALUES)
        except (ValueError, KeyError, IndexError):
            case["filled"] = None
    cases.append(case)

with open("placeholder_cases.json", "w", encoding="utf-8") as out:
    json.dump({"values": VALUES, "cases": cases}, out, ensure_ascii=False, indent=4)
    out.write("\n")
