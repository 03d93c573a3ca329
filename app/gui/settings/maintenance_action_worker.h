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
    using Job = std::function<MaintenanceOutcome()>;

    explicit MaintenanceActionWorker(Job job) : job_(std::move(job)) {}

    // The actions run to their end; the source is there for the thread registry.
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
