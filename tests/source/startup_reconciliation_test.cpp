/*
 * Checks the summary made at startup from the configured folders, the files on disk and the index,
 * along with the short texts shown to the user. Most tests build folders, pass their paths as JSON
 * settings and compare the resulting status. Where an index is needed, ScanIngestService fills it
 * first, so the summary is compared with what a real scan stores. The probe test calls
 * probe_midi_folder directly to set its limits by hand.
 */
#include "app/database/database_manager.h"
#include "app/source/scan_ingest_service.h"
#include "app/source/startup_reconciliation_service.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vq;

namespace {

// Each test gets a fresh environment and an empty index. Folders are created only when a test asks
// for them, so a missing folder is simply one that was never made.
class StartupCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<vq::test::TestEnvironment>(true);
        database_manager().initialize_database();
    }
    QString folder(const QString& name) {
        const QString path = env_->work() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
    // Names run from f0 upward and each file holds the same single byte. A count such as "3
    // indexed" therefore also shows that files with equal content are counted separately.
    void files(const QString& folder_path, int count,
               const QString& suffix = QStringLiteral(".mid")) {
        for (int i = 0; i < count; ++i)
            vq::test::write_file(folder_path + QStringLiteral("/f%1%2").arg(i).arg(suffix), "x");
    }
    std::unique_ptr<vq::test::TestEnvironment> env_;
};

} // namespace

TEST_F(StartupCheckTest, NothingConfiguredIsSetupNeeded) {
    // An empty settings object stands for a first start: it gives setup_needed, which is distinct
    // from the needs_attention of a configured folder with a problem.
    const auto summary = get_startup_reconciliation_summary(database_manager(), Json::object());
    EXPECT_EQ(summary.source_folder.status, "not_configured");
    EXPECT_EQ(summary.midi_archive_folder.status, "not_configured");
    EXPECT_EQ(summary.overall_status, "setup_needed");
    EXPECT_EQ(summarize_startup_check_for_splash(summary), "First-run setup is ready.");
    const DashboardSourceState dashboard = summary.to_dashboard_dict();
    EXPECT_FALSE(dashboard.source_root_configured);
    EXPECT_EQ(dashboard.startup_reconciliation_status, "setup_needed");
    EXPECT_EQ(dashboard.startup_midi_archive_folder_status, "not_configured");
}

TEST_F(StartupCheckTest, SourceIndexStatusFollowsDiskAndIndex) {
    const QString source = folder("source");
    const QString library = folder("library");
    // The upper-case suffix shows that both the disk check and the ingest ignore the case of the
    // extension.
    files(source, 3, ".MID");
    Json settings = {{"midi_source_root", source.toStdString()},
                     {"organized_library_output_root", library.toStdString()}};

    auto summary = get_startup_reconciliation_summary(database_manager(), settings);
    EXPECT_EQ(summary.source_index_status, "index_needed");
    EXPECT_EQ(summary.source_index_display, "Index needed");
    EXPECT_EQ(summary.overall_status, "needs_attention");
    EXPECT_EQ(summarize_startup_check_for_splash(summary), "Existing source MIDI folder found.");
    // An empty library folder is not a problem in itself: it stays empty below, where the overall
    // status becomes ready.
    EXPECT_EQ(summary.organized_status, "empty");

    ScanIngestService(database_manager()).ingest_directory(source);
    summary = get_startup_reconciliation_summary(database_manager(), settings);
    EXPECT_EQ(summary.source_index_status, "indexed");
    EXPECT_EQ(summary.source_index_display, "3 indexed");
    EXPECT_EQ(summary.overall_status, "ready");

    // The disk now holds four files and the index three. The text keeps the indexed number and
    // adds that an update is needed.
    files(source + "/more", 1);
    summary = get_startup_reconciliation_summary(database_manager(), settings);
    EXPECT_EQ(summary.source_index_display, "3 indexed; update needed");

    // The folder is made again empty, so this is a source that exists without files, not a missing
    // one. The three index rows remain, and the overall status stays ready.
    QDir(source).removeRecursively();
    QDir().mkpath(source);
    summary = get_startup_reconciliation_summary(database_manager(), settings);
    EXPECT_EQ(summary.source_index_status, "indexed_but_no_files_detected");
    EXPECT_EQ(summary.source_index_display, "3 indexed; no files detected now");
    EXPECT_EQ(summary.overall_status, "ready");
}

TEST_F(StartupCheckTest, TildeSourceUsesTheExpandedFolderForWalkAndCount) {
    const QString source = env_->home() + "/midi";
    files(source, 2);
    ScanIngestService(database_manager()).ingest_directory(source);
    const auto summary =
        get_startup_reconciliation_summary(database_manager(), {{"midi_source_root", "~/midi/"}});
    // The path kept for display retains the tilde and loses only the trailing slash. The count of
    // two shows that the walk and the index lookup used the expanded path instead.
    EXPECT_EQ(summary.source_folder.normalized_path, "~/midi");
    EXPECT_EQ(summary.source_index_display, "2 indexed");
}

