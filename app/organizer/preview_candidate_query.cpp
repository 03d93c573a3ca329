/*
 * Pages through the unsettled MIDI files in a fixed order without sorting the whole index. The
 * first call loads sets of analysed, settled and copied files; these stay unchanged for the life
 * of the object. Each window then streams all MIDI files, drops settled ones, and keeps the
 * smallest order keys above the last key handed out. That last key is the only position carried
 * from one window to the next. A window that comes out short marks the query as exhausted.
 */
#include "app/organizer/preview_candidate_query.h"

#include "app/database/database_manager.h"
#include "app/shell/path_normalization_service.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Every stored row marks its file as analysed; AUTO_SAFE and NEEDS_REVIEW rows of any version
// and SKIPPED rows of these versions settle it.
const QString STORED_ROWS = uR"sql(
SELECT file_id,
    resolver_status IN ('AUTO_SAFE', 'NEEDS_REVIEW')
    OR (resolver_status = 'SKIPPED' AND row_json LIKE :analyzer_version_pattern
        AND row_json LIKE :parser_version_pattern) AS settles
FROM library_organizer_analysis_preview_rows
)sql"_s;
// COPIED is left out on purpose: such files stay candidates, marked with has_copy_record so the
// caller can check the copy itself.
const QString SETTLED_BY_ACTION = uR"sql(
SELECT DISTINCT file_id FROM library_organizer_actions
WHERE status IN ('PLANNED', 'MOVED', 'SOURCE_ARCHIVED', 'SOURCE_DELETED')
)sql"_s;
const QString SETTLED_BY_CORRECTION = uR"sql(
SELECT file_id FROM manual_metadata_corrections WHERE status = 'ACTIVE' AND verified_by_user = 1
)sql"_s;
const QString SUCCESSFUL_COPIES = uR"sql(
SELECT file_id, source_path FROM library_organizer_actions
WHERE status IN ('COPIED', 'SOURCE_ARCHIVED') AND action_mode = 'COPY'
)sql"_s;
// The column order is a contract: next_window() reads id, name and path by index, and to_row()
// relies on all five. There is no ORDER BY or LIMIT because the window buffer does both jobs. The
// %1 takes the source path filter.
const QString MIDI_FILES = uR"sql(
SELECT f.id, f.filename, f.file_path, f.extension, f.deep_analysis_status
FROM files f
WHERE lower(f.extension) IN ('.mid', '.midi', '.kar') AND %1
)sql"_s;

// The order key in one byte string that compares as the query orders: "0" or "1" for
// has_previous_preview, the path and the name as SQLite's NOCASE compares them (UTF-8 bytes with
// only A-Z folded; a NUL ends each, as it sorts before every other byte), then the id.
void write_order_key(bool has_previous_preview, QByteArrayView file_path, QByteArrayView filename,
                     QByteArrayView id, QByteArray& into) {
    // The three extra bytes are the leading flag and the two NULs. An analysed file with path
    // "/M/A.mid", name "A.mid" and id "7" gives 8 + 5 + 1 + 3 = 17 bytes: "1/m/a.mid", NUL,
    // "a.mid", NUL, "7".
    into.resize(file_path.size() + filename.size() + id.size() + 3);
    char* out = into.data();
    *out++ = has_previous_preview ? '1' : '0';
    for (const QByteArrayView text : {file_path, filename}) {
        for (const char c : text)
            *out++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        *out++ = '\0';
    }
    // The id is copied without folding. It separates files whose path and name differ only in
    // case, so distinct ids keep distinct keys and no file is lost between windows.
    std::copy(id.begin(), id.end(), out);
}

// A key for probing a set, without a copy of the text.
QByteArray probe(QByteArrayView text) {
    // The result borrows the caller's bytes, so it may be used for a lookup while the row is
    // current but must not be stored in a set.
    return QByteArray::fromRawData(text.data(), text.size());
}

void insert_first_column(Session& session, const QString& sql, const SqlParams& params,
                         QSet<QByteArray>& into) {
    // toByteArray() makes an owned copy, needed because the set outlives the row view.
    session.visit(sql, params,
                  [&](const SqlRowView& row) { into.insert(row.utf8(0).toByteArray()); });
}

// A row of the window being gathered: the texts stay UTF-8 bytes until the row is handed out.
struct WindowEntry {
    QByteArray key;
    // One buffer holds the five texts back to back, and `sizes` tells where each ends. This costs
    // one allocation per row instead of five.
    QByteArray texts; // id, filename, file_path, extension, deep_analysis_status
    std::array<qsizetype, 5> sizes{};
    bool has_previous_preview = false;
    bool has_copy_record = false;

    PreviewCandidateRow to_row() const {
        QString columns[5];
        qsizetype offset = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            columns[i] = QString::fromUtf8(QByteArrayView(texts).sliced(offset, sizes[i]));
            offset += sizes[i];
        }
        return {{columns[0], columns[1], columns[2], columns[3], columns[4],
                 has_previous_preview ? 1 : 0},
                has_copy_record};
    }
};

