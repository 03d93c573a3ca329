#pragma once

#include <QObject>
#include <QVariant>
#include <functional>
#include <stop_token>

namespace vq {

// Runs one long organizer operation (executing copies, moving sources, deleting archive files)
// on its own thread by the worker-thread pattern. `finished` is sent last, exactly once.
class OrganizerTaskWorker : public QObject {
    Q_OBJECT

public:
    using Task = std::function<QVariant(const std::stop_token&)>;

    explicit OrganizerTaskWorker(Task task);

    std::stop_source stop_source() const { return stop_source_; }

public slots:
    void run();

signals:
    void finished_successfully(const QVariant& result);
    // "Kind: message" of what ended the operation.
    void failed(const QString& text);
    void finished();

private:
    Task task_;
    std::stop_source stop_source_;
};

} // namespace vq
