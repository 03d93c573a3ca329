#!/usr/bin/python3
"""Writes the MIDI fixtures of the extractor tests and what python3-mido reads from them.

Run from anywhere with Debian's python3 and python3-mido; it rewrites fixtures/*.mid|.kar and
fixtures_expected.json beside this script. The expectations hold, per file, mido's view of
every message (type, delta time and the fields our reader keeps) and the metadata map that the
extractor must build from those messages.
"""
import json
import pathlib
import struct

import mido
from mido import Message, MetaMessage, MidiFile, MidiTrack
from mido.midifiles import meta

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"

GENERAL_MIDI_INSTRUMENTS = {
    0: "Acoustic Grand Piano", 1: "Bright Acoustic Piano", 2: "Electric Grand Piano",
    3: "Honky-tonk Piano", 4: "Electric Piano 1", 5: "Electric Piano 2", 6: "Harpsichord",
    7: "Clavi", 24: "Nylon Guitar", 25: "Steel Guitar", 26: "Jazz Guitar", 27: "Clean Guitar",
    28: "Muted Guitar", 29: "Overdrive Guitar", 30: "Distortion Guitar", 31: "Guitar Harmonics",
    32: "Acoustic Bass", 33: "Electric Bass Finger", 34: "Electric Bass Pick", 40: "Violin",
    41: "Viola", 42: "Cello", 48: "Strings", 49: "Slow Strings", 50: "Synth Strings",
    56: "Trumpet", 57: "Trombone", 60: "French Horn", 64: "Soprano Sax", 65: "Alto Sax",
    66: "Tenor Sax", 73: "Flute", 80: "Square Lead", 81: "Saw Lead", 88: "Fantasia Pad",
    89: "Warm Pad", 96: "Rain FX", 104: "Sitar", 118: "Synth Drum",
}

# The fields our reader keeps, by message type; text-like events keep their text as "text".
READER_FIELDS = {
    "note_on": ("channel", "note", "velocity"),
    "note_off": ("channel", "note", "velocity"),
    "polytouch": ("channel", "note", "value"),
    "control_change": ("channel", "control", "value"),
    "program_change": ("channel", "program"),
    "aftertouch": ("channel", "value"),
    "pitchwheel": ("channel",),
    "channel_prefix": ("channel",),
    "set_tempo": ("tempo",),
    "time_signature": ("numerator", "denominator"),
}
TEXT_FIELDS = {"text": "text", "copyright": "text", "lyrics": "text", "marker": "text",
               "cue_marker": "text", "track_name": "name", "instrument_name": "name",
               "device_name": "name", "key_signature": "key"}


def name_unknown_keys():
    """Our reader names a key signature that names no key and reads on, where mido raises."""
    decode = meta.MetaSpec_key_signature.decode

    def decode_or_name(self, message, data):
        try:
            decode(self, message, data)
        except meta.KeySignatureError:
            # Past the attribute check, which knows only the named keys.
            vars(message)["key"] = f"unknown (sharps {meta.signed('byte', data[0])}, mode {data[1]})"

    meta.MetaSpec_key_signature.decode = decode_or_name


name_unknown_keys()


def has_channel(msg):
    """Only 0-15 are channels; mido keeps any channel-prefix byte as the channel."""
    return hasattr(msg, "channel") and msg.channel <= 15


def reader_view(midi):
    tracks = []
    for track in midi.tracks:
        messages = []
        for msg in track:
            entry = {"type": msg.type, "time": msg.time}
            for field in READER_FIELDS.get(msg.type, ()):
                if field != "channel" or has_channel(msg):
                    entry[field] = getattr(msg, field)
            if msg.type in TEXT_FIELDS:
                entry["text"] = getattr(msg, TEXT_FIELDS[msg.type])
            messages.append(entry)
        tracks.append(messages)
    return {"type": midi.type, "ticks_per_beat": midi.ticks_per_beat, "tracks": tracks}


