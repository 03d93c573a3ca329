/*
 * Derives genre tags from the answers stored in the artist and recording caches and keeps them in
 * a table of their own. Both kinds run through the same extraction, steered by a CacheSource, and
 * through the same upsert. A rebuild first collects the tags of both caches in memory, then
 * replaces the table's content in one session scope, and last fills a report from the collected
 * tags and two row counts.
 */
#include "app/musicbrainz/musicbrainz_genre_tag_cache.h"

#include "app/core/stop_token.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString TAG_TABLE = u"musicbrainz_genre_tag_cache"_s;
constexpr qsizetype TOP_COUNT = 50;

// Needs a unique key over the four conflict columns. An existing row keeps its id, source_table
// and created_at, while the other columns outside the key are overwritten. ?14 is bound once and
// fills both time stamps, so a new row starts with them equal.
const QString UPSERT_TAG =
    u"INSERT INTO musicbrainz_genre_tag_cache (id, source_type, source_table, musicbrainz_id, "
    u"matched_name, tag_name, normalized_tag, display_tag, tag_count, tag_type, source, "
    u"confidence_weight, rejection_reason, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
    u"?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?14) "
    u"ON CONFLICT(source_type, musicbrainz_id, normalized_tag, tag_type) DO UPDATE SET "
    u"matched_name = excluded.matched_name, tag_name = excluded.tag_name, "
    u"display_tag = excluded.display_tag, tag_count = excluded.tag_count, "
    u"source = excluded.source, confidence_weight = excluded.confidence_weight, "
    u"rejection_reason = excluded.rejection_reason, updated_at = excluded.updated_at"_s;

// Where one kind of cached answer lives and how its tags are labelled.
struct CacheSource {
    QString table;
    QString id_column;
    QString name_column;
    const char* collection_key;
    QString source_type;
    QString source;
};

const CacheSource ARTIST_SOURCE{u"musicbrainz_artist_cache"_s,
                                u"musicbrainz_artist_id"_s,
                                u"matched_artist_name"_s,
                                "artists",
                                SOURCE_TYPE_ARTIST,
                                SOURCE_MUSICBRAINZ_ARTIST};
const CacheSource RECORDING_SOURCE{u"musicbrainz_recording_cache"_s,
                                   u"musicbrainz_recording_id"_s,
                                   u"matched_recording_title"_s,
                                   "recordings",
                                   SOURCE_TYPE_RECORDING,
                                   SOURCE_MUSICBRAINZ_RECORDING};

// Shared by the extraction and the row counts of the report, so both select by the same condition.
// An id of blanks passes here and is dropped only during extraction, so such a row counts as
// processed but not as one with tags.
QString qualifying_rows_condition(const CacheSource& source) {
    return u" FROM "_s + source.table + u" WHERE "_s + source.id_column +
           u" IS NOT NULL AND response_json IS NOT NULL"_s;
}

// Hands out one shared copy of each text, so the many tags that carry the same few names
// ("rock", "pop") hold one buffer between them until they are stored.
class TextPool {
public:
    QString shared(const QString& text) {
        const auto found = texts_.constFind(text);
        if (found != texts_.constEnd())
            return *found;
        texts_.insert(text);
        return text;
    }

private:
    QSet<QString> texts_;
};

// Streams the qualifying rows of one cache and builds a tag from each raw tag that
// get_matching_item_tags finds for the row's id. A stop is noticed between rows; its exception
// leaves the function, so the tags gathered so far are discarded.
ExtractedGenreTags extract_tags(DatabaseManager& database, const CacheSource& source,
                                const std::stop_token& stop) {
    ExtractedGenreTags extracted;
    TextPool pool;
    database.session_scope([&](Session& session) {
        session.for_each_row(u"SELECT "_s + source.id_column + u", "_s + source.name_column +
                                 u", response_json"_s + qualifying_rows_condition(source),
                             {}, [&](const SqlRow& row) {
                                 throw_if_stop_requested(stop, u"genre tag extraction stopped"_s);
                                 const QString id = strip(row.at(0).toString());
                                 if (id.isEmpty())
                                     return;
                                 const std::vector<Json> raw_tags = get_matching_item_tags(
                                     row.at(2).toString(), source.collection_key, id);
                                 if (raw_tags.empty())
                                     return;
                                 // Counts rows, not tags: a row with three tags adds one here and
                                 // three entries to the list.
                                 ++extracted.rows_with_tags;
                                 const QString matched_name = row.at(1).toString();
                                 for (const Json& raw_tag : raw_tags)
                                     extracted.tags.push_back(build_genre_tag_from_raw_tag(
                                         source.source_type, source.table, source.source, id,
                                         matched_name, raw_tag));
                             });
    });
    return extracted;
}

