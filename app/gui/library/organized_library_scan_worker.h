#pragma once

#include "app/library/organized_library_filters.h"

#include <QObject>
#include <QString>
#include <memory>
#include <stop_token>

// Scans the Organized Library folder on its own thread (the records are plain values), so the
// page stays responsive over a large collection. `finished` is sent last, exactly once.
namespace vq {

class DatabaseManager;

class OrganizedLibraryScanWorker : public QObject {
    Q_OBJECT

public:
    OrganizedLibraryScanWorker(DatabaseManager& database, QString organized_root);

    std::stop_source stop_source() const { return stop_source_; }

public slots:
    void run();

signals:
    // The records with their search texts folded here too, which takes long over a large
    // library. They travel by pointer: a queued signal copies its arguments, and a large
    // folder's records are worth handing over once.
    void finished_successfully(std::shared_ptr<vq::OrganizedLibrarySearchIndex> scanned);
    void failed(const QString& text);
    void finished();

private:
    DatabaseManager& database_;
    QString organized_root_;
    std::stop_source stop_source_;
};

} // namespace vq