def extract_metadata(path):
    """The extractor's metadata map, built from the messages mido reads."""
    result = {"filename": path.name, "track_count": 0, "type": None, "ticks_per_beat": None,
              "track_names": [], "text_events": [], "copyright": [], "lyrics": [],
              "tempo_bpm": [], "time_signatures": [], "key_signatures": [], "sysex_count": 0,
              "total_notes": 0, "has_drums": False, "tracks": []}
    try:
        midi = MidiFile(str(path))
        result["type"] = midi.type
        result["ticks_per_beat"] = midi.ticks_per_beat
        result["track_count"] = len(midi.tracks)
        for index, track in enumerate(midi.tracks):
            info = {"track_index": index, "track_name": None, "channels": set(),
                    "instruments": set(), "note_count": 0, "volume_changes": [],
                    "pan_changes": [], "has_sustain": False, "message_count": 0}
            for msg in track:
                info["message_count"] += 1
                if has_channel(msg):
                    info["channels"].add(msg.channel)
                    if msg.channel == 9:
                        result["has_drums"] = True
                if msg.type == "track_name":
                    info["track_name"] = msg.name
                    result["track_names"].append(msg.name)
                elif msg.type == "text":
                    result["text_events"].append(msg.text)
                elif msg.type == "lyrics":
                    result["lyrics"].append(msg.text)
                elif msg.type == "copyright":
                    result["copyright"].append(msg.text)
                elif msg.type == "set_tempo":
                    result["tempo_bpm"].append(round(60000000 / msg.tempo, 2))
                elif msg.type == "time_signature":
                    result["time_signatures"].append(f"{msg.numerator}/{msg.denominator}")
                elif msg.type == "key_signature":
                    result["key_signatures"].append(msg.key)
                elif msg.type == "program_change":
                    info["instruments"].add(GENERAL_MIDI_INSTRUMENTS.get(
                        msg.program, f"Unknown Program {msg.program}"))
                elif msg.type == "control_change":
                    if msg.control == 7:
                        info["volume_changes"].append(msg.value)
                    elif msg.control == 10:
                        info["pan_changes"].append(msg.value)
                    elif msg.control == 64:
                        info["has_sustain"] = True
                elif msg.type == "note_on" and msg.velocity > 0:
                    info["note_count"] += 1
                    result["total_notes"] += 1
                elif msg.type == "sysex":
                    result["sysex_count"] += 1
            info["channels"] = sorted(info["channels"])
            info["instruments"] = sorted(info["instruments"])
            result["tracks"].append(info)
    except Exception as error:  # the map records any failure, as the extractor does
        result["parse_error"] = str(error)
    return result


def smf(fmt, division, tracks, between=b""):
    """Hand-built file: `tracks` are raw event bytes; `between` goes after the first track."""
    data = b"MThd" + struct.pack(">LhHh", 6, fmt, len(tracks), division)
    for index, events in enumerate(tracks):
        data += b"MTrk" + struct.pack(">L", len(events)) + events
        if index == 0:
            data += between
    return data


def save(midi, name):
    midi.save(str(FIXTURES / name))


def type0_drums():
    midi = MidiFile(type=0, ticks_per_beat=96)
    track = MidiTrack([
        MetaMessage("track_name", name="Groove"),
        MetaMessage("set_tempo", tempo=500000),
        MetaMessage("time_signature", numerator=4, denominator=4),
        Message("program_change", channel=0, program=4),
        Message("note_on", channel=9, note=36, velocity=100),
        Message("note_on", channel=0, note=60, velocity=80),
        Message("note_on", channel=9, note=36, velocity=0, time=48),
        Message("note_on", channel=9, note=38, velocity=90),
        Message("note_off", channel=0, note=60, velocity=0, time=48),
        Message("note_on", channel=9, note=38, velocity=0),
    ])
    midi.tracks.append(track)
    save(midi, "type0_drums.mid")


