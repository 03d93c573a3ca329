#pragma once

#include <QString>
#include <cstdint>

// A source file as the planners that read it at planning time record it.
namespace vq {

struct PlannedSource {
    QString hash;
    std::int64_t size_bytes = 0;
};

// The file's BLAKE3 digest and size, read now (a source at planning; at execution also a copy
// found at its target). A missing file raises FileNotFoundError; other read errors the OSError
// family.
PlannedSource measure_planned_source(const QString& path);

// The path's last suffix, lower-cased, is one the source folder supports (.kar, .mid, .midi).
bool has_supported_source_suffix(const QString& path);

} // namespace vq
