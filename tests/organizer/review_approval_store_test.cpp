/*
 * Tests the store of review approvals against a database set up for each test: which inputs are
 * refused, what a second approval of the same path keeps, how an approval is made from a preview
 * row, and how status changes and listings behave. The fixture replaces the clock with a member
 * that a test moves by hand, so timestamps and the order of changes are known exactly. Refusals
 * are compared as text, which pins both the kind of error and its message.
 */
#include "app/core/errors.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/review_approval_store.h"
#include "support/core/test_environment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

class ReviewApprovalStoreTest : public ::testing::Test {
protected:
    // The database has to be initialized before the store is used. The clock function captures the
    // fixture and reads clock_ at each call, so assigning clock_ in the middle of a test changes
    // the time for later store calls.
    void SetUp() override {
        database_manager().initialize_database();
        set_clock_for_tests([this] { return clock_; });
    }
    // The installed clock points into this fixture. Leaving it in place would let later code read
    // clock_ of a destroyed object.
    void TearDown() override { set_clock_for_tests({}); }

    // Gives a valid input, so a test can spoil or add one field and know what caused the result.
    // The path is a parameter because approvals are kept per source path: the same path updates,
    // another one adds.
    static ReviewApprovalInput input(const QString& path = u"/src/a.mid"_s) {
        ReviewApprovalInput in;
        in.source_file_id = u"file-1"_s;
        in.source_path = path;
        in.original_filename = u"a.mid"_s;
        in.approved_artist = u"Gloomy Pines"_s;
        in.approved_title = u"Blue Harbour"_s;
        return in;
    }
    // Returns an empty text when the call does not throw, so comparing with an expected message
    // also fails if nothing was refused.
    static QString failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return error_text(e);
        }
        return {};
    }
    // Counts by SQL and not through the store, whose listing filters by status and bounds the
    // number of rows.
    qint64 approval_count() {
        return database_manager().session_scope([](Session& session) {
            return session.scalar(u"SELECT COUNT(*) FROM library_organizer_review_approvals"_s)
                .toLongLong();
        });
    }

    // Members are constructed in this order, so the environment exists before the store takes its
    // database manager, and it outlives both on destruction.
    test::TestEnvironment environment_{true};
    QDateTime clock_ = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    ReviewApprovalStore store_{database_manager()};
};

TEST_F(ReviewApprovalStoreTest, RequiredTextsAndTheConfidenceAreCheckedBeforeWriting) {
    using Change = std::function<void(ReviewApprovalInput&)>;
    // Each change is applied to a fresh valid input. The row that blanks both artist and title
    // expects the artist message, which fixes the order of the checks; spaces and a tab count as
    // missing text.
    const std::pair<Change, QString> cases[] = {
        {[](auto& in) { in.source_path = u" "_s; }, u"ValueError: source_path is required."_s},
        {[](auto& in) { in.original_filename = {}; },
         u"ValueError: original_filename is required."_s},
        {[](auto& in) {
             in.approved_artist = u"\t"_s;
             in.approved_title = {};
         },
         u"ValueError: approved_artist is required."_s},
        {[](auto& in) { in.approved_title = u" "_s; },
         u"ValueError: approved_title is required."_s},
        {[](auto& in) { in.approval_status = {}; }, u"ValueError: approval_status is required."_s},
        {[](auto& in) { in.approval_source = u" "_s; },
         u"ValueError: approval_source is required."_s},
        {[](auto& in) { in.confidence_score = u"high"_s; },
         u"ValueError: could not convert string to float: 'high'"_s},
    };
    for (const auto& [change, message] : cases) {
        ReviewApprovalInput in = input();
        change(in);
        EXPECT_EQ(failure([&] { store_.create_or_update_review_approval(in); }), message);
    }
    // Even the bad score, which is refused although the texts are valid, must not have left a row.
    EXPECT_EQ(approval_count(), 0);

    ReviewApprovalInput blank = input();
    // A blank score means no score, while the text "high" above is an error. Spaces around a
    // number are accepted, so " 0.75 " becomes 0.75.
    blank.confidence_score = u"  "_s;
    EXPECT_EQ(store_.create_or_update_review_approval(blank).confidence_score, std::nullopt);
    ReviewApprovalInput text = input(u"/src/b.mid"_s);
    text.confidence_score = u" 0.75 "_s;
    EXPECT_EQ(store_.create_or_update_review_approval(text).confidence_score, 0.75);
}