def type1_band():
    midi = MidiFile(type=1, ticks_per_beat=480)
    conductor = MidiTrack([
        MetaMessage("track_name", name="Conductor"),
        MetaMessage("copyright", text="(c) 1999 Nobody"),
        MetaMessage("set_tempo", tempo=600000),
        MetaMessage("time_signature", numerator=3, denominator=4),
        MetaMessage("key_signature", key="Bb"),
    ])
    piano = MidiTrack([
        MetaMessage("track_name", name="Piano"),
        Message("program_change", channel=0, program=0),
        Message("program_change", channel=0, program=0, time=10),
        Message("control_change", channel=0, control=7, value=100),
        Message("control_change", channel=0, control=10, value=64),
        Message("control_change", channel=0, control=64, value=0),
        Message("note_on", channel=0, note=64, velocity=70),
        Message("note_on", channel=0, note=64, velocity=0, time=240),
    ])
    bass = MidiTrack([
        MetaMessage("track_name", name="Bass"),
        Message("program_change", channel=1, program=33),
        Message("program_change", channel=1, program=19),
        Message("control_change", channel=1, control=7, value=90),
        Message("control_change", channel=1, control=7, value=95, time=100),
        Message("note_on", channel=1, note=40, velocity=100),
        Message("note_off", channel=1, note=40, velocity=64, time=480),
    ])
    strings = MidiTrack([
        MetaMessage("track_name", name="Strings"),
        Message("program_change", channel=2, program=48),
        Message("program_change", channel=3, program=127),
        Message("control_change", channel=2, control=10, value=20),
        Message("control_change", channel=3, control=10, value=108),
        Message("control_change", channel=2, control=1, value=5),
        Message("pitchwheel", channel=2, pitch=-200),
        Message("note_on", channel=2, note=67, velocity=1),
        Message("note_on", channel=3, note=71, velocity=127),
    ])
    midi.tracks.extend([conductor, piano, bass, strings])
    save(midi, "type1_band.mid")


def karaoke():
    midi = MidiFile(type=1, ticks_per_beat=120)
    midi.tracks.append(MidiTrack([
        MetaMessage("text", text="@KMIDI KARAOKE FILE"),
        MetaMessage("set_tempo", tempo=461538),
    ]))
    midi.tracks.append(MidiTrack([
        MetaMessage("track_name", name="Words"),
        MetaMessage("text", text="@LENGL"),
        MetaMessage("text", text="@TSome Song"),
        MetaMessage("text", text="@TSome Artist"),
        MetaMessage("text", text="\\Twin", time=120),
        MetaMessage("text", text="kle ", time=60),
        MetaMessage("text", text="/twin", time=60),
    ]))
    midi.tracks.append(MidiTrack([
        MetaMessage("track_name", name="Melody"),
        Message("program_change", channel=0, program=73),
        Message("note_on", channel=0, note=72, velocity=90),
        Message("note_on", channel=0, note=72, velocity=0, time=60),
    ]))
    save(midi, "twinkle.kar")


def lyrics_latin1():
    midi = MidiFile(type=0, ticks_per_beat=192)
    midi.tracks.append(MidiTrack([
        MetaMessage("track_name", name="Caf\u00e9 M\u00fcller"),
        MetaMessage("copyright", text="\u00a9 Gr\u00fc\u00dfe"),
        MetaMessage("lyrics", text="D\u00e9j\u00e0 "),
        MetaMessage("lyrics", text="vu", time=96),
        MetaMessage("lyrics", text="", time=96),
        MetaMessage("text", text="\u00bfQu\u00e9?\u00ff"),
        Message("note_on", channel=5, note=60, velocity=64),
        Message("note_off", channel=5, note=60, time=96),
    ]))
    save(midi, "lyrics_latin1.mid")


def tempos():
    midi = MidiFile(type=1, ticks_per_beat=96)
    tempo_values = [500000, 600000, 428571, 333333, 461538, 1, 0xFFFFFF, 700001, 545454, 480000]
    midi.tracks.append(MidiTrack(
        [MetaMessage("set_tempo", tempo=t, time=96) for t in tempo_values]))
    midi.tracks.append(MidiTrack([MetaMessage("set_tempo", tempo=375000)]))
    save(midi, "tempos.mid")


