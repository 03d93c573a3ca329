#pragma once

#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "app/organizer/source_archive.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

// The archive tests' shared world: a source folder, a library and an archive folder with copies
// made through the real copy path.
namespace vq::test {

class SourceArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { db_.initialize_database(); }

    QString source() const { return env_.work() + "/source"; }
    QString library() const { return env_.work() + "/library"; }
    QString archive() const { return env_.work() + "/archive"; }
    ProtectedFolders folders() const { return {source(), library()}; }

    // Writes the files below the source folder and copies them into the library.
    void copied(const std::vector<std::tuple<QString, QString, QString>>& files) {
        for (const auto& [name, artist, title] : files)
            vq::test::write_file(source() + "/" + name, ("MThd " + name).toUtf8());
        vq::test::copy_into_library(db_, source(), library(), files);
    }
    // No copies, no archive records and empty folders, for the next case of a table.
    void start_afresh() {
        db_.session_scope([](Session& s) {
            s.run("DELETE FROM library_organizer_source_archive_actions");
            s.run("DELETE FROM library_organizer_actions");
        });
        QDir(archive()).removeRecursively();
        QDir(source()).removeRecursively();
    }
    SourceArchiveResult archive_all(const QString& root, int limit = 1000) {
        return archive_verified_source_candidates(db_, root, folders(), limit);
    }
    QStringList records() {
        QStringList out;
        for (const SqlRow& row : db_.session_scope([](Session& s) {
                 return s.execute(
                     "SELECT status, message FROM "
                     "library_organizer_source_archive_actions WHERE status <> 'MOVING' "
                     "ORDER BY rowid");
             }))
            out << row.at(0).toString() + ": " + row.at(1).toString();
        return out;
    }
    static QStringList files_below(const QString& folder) {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(folder.size() + 1);
        files.sort();
        return files;
    }

    vq::test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();
};

inline const QString MOVED =
    QStringLiteral("ARCHIVED: Source file moved to MIDI Archive after verified organized copy.");

inline QString error_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        return error_text(e);
    }
    return {};
}

inline int files_in(const QString& folder) {
    return int(QDir(folder).entryList(QDir::Files).size());
}

inline int scalar_int(DatabaseManager& db, const QString& sql) {
    return db.session_scope([&](Session& s) { return s.scalar(sql).toInt(); });
}

// Swaps two names back and forth until stopped, as another program might while a run works.
class NameSwapper {
public:
    NameSwapper(const QString& a, const QString& b)
        : a_(QFile::encodeName(a)), b_(QFile::encodeName(b)), thread_([this] {
              while (!stop_)
                  if (::renameat2(AT_FDCWD, a_.constData(), AT_FDCWD, b_.constData(),
                                  RENAME_EXCHANGE) == 0)
                      swaps_ = swaps_ + 1;
          }) {}
    // Stops with both names as they were.
    ~NameSwapper() {
        stop_ = true;
        thread_.join();
        if (swaps_ % 2)
            ::renameat2(AT_FDCWD, a_.constData(), AT_FDCWD, b_.constData(), RENAME_EXCHANGE);
    }
    int swaps() const { return swaps_; }

private:
    QByteArray a_, b_;
    std::atomic<bool> stop_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

} // namespace vq::test