TEST_F(ReviewApprovalStoreTest, ApprovingAPathAgainKeepsItsIdentityAndReplacesTheRest) {
    // The path is stored trimmed and so matches the plain path approved again below. The
    // direction, in contrast, keeps its spaces.
    ReviewApprovalInput first = input(u"  /src/a.mid "_s);
    first.notes = u"first notes"_s;
    first.selected_direction = u" ARTIST_TITLE "_s;
    const ReviewApprovalRecord created = store_.create_or_update_review_approval(first);
    EXPECT_EQ(created.id.size(), 36);
    EXPECT_EQ(created.source_path, u"/src/a.mid"_s);
    EXPECT_EQ(created.selected_direction, u" ARTIST_TITLE "_s);
    EXPECT_EQ(created.approval_status, u"APPROVED"_s);
    EXPECT_EQ(created.approval_source, u"musicbrainz_review"_s);
    EXPECT_EQ(created.created_at, u"2024-05-01T12:00:00+00:00"_s);

    // One minute on, so that a kept created_at (12:00) and a renewed updated_at (12:01) can be
    // told apart.
    clock_ = clock_.addSecs(60);
    ReviewApprovalInput again = input();
    again.approved_title = u"Blue Harbour (Live)"_s;
    again.approval_status = u"INACTIVE"_s;
    const ReviewApprovalRecord updated = store_.create_or_update_review_approval(again);
    EXPECT_EQ(updated.id, created.id);
    EXPECT_EQ(updated.created_at, created.created_at);
    EXPECT_EQ(updated.updated_at, u"2024-05-01T12:01:00+00:00"_s);
    EXPECT_EQ(updated.approved_title, u"Blue Harbour (Live)"_s);
    // Optional fields that the second input leaves out are cleared, not carried over from the
    // first.
    EXPECT_EQ(updated.notes, std::nullopt);
    EXPECT_EQ(updated.selected_direction, std::nullopt);
    EXPECT_EQ(updated.approval_status, u"INACTIVE"_s);
    EXPECT_EQ(approval_count(), 1);
}

TEST_F(ReviewApprovalStoreTest, PreviewRowsGiveTheArtistMusicBrainzNames) {
    AnalysisPreviewRow row;
    row.file_id = u"file-9"_s;
    row.file_path = u"/src/gp.mid"_s;
    row.filename = u"gp.mid"_s;
    row.selected_artist = u"gloomy pines"_s;
    row.selected_title = u"blue harbour"_s;
    row.selected_direction = u"ARTIST_TITLE"_s;
    row.musicbrainz_match_status = u"POSSIBLE"_s;
    row.confidence_score = 0.82;
    row.resolver_reason = u"Selected ARTIST_TITLE. close"_s;

    // The two empty arguments are the artist and the title to approve. Without them, and with no
    // matched artist in the row, the selected names are taken as they are, lower case included.
    const auto from_selection = store_.create_or_update_review_approval_from_preview_row(
        row, std::nullopt, std::nullopt, u"Approved from Library Organizer MusicBrainz Preview."_s);
    EXPECT_EQ(from_selection.approved_artist, u"gloomy pines"_s);
    EXPECT_EQ(from_selection.approved_title, u"blue harbour"_s);
    EXPECT_EQ(from_selection.source_file_id, u"file-9"_s);
    EXPECT_EQ(from_selection.original_filename, u"gp.mid"_s);
    EXPECT_EQ(from_selection.confidence_score, 0.82);
    EXPECT_EQ(from_selection.resolver_reason, row.resolver_reason);
    EXPECT_EQ(from_selection.musicbrainz_match_status, u"POSSIBLE"_s);

    // The order of preference for the artist is a given name, then the matched name, then the
    // selected one. The path stays the same, so these calls update the one approval.
    row.matched_artist_name = u"Gloomy Pines"_s;
    EXPECT_EQ(store_.create_or_update_review_approval_from_preview_row(row).approved_artist,
              u"Gloomy Pines"_s);
    const auto given =
        store_.create_or_update_review_approval_from_preview_row(row, u"GP"_s, u"BH"_s);
    EXPECT_EQ(given.approved_artist, u"GP"_s);
    EXPECT_EQ(given.approved_title, u"BH"_s);
    // A given artist replaces the approved name alone; the matched name stays on record.
    EXPECT_EQ(given.matched_artist_name, u"Gloomy Pines"_s);
}