bool entry_less(const WindowEntry& a, const WindowEntry& b) {
    return a.key < b.key;
}

} // namespace

// A window has at least one row; with 0, `capacity - 1` in next_window() would wrap around.
PreviewCandidateQuery::PreviewCandidateQuery(DatabaseManager& database, const QString& source_root,
                                             int window_rows)
    : database_(database), source_root_(source_root), window_rows_(std::max(window_rows, 1)) {}

void PreviewCandidateQuery::load_settled_files() {
    const PreviewVersionPatterns patterns = get_preview_version_like_patterns();
    const SqlParams version_params{
        {u"analyzer_version_pattern"_s, patterns.analyzer_version_pattern},
        {u"parser_version_pattern"_s, patterns.parser_version_pattern}};
    database_.session_scope([&](Session& session) {
        // A file may have several stored rows. Any of them marks it as analysed, and a single
        // settling one is enough to leave it out.
        session.visit(STORED_ROWS, version_params, [&](const SqlRowView& row) {
            QByteArray id = row.utf8(0).toByteArray();
            // Must precede the move below, which empties `id`.
            if (row.integer(1) != 0)
                settled_.insert(id);
            analysed_.insert(std::move(id));
        });
        insert_first_column(session, SETTLED_BY_ACTION, {}, settled_);
        insert_first_column(session, SETTLED_BY_CORRECTION, {}, settled_);
        session.visit(SUCCESSFUL_COPIES, {}, [&](const SqlRowView& row) {
            copied_ids_.insert(row.utf8(0).toByteArray());
            copied_paths_.insert(row.utf8(1).toByteArray());
        });
    });
    // Set only after the session has succeeded, so a load that throws is tried again on the next
    // call.
    loaded_ = true;
}

std::vector<PreviewCandidateRow> PreviewCandidateQuery::next_window() {
    if (exhausted_)
        return {};
    if (!loaded_)
        load_settled_files();
    static const QString sql = MIDI_FILES.arg(sqlite_source_path_filter_sql(u"f.file_path"_s));

    // The smallest keys seen, kept by selecting the window's rows whenever half a window more
    // has gathered: linear work per row and memory for one and a half windows.
    std::vector<WindowEntry> kept;
    const std::size_t capacity = static_cast<std::size_t>(window_rows_);
    // The largest key kept at the last trim. It is empty until the first trim; from then on rows
    // at or above it cannot belong to the window and are dropped before their texts are copied.
    std::optional<QByteArray> threshold;
    const auto keep_smallest = [&] {
        // Moves the `capacity` smallest entries to the front, unsorted, in linear time. It needs
        // at least `capacity` entries, which both callers ensure.
        std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(capacity - 1),
                         kept.end(), entry_less);
        kept.resize(capacity);
        threshold = std::max_element(kept.begin(), kept.end(), entry_less)->key;
    };
    // Declared outside the row callback so that its storage can be reused from row to row.
    QByteArray key;
    database_.session_scope([&](Session& session) {
        session.visit(sql, sqlite_source_path_filter_params(source_root_),
                      [&](const SqlRowView& row) {
                          const QByteArrayView id = row.utf8(0);
                          if (settled_.contains(probe(id)))
                              return;
                          const QByteArrayView file_path = row.utf8(2);
                          const bool analysed = analysed_.contains(probe(id));
                          write_order_key(analysed, file_path, row.utf8(1), id, key);
                          // The first test skips what earlier windows handed out, including the
                          // last row itself; the second skips what is too large for this one.
                          if ((after_ && key <= *after_) || (threshold && key >= *threshold))
                              return;
                          WindowEntry entry{key,
                                            {},
                                            {},
                                            analysed,
                                            copied_ids_.contains(probe(id)) ||
                                                copied_paths_.contains(probe(file_path))};
                          for (int column = 0; column < 5; ++column) {
                              const QByteArrayView text = row.utf8(column);
                              entry.texts.append(text);
                              entry.sizes[static_cast<std::size_t>(column)] = text.size();
                          }
                          kept.push_back(std::move(entry));
                          // With a window of 4 rows this fires at 4 + 2 + 1 = 7 entries and drops
                          // 3. Trimming in batches avoids a selection for each added row.
                          if (kept.size() == capacity + capacity / 2 + 1)
                              keep_smallest();
                      });
    });
    // Between two trims the buffer may hold up to half a window too many, so the surplus is cut
    // once more before sorting.
    if (kept.size() > capacity)
        keep_smallest();
    std::sort(kept.begin(), kept.end(), entry_less);
    // A short window proves that nothing is left. An exactly full one does not, so the next call
    // may return no rows and only then set the flag.
    if (kept.size() < capacity)
        exhausted_ = true;
    if (!kept.empty())
        after_ = kept.back().key;
    std::vector<PreviewCandidateRow> window;
    window.reserve(kept.size());
    for (WindowEntry& entry : kept) {
        window.push_back(entry.to_row());
        // Frees each entry's bytes once converted, so the whole window is not held in both forms.
        entry = {};
    }
    return window;
}

} // namespace vq
