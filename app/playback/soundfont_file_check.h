#pragma once

#include <QString>
#include <optional>

// Whether a SoundFont file can be what it claims to be, before and after the synthesizer tries
// it. FluidSynth goes on running when a SoundFont does not load, so neither its start nor its
// exit status tells.
namespace vq {

// Why the file cannot be a whole SoundFont, or none: it must be a RIFF form of type "sfbk" (SF2
// and SF3 alike) whose declared size does not run past the end of the file.
std::optional<QString> soundfont_header_problem(const QString& path);

// Whether the synthesizer's error output says that it could not load `soundfont`. A MIDI file it
// cannot identify is reported in words of the same kind and is not taken for the SoundFont.
bool reports_soundfont_load_failure(const QString& error_output, const QString& soundfont);

} // namespace vq