def signatures():
    midi = MidiFile(type=1, ticks_per_beat=96)
    midi.tracks.append(MidiTrack([
        MetaMessage("time_signature", numerator=6, denominator=8),
        MetaMessage("time_signature", numerator=2, denominator=2, time=96),
        MetaMessage("time_signature", numerator=7, denominator=16, time=96),
        MetaMessage("time_signature", numerator=5, denominator=1, time=96),
        MetaMessage("time_signature", numerator=255, denominator=2 ** 20, time=96),
        MetaMessage("key_signature", key="C"),
        MetaMessage("key_signature", key="F#m"),
        MetaMessage("key_signature", key="Cb"),
        MetaMessage("key_signature", key="C#"),
        MetaMessage("key_signature", key="A#m"),
        MetaMessage("key_signature", key="Abm"),
    ]))
    save(midi, "signatures.mid")


def sysex_and_escape():
    gm_on = bytes([0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7])
    gs_reset = bytes([0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7])
    escape = bytes([0xF7, 0x02, 0x7F, 0x7F])
    events = (b"\x00" + gm_on + b"\x00" + gs_reset + b"\x10" + escape
              + b"\x00\xC9\x10" + b"\x00\x99\x24\x64" + b"\x30\x24\x00" + b"\x00\xFF\x2F\x00")
    (FIXTURES / "sysex_and_escape.mid").write_bytes(smf(0, 96, [events]))


def meta_zoo():
    midi = MidiFile(type=1, ticks_per_beat=240)
    midi.tracks.append(MidiTrack([
        MetaMessage("sequence_number", number=7),
        MetaMessage("track_name", name="First name"),
        MetaMessage("instrument_name", name="Lead Vox"),
        MetaMessage("marker", text="Verse"),
        MetaMessage("cue_marker", text="Cue 1"),
        MetaMessage("device_name", name="Port A"),
        MetaMessage("midi_port", port=1),
        MetaMessage("channel_prefix", channel=9),
        MetaMessage("smpte_offset", frame_rate=25, hours=1),
        MetaMessage("sequencer_specific", data=(0x43, 0x7B, 0x01)),
        MetaMessage("track_name", name="Second name", time=480),
    ]))
    save(midi, "meta_zoo.mid")
    # An unknown meta type (0x08, program name) and a zero-length sequence number, by hand.
    events = (b"\x00\xFF\x00\x00" + b"\x00\xFF\x08\x05Piano" + b"\x00\xFF\x60\x02\x01\x02"
              + b"\x00\xFF\x03\x04Solo" + b"\x00\xFF\x2F\x00")
    (FIXTURES / "unknown_meta.mid").write_bytes(smf(0, 96, [events]))


def running_status():
    # Running status across channel messages and across meta events, note-on with velocity 0,
    # polytouch, aftertouch and pitch wheel, and a real-time clock byte.
    events = (b"\x00\x90\x3C\x40" b"\x10\x3E\x40" b"\x10\x3C\x00"
              b"\x00\xFF\x01\x03mid" b"\x00\x40\x41"
              b"\x00\xA3\x3C\x22" b"\x05\x3C\x23"
              b"\x00\xD4\x10" b"\x05\x11"
              b"\x00\xE5\x00\x40" b"\x05\x7F\x7F"
              b"\x00\xB6\x40\x7F" b"\x00\x07\x64" b"\x00\x0A\x20" b"\x00\xF8"
              b"\x81\x00\x80\x3E\x00" b"\x00\xFF\x2F\x00")
    (FIXTURES / "running_status.mid").write_bytes(smf(0, 384, [events]))