// A missing value becomes an invalid QVariant, which keeps an unknown count apart from a count of
// 0.
QVariant nullable(const std::optional<qint64>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariant nullable(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

// Runs in the caller's session, so the caller decides what else belongs to the same unit of work.
// The result counts executed upserts rather than rows: two tags with the same conflict key count
// as two but leave one row, holding the later tag's values.
qint64 store_tags(Session& session, const std::vector<MusicBrainzGenreTag>& tags) {
    // Taken once, so the whole batch carries the same stamp.
    const QString now = iso_utc_stamp(now_utc());
    qint64 written = 0;
    for (const MusicBrainzGenreTag& tag : tags) {
        // Both texts are part of the conflict key; with either one empty, unrelated tags would
        // fall together in one row.
        if (tag.musicbrainz_id.isEmpty() || tag.normalized_tag.isEmpty())
            continue;
        // The order must follow ?1 to ?14 in UPSERT_TAG. The new id is used only when the row is
        // inserted.
        session.run_positional(UPSERT_TAG,
                               {new_uuid(), tag.source_type, tag.source_table, tag.musicbrainz_id,
                                tag.matched_name, tag.tag_name, tag.normalized_tag, tag.display_tag,
                                nullable(tag.tag_count), tag.tag_type, tag.source,
                                tag.confidence_weight, nullable(tag.rejection_reason), now});
        ++written;
    }
    return written;
}

// The most frequent texts, ties in order of first appearance.
class FrequencyCount {
public:
    void add(const QString& text) {
        const auto found = index_.constFind(text);
        if (found == index_.constEnd()) {
            // The size before the append is the position the new entry gets. Entries are only
            // appended, so stored positions stay valid.
            index_.insert(text, counts_.size());
            counts_.emplace_back(text, 1);
        } else {
            ++counts_[static_cast<size_t>(*found)].second;
        }
    }
    // Sorts a copy, because index_ refers to positions in counts_. The stable sort keeps equal
    // counts in order of arrival: rock, pop, pop, jazz gives pop 2, rock 1, jazz 1, and a limit of
    // 2 drops jazz.
    std::vector<std::pair<QString, qint64>> top(qsizetype limit) const {
        std::vector<std::pair<QString, qint64>> sorted = counts_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        if (static_cast<qsizetype>(sorted.size()) > limit)
            sorted.resize(static_cast<size_t>(limit));
        return sorted;
    }

private:
    QHash<QString, qsizetype> index_;
    std::vector<std::pair<QString, qint64>> counts_;
};

} // namespace

void MusicBrainzGenreTagCache::ensure_musicbrainz_genre_tag_schema() {
    ensure_runtime_table(database_, TAG_TABLE);
}

void MusicBrainzGenreTagCache::clear_musicbrainz_genre_tag_cache() {
    // Creates the table first, so that clearing also works on a database that does not have it
    // yet.
    ensure_musicbrainz_genre_tag_schema();
    database_.session_scope(
        [](Session& session) { session.run(u"DELETE FROM musicbrainz_genre_tag_cache"_s); });
}

qint64 MusicBrainzGenreTagCache::upsert_genre_tags(const std::vector<MusicBrainzGenreTag>& tags) {
    if (tags.empty())
        return 0;
    ensure_musicbrainz_genre_tag_schema();
    return database_.session_scope([&](Session& session) { return store_tags(session, tags); });
}

// Reads the artist cache without ensuring that its table exists; the recording variant does the
// same with its own table.
ExtractedGenreTags
MusicBrainzGenreTagCache::extract_genre_tags_from_artist_rows(std::stop_token stop) {
    return extract_tags(database_, ARTIST_SOURCE, stop);
}

ExtractedGenreTags
MusicBrainzGenreTagCache::extract_genre_tags_from_recording_rows(std::stop_token stop) {
    return extract_tags(database_, RECORDING_SOURCE, stop);
}

// Everything that reads and interprets answers happens before the table is touched. The stop token
// is passed to the two extractions only, so a stop requested after them no longer interrupts the
// rebuild.
MusicBrainzGenreTagBuildReport
MusicBrainzGenreTagCache::build_musicbrainz_genre_tag_cache(std::stop_token stop) {
    ensure_musicbrainz_genre_tag_schema();
    ExtractedGenreTags artist = extract_genre_tags_from_artist_rows(stop);
    ExtractedGenreTags recording = extract_genre_tags_from_recording_rows(stop);
    std::vector<MusicBrainzGenreTag> tags = std::move(artist.tags);
    // Artist tags come first, so they win when the same key turns up twice in the order of first
    // appearance used for ties in the top lists.
    tags.insert(tags.end(), std::make_move_iterator(recording.tags.begin()),
                std::make_move_iterator(recording.tags.end()));
    recording.tags = {};

    MusicBrainzGenreTagBuildReport report;
    report.inserted_or_updated_count = database_.session_scope([&](Session& session) {
        // Shares the scope with the inserts; in a scope of its own, a failed insert would leave
        // the table empty.
        session.run(u"DELETE FROM musicbrainz_genre_tag_cache"_s);
        return store_tags(session, tags);
    });

    // The rows are counted after the store, in a separate scope, so the figures describe the
    // caches at that moment rather than during extraction.
    database_.session_scope([&](Session& session) {
        report.artist_rows_processed =
            session.scalar(u"SELECT COUNT(*)"_s + qualifying_rows_condition(ARTIST_SOURCE))
                .toLongLong();
        report.recording_rows_processed =
            session.scalar(u"SELECT COUNT(*)"_s + qualifying_rows_condition(RECORDING_SOURCE))
                .toLongLong();
    });
    report.artist_rows_with_tags = artist.rows_with_tags;
    report.recording_rows_with_tags = recording.rows_with_tags;
    FrequencyCount genres;
    FrequencyCount rejected;
    // Tallies the extracted tags, including those store_tags skips for an empty normalized form,
    // so the two counts can add up to more than inserted_or_updated_count.
    for (const MusicBrainzGenreTag& tag : tags) {
        if (tag.tag_type == TAG_TYPE_REJECTED) {
            ++report.rejected_count;
            rejected.add(tag.normalized_tag);
        } else {
            ++report.usable_tag_count;
            genres.add(tag.display_tag);
        }
    }
    report.top_genres = genres.top(TOP_COUNT);
    report.top_rejected = rejected.top(TOP_COUNT);
    return report;
}

} // namespace vq
