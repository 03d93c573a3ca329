#pragma once

#include "app/database/record_base.h"

#include <vector>

// The record types of the core tables.
namespace vq {

// One ingest run.
struct ScanSession {
    static const RecordTable& table();
};

// One indexed source file.
struct FileRecord {
    static const RecordTable& table();
};

struct ArtistRecord {
    static const RecordTable& table();
};

struct AuditLog {
    static const RecordTable& table();
};

struct DuplicateRecord {
    static const RecordTable& table();
};

struct QuarantineRecord {
    static const RecordTable& table();
};

struct MusicBrainzCache {
    static const RecordTable& table();
};

// Every record table, each after the tables it refers to: the order in which they are created.
const std::vector<const RecordTable*>& record_tables();

} // namespace vq
