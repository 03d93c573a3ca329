#pragma once

#include "app/database/record_base.h"

#include <vector>

// The record types of the core tables.
namespace vq {

// One ingest run.
struct ScanSession {
    static const RecordTable& table();
};

// One indexed source file: the columns that name it and its content, as look-ups by id or path
// hand them on.
struct FileRecord {
    QString id;
    QString filename;
    QString file_path;
    QString extension;
    qint64 file_size_bytes = 0;
    QString file_hash;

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

struct MusicBrainzCacheRecord {
    static const RecordTable& table();
};

// Every record table, each after the tables it refers to: the order in which they are created.
const std::vector<const RecordTable*>& record_tables();

} // namespace vq
