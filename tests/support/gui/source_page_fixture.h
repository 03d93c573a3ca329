#pragma once

#include "support/core/player_fixture.h"
#include "support/core/test_environment.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vq::test {

// A database with an indexed source folder, and a stand-in synthesizer that logs the files it is
// asked to play, for the pages over the index.
class SourcePageTest : public ::testing::Test {
protected:
    SourcePageTest();
    ~SourcePageTest() override;

    // Writes the files below the source folder (each holding a minute of notes) and indexes it.
    void index_files(const QStringList& relative_paths);
    QString source_path(const QString& relative_path) const;
    void run_sql(const QString& sql);
    // The files the stand-in synthesizer was started with, in order.
    QStringList played_files() const;

    TestEnvironment env_{true};
    QString source_;

private:
    std::unique_ptr<ScopedEnv> path_;
};

} // namespace vq::test
