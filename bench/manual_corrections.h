#pragma once

#include "app/core/path_text.h"
#include "app/database/database_manager.h"
#include "app/source/manual_corrections_service.h"

namespace vq::bench {

// One verified manual correction per indexed file (artist: the parent folder's name, title: the
// file's stem); returns how many.
inline int correct_every_file(DatabaseManager& database) {
    const SqlRows files = database.session_scope([](Session& session) {
        return session.execute(QStringLiteral("SELECT id, file_path FROM files"));
    });
    ManualCorrectionsService corrections(database);
    for (const SqlRow& file : files) {
        const QString path = file.at(1).toString();
        corrections.save_manual_correction_for_file_id(
            file.at(0).toString(), path_name(path_parent(path)), path_stem(path));
    }
    return int(files.size());
}

} // namespace vq::bench