def type2_patterns():
    midi = MidiFile(type=2, ticks_per_beat=48)
    for pattern in range(3):
        midi.tracks.append(MidiTrack([
            MetaMessage("track_name", name=f"Pattern {pattern + 1}"),
            MetaMessage("set_tempo", tempo=400000 + pattern * 50000),
            Message("note_on", channel=pattern, note=50 + pattern, velocity=60),
            Message("note_on", channel=pattern, note=50 + pattern, velocity=0, time=24),
        ]))
    save(midi, "type2_patterns.mid")


def sixteen_channels():
    midi = MidiFile(type=1, ticks_per_beat=96)
    track = MidiTrack([MetaMessage("track_name", name="Everything")])
    for channel in range(16):
        track.append(Message("program_change", channel=channel, program=channel * 8))
        track.append(Message("control_change", channel=channel, control=7, value=channel * 8))
        track.append(Message("note_on", channel=channel, note=60, velocity=channel))
    midi.tracks.append(track)
    save(midi, "sixteen_channels.mid")


def odd_headers():
    # SMPTE time division (25 frames, 40 ticks), an empty track chunk and a long header chunk.
    events = b"\x00\x90\x30\x40" b"\x60\x30\x00" b"\x00\xFF\x2F\x00"
    (FIXTURES / "smpte_division.mid").write_bytes(smf(1, -(25 << 8) + 40, [events, b""]))
    data = (b"MThd" + struct.pack(">LhHh", 10, 0, 1, 96) + b"\x00\x00\x00\x00"
            + b"MTrk" + struct.pack(">L", len(events)) + events)
    (FIXTURES / "long_header.mid").write_bytes(data)


def tempo_zero():
    # The examination stops at the tempo of 0: the first track is kept, the texts of the second
    # before the stop stay in the lists, the second track itself is not added.
    midi = MidiFile(type=1, ticks_per_beat=96)
    midi.tracks.append(MidiTrack([
        MetaMessage("track_name", name="Intro"),
        MetaMessage("set_tempo", tempo=500000),
        Message("note_on", channel=0, note=60, velocity=50),
    ]))
    midi.tracks.append(MidiTrack([
        MetaMessage("track_name", name="Broken"),
        MetaMessage("lyrics", text="before"),
        Message("note_on", channel=9, note=35, velocity=50),
        MetaMessage("set_tempo", tempo=0),
        MetaMessage("lyrics", text="after"),
    ]))
    midi.tracks.append(MidiTrack([MetaMessage("track_name", name="Never seen")]))
    save(midi, "tempo_zero.mid")


def odd_key_and_prefix():
    # A key that names no key (-1 sharps, mode 255, as found in real files) before the texts,
    # one of nine sharps, and channel prefixes of 200, 16 and 3.
    events = (b"\x00\xFF\x02\x09(c) 1954." + b"\x00\xFF\x59\x02\xFF\xFF"
              + b"\x00\xFF\x03\x11On the Waterfront" + b"\x00\xFF\x20\x01\xC8"
              + b"\x00\xFF\x20\x01\x10" + b"\x00\xFF\x20\x01\x03" + b"\x00\xFF\x59\x02\x09\x00"
              + b"\x00\x93\x3C\x40" + b"\x00\xFF\x2F\x00")
    (FIXTURES / "odd_key_and_prefix.mid").write_bytes(smf(0, 96, [events]))


def main():
    FIXTURES.mkdir(exist_ok=True)
    for make in (type0_drums, type1_band, karaoke, lyrics_latin1, tempos, signatures,
                 sysex_and_escape, meta_zoo, running_status, type2_patterns, sixteen_channels,
                 odd_headers, tempo_zero, odd_key_and_prefix):
        make()
    expected = {}
    for path in sorted(FIXTURES.iterdir()):
        midi = MidiFile(str(path))
        expected[path.name] = {"reader": reader_view(midi), "metadata": extract_metadata(path)}
    text = json.dumps(expected, indent=1, ensure_ascii=False) + "\n"
    (HERE / "fixtures_expected.json").write_text(text, encoding="utf-8")
    print(f"mido {mido.__version__}: {len(expected)} fixtures")


if __name__ == "__main__":
    main()
