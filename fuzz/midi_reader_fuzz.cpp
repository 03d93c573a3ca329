// Any bytes given to the MIDI reader and the metadata examination either give a result or a
// vq::Error; anything else (a crash, a sanitizer report, another exception) is a fault.
#include "app/core/errors.h"
#include "app/source/midi_file_reader.h"
#include "app/source/midi_metadata_service.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const vq::MidiFile file =
            vq::parse_midi_data(QByteArrayView(data, static_cast<qsizetype>(size)));
        vq::MidiMetadata metadata;
        vq::MidiMetadataService::examine_midi_file(file, metadata);
        (void)metadata.to_json();
    } catch (const vq::Error&) {
    }
    return 0;
}