TEST_F(StartupCheckTest, NamesTheIndexCannotHoldAreNotCountedOrEntered) {
    const QString source = folder("source");
    files(source, 2);
    const QByteArray native = QFile::encodeName(source);
    // The byte 0xff never occurs in valid UTF-8, so such a name cannot be written as a QString
    // path. That is why the folder and files are made with system calls on raw bytes.
    ASSERT_EQ(::mkdir(native + "/dir-\xff", 0755), 0);
    // The first name is bad itself. The second is a good name inside a bad folder, and would be
    // counted if the walk entered that folder.
    for (const QByteArray& name : {QByteArray("/bad-\xff.mid"), QByteArray("/dir-\xff/in.mid")}) {
        const int fd = ::open(native + name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    testing::internal::CaptureStderr(); // the ingest warns about both names
    ScanIngestService(database_manager()).ingest_directory(source);
    testing::internal::GetCapturedStderr();

    const auto summary =
        get_startup_reconciliation_summary(database_manager(), {{"midi_source_root", ss(source)}});
    // Only f0 and f1 count. If the probe counted the other names, the disk would seem to hold more
    // than the index and the status would ask for an update that no ingest could satisfy.
    EXPECT_EQ(summary.source_folder.midi_file_count, 2);
    EXPECT_EQ(summary.source_index_status, "indexed");
    EXPECT_EQ(summary.source_index_display, "2 indexed");
}

TEST_F(StartupCheckTest, ProbeLimitsAndDescriptions) {
    const QString many = folder("many");
    files(many, 12);
    // The second argument limits the MIDI files counted and the third the entries looked at. With
    // 12 files and a limit of 10 the count stops at 10, and the text shows "10+" because the true
    // number is unknown.
    auto probe = probe_midi_folder(many, 10, 1000);
    EXPECT_TRUE(probe.midi_count_limited);
    EXPECT_EQ(probe.midi_file_count, 10);
    EXPECT_EQ(format_folder_probe_for_user(probe), "10+ MIDI/KAR detected");

    const QString plain = folder("plain");
    files(plain, 30, ".txt");
    // The limit of 20 entries is reached among 30 text files, so the absence of MIDI files is not
    // certain. The status and text say so, unlike the plain "No MIDI/KAR detected" of a folder
    // searched to its end.
    probe = probe_midi_folder(plain, 100, 20);
    EXPECT_TRUE(probe.entry_scan_limited);
    EXPECT_EQ(probe.entries_seen, 20);
    EXPECT_EQ(probe.status, "scan_limited_no_midi_found_yet");
    EXPECT_TRUE(probe.needs_attention());
    EXPECT_EQ(format_folder_probe_for_user(probe), "No MIDI/KAR detected in the quick check");

    const QString file = vq::test::write_file(env_->work() + "/file.mid", "x");
    const std::pair<QString, const char*> cases[] = {
        {QString(), "Not configured"},
        {env_->work() + "/missing", "Folder missing"},
        {file, "Not a folder"},
        {folder("empty"), "No MIDI/KAR detected"},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(format_folder_probe_for_user(probe_midi_folder(path)), text)
            << path.toStdString();
}

TEST_F(StartupCheckTest, MissingArchiveOrCrowdedGeneratedFolderNeedsAttention) {
    const QString source = folder("source");
    files(source, 1);
    ScanIngestService(database_manager()).ingest_directory(source);
    Json settings = {{"midi_source_root", source.toStdString()},
                     {"midi_archive_root", (env_->work() + "/no-archive").toStdString()}};
    // The source is fully indexed, so the missing archive folder alone is what lowers the overall
    // status.
    EXPECT_EQ(get_startup_reconciliation_summary(database_manager(), settings).overall_status,
              "needs_attention");

    const QString generated = folder("generated");
    files(generated, 1000, ".img");
    // The settings are replaced as a whole, so the missing archive no longer plays a part and the
    // generated folder is the only possible cause.
    settings = {{"midi_source_root", source.toStdString()},
                {"generated_files_root", generated.toStdString()}};
    const auto summary = get_startup_reconciliation_summary(database_manager(), settings);
    // A thousand files without a MIDI file among them use up the entries the summary is willing to
    // look at here, so the probe ends without a firm answer, and that counts as needing attention.
    EXPECT_EQ(summary.generated_files_folder.status, "scan_limited_no_midi_found_yet");
    EXPECT_EQ(summary.overall_status, "needs_attention");
    EXPECT_EQ(summarize_startup_check_for_splash(summary),
              "Configured library folders need attention.");
}