TEST_F(ReviewApprovalStoreTest, StatusChangesKeepNotesUnlessGivenAndListsAreBounded) {
    // The approvals are a second apart, so the order by last change is certain: 0, 1, 2 here, and
    // after the two status changes below 2, 0, 1.
    for (int i = 0; i < 3; ++i) {
        clock_ = clock_.addSecs(1);
        ReviewApprovalInput in = input(u"/src/%1.mid"_s.arg(i));
        in.notes = u"note %1"_s.arg(i);
        store_.create_or_update_review_approval(in);
    }
    clock_ = clock_.addSecs(1);
    const auto kept = store_.set_review_approval_status(u" /src/0.mid "_s, u"INACTIVE"_s);
    EXPECT_EQ(kept.approval_status, u"INACTIVE"_s);
    EXPECT_EQ(kept.notes, u"note 0"_s);
    clock_ = clock_.addSecs(1);
    const auto replaced = store_.set_review_approval_status(
        u"/src/1.mid"_s, u"INACTIVE"_s, u"Deactivated from Library Organizer approval list."_s);
    EXPECT_EQ(replaced.notes, u"Deactivated from Library Organizer approval list."_s);

    // The path is trimmed before the lookup, so the message shows it without its spaces.
    EXPECT_EQ(failure([&] { store_.set_review_approval_status(u" /src/x.mid "_s, u"APPROVED"_s); }),
              u"ValueError: No review approval exists for source path: /src/x.mid"_s);
    EXPECT_EQ(failure([&] { store_.set_review_approval_status(u"/src/2.mid"_s, u" "_s); }),
              u"ValueError: approval_status is required."_s);
    EXPECT_EQ(approval_count(), 3);

    // Without arguments only APPROVED rows are listed, which leaves the one path that was not
    // deactivated.
    const auto approved = store_.list_review_approvals();
    ASSERT_EQ(approved.size(), 1u);
    EXPECT_EQ(approved[0].source_path, u"/src/2.mid"_s);
    const auto all = store_.list_review_approvals(std::nullopt, 500);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].source_path, u"/src/1.mid"_s); // the latest change first
    // A limit of 0 is raised to 1 and does not mean an empty or unlimited list.
    EXPECT_EQ(store_.list_review_approvals(std::nullopt, 0).size(), 1u);

    // The rows leave out approval_status and count as APPROVED through the column's default. With
    // /src/2.mid that makes 5002 matches, and a request for 10000 still gives 5000, the upper
    // bound.
    database_manager().session_scope([](Session& session) {
        for (int i = 0; i < 5001; ++i)
            session.run(u"INSERT INTO library_organizer_review_approvals (id, source_path, "_s
                        u"original_filename, approved_artist, approved_title, created_at, "_s
                        u"updated_at) VALUES (:id, :path, 'f', 'a', 't', 'c', 'u')"_s,
                        {{u"id"_s, u"bulk-%1"_s.arg(i)}, {u"path"_s, u"/bulk/%1"_s.arg(i)}});
    });
    EXPECT_EQ(store_.list_review_approvals(u"APPROVED"_s, 10000).size(), 5000u);
}

} // namespace
} // namespace vq
