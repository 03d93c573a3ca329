#pragma once

#include "app/dashboard/dashboard_summary.h"

#include <QObject>
#include <QStringList>
#include <stop_token>

// Builds the dashboard summary and the ticker names on a worker thread: both walk folders that
// grow with the collection. `finished` is sent last, exactly once.
namespace vq {

class DatabaseManager;

class DashboardSummaryWorker : public QObject {
    Q_OBJECT

public:
    explicit DashboardSummaryWorker(DatabaseManager& database);

    // The walks have no steps to stop between; the source only satisfies the thread registry.
    std::stop_source stop_source() const { return stop_source_; }

public slots:
    void run();

signals:
    void finished_successfully(const vq::DashboardSummary& summary,
                               const QStringList& artist_names);
    void failed(const QString& text);
    void finished();

private:
    DatabaseManager& database_;
    std::stop_source stop_source_;
};

} // namespace vq
