#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <stop_token>

namespace vq {

// What one finished maintenance action shows: its report and its outcome status, whose text is
// looked up on the GUI thread.
struct MaintenanceOutcome {
    enum class Kind { Plain, Warning, Error };

    QString report;
    Kind kind = Kind::Plain;
    QString status_key;
    QVariantMap values;
};

// Runs one maintenance action on its own thread (start_worker_thread): `succeeded` with the
// outcome or `failed` with the error's "Kind: message", then `finished`, exactly once.
class MaintenanceActionWorker : public QObject {
    Q_OBJECT

public:
    // Given the worker's stop token: a long job ends early when the tab or the application
    // closes.
    using Job = std::function<MaintenanceOutcome(const std::stop_token&)>;

    explicit MaintenanceActionWorker(Job job) : job_(std::move(job)) {}

    std::stop_source stop_source() const { return stop_source_; }

public slots:
    void run();

signals:
    void succeeded(const vq::MaintenanceOutcome& outcome);
    void failed(const QString& text);
    void finished();

private:
    Job job_;
    std::stop_source stop_source_;
};

} // namespace vq
