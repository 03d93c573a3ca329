#!/usr/bin/env python3
"""Writes similarity_ratio_table.json: pairs of texts with the ratio of the standard sequence
matcher in both argument orders (difflib.SequenceMatcher(None, a, b).ratio()).

Run once by hand; the program never depends on python. The seed is fixed, so running it again
gives the same table.
"""
import difflib
import json
import random
from pathlib import Path

ALPHABETS = [
    "ab",
    "abc ",
    "abcdefghijklmnopqrstuvwxyz",
    "abcdefghijklmnopqrstuvwxyz0123456789 &-'",
    "ABCabc123",
    "éèßàÿÀÖøæ ab",
    "日本語の歌手",
    "\U0001F3B5\U0001F600a\u00e9\u0301",  # astral code points and a combining mark
    "gloomypines blueharbour",
]

rng = random.Random(20240611)


def random_text(length, alphabet):
    return "".join(rng.choice(alphabet) for _ in range(length))


def mutate(text, alphabet, edits):
    chars = list(text)
    for _ in range(edits):
        op = rng.randrange(3)
        pos = rng.randrange(len(chars) + 1)
        if op == 0 or not chars:
            chars.insert(pos, rng.choice(alphabet))
        elif op == 1:
            del chars[min(pos, len(chars) - 1)]
        else:
            chars[min(pos, len(chars) - 1)] = rng.choice(alphabet)
    return "".join(chars)


def repetitive_text(length, alphabet):
    unit = random_text(rng.randint(1, 4), alphabet)
    return (unit * (length // len(unit) + 1))[:length]


def random_length():
    roll = rng.random()
    if roll < 0.55:
        return rng.randint(0, 30)
    if roll < 0.75:
        return rng.randint(31, 150)
    if roll < 0.9:
        return rng.randint(190, 260)
    return rng.choice([199, 200, 201])


pairs = [("", ""), ("", "a"), ("abc", "abc"), ("gloomypines", "gloomypine"), ("abcd", "bcda")]
for _ in range(1800):
    alphabet = rng.choice(ALPHABETS)
    kind = rng.randrange(4)
    if kind == 0:
        a, b = random_text(random_length(), alphabet), random_text(random_length(), alphabet)
    elif kind == 1:
        a = random_text(random_length(), alphabet)
        b = mutate(a, alphabet, rng.randint(1, max(1, len(a) // 4)))
    elif kind == 2:
        a = repetitive_text(random_length(), alphabet)
        b = mutate(repetitive_text(random_length(), alphabet), alphabet, rng.randint(0, 6))
    else:
        # Second text of 200 or more elements with popular elements, first text short or long.
        b = mutate(repetitive_text(rng.randint(200, 260), alphabet), alphabet, rng.randint(0, 20))
        a = random_text(random_length(), alphabet)
    if rng.random() < 0.5:
        a, b = b, a
    pairs.append((a, b))

cases = [
    [a, b, difflib.SequenceMatcher(None, a, b).ratio(), difflib.SequenceMatcher(None, b, a).ratio()]
    for a, b in pairs
]
out = Path(__file__).with_name("similarity_ratio_table.json")
out.write_text(json.dumps({"cases": cases}, ensure_ascii=False, indent=0) + "\n", encoding="utf-8")
print(f"wrote {len(cases)} pairs to {out.name}")
