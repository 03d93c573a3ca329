#pragma once

#include "app/database/sql.h"

#include <QObject>
#include <QString>
#include <functional>
#include <stop_token>

namespace vq {

class DatabaseManager;

// Runs one list query on its own thread with that thread's connection, so a search over a large
// collection never holds up the window. `finished` is sent last, exactly once.
class SourceListQueryWorker : public QObject {
    Q_OBJECT
public:
    using Query = std::function<SqlRows(DatabaseManager&)>;

    SourceListQueryWorker(DatabaseManager& database, Query query);

    // A query has no steps to stop between; the source only lets the application wait for it.
    std::stop_source stop_source() const { return stop_source_; }

public slots:
    void run();

signals:
    void finished_successfully(const vq::SqlRows& rows);
    void failed(const QString& text);
    void finished();

private:
    DatabaseManager& database_;
    Query query_;
    std::stop_source stop_source_;
};

} // namespace vq
