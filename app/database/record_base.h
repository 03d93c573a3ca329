#pragma once

#include "app/database/sql.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <concepts>
#include <memory>
#include <optional>
#include <vector>

// The record layer: tables described once as metadata, from which their CREATE statements, the
// schema check's expectations and the record writes (insert, update) all follow.
namespace vq {

class Session;

// SQL types of record fields.
namespace sql_type {
inline constexpr QLatin1StringView TEXT{"TEXT"};
inline constexpr QLatin1StringView INTEGER{"INTEGER"};
inline constexpr QLatin1StringView BIGINT{"BIGINT"};
inline constexpr QLatin1StringView FLOAT{"FLOAT"};
inline constexpr QLatin1StringView BOOLEAN{"BOOLEAN"};
// JSON documents, stored as JSON text.
inline constexpr QLatin1StringView JSON{"JSON"};
inline constexpr QLatin1StringView DATETIME{"DATETIME"};
inline QString varchar(int length) {
    return QStringLiteral("VARCHAR(%1)").arg(length);
}
} // namespace sql_type

struct ForeignKey {
    QString table;
    QString column;
};

// One column of a record table, built fluently: field("filename", varchar(512)).required().
struct RecordColumn {
    QString name;
    QString type;
    bool nullable = true;
    bool primary_key = false;
    bool indexed = false;
    // Unique fields are always indexed: they get a unique index, never a separate constraint.
    bool unique = false;
    std::optional<ForeignKey> foreign_key;
    // Supplied by the record layer on insert when the caller gives no value; not an SQL DEFAULT.
    QVariant insert_default;

    RecordColumn& required();
    RecordColumn& index();
    RecordColumn& unique_index();
    RecordColumn& references(const QString& table, const QString& column);
    RecordColumn& defaults_to(const QVariant& value);

    // The type and constraints as written after the name in CREATE TABLE.
    QString definition() const;
};

// A nullable field without index or default; the builders above add the rest.
RecordColumn field(const QString& name, const QString& type);

// A record table: `id` (UUID primary key), the declared fields, `created_at` and `updated_at`.
class RecordTable {
public:
    RecordTable(QString name, std::vector<RecordColumn> fields);

    const QString& name() const { return name_; }
    // Every column in table order: id, the declared fields, created_at, updated_at.
    const std::vector<RecordColumn>& columns() const { return columns_; }
    const RecordColumn* find_column(const QString& name) const;
    // Position of a column in columns(), or -1.
    int column_index(const QString& name) const { return column_positions_.value(name, -1); }

    QString create_table_statement() const;
    // One CREATE [UNIQUE] INDEX per indexed field, in field order.
    QStringList create_index_statements() const;
    QStringList index_names() const;

    const QString& insert_statement() const { return insert_statement_; }
    // The column names in table order, shared by the rows insert_record returns.
    const std::shared_ptr<const QStringList>& column_names() const { return column_names_; }

private:
    QString name_;
    std::vector<RecordColumn> columns_;
    QString insert_statement_;
    std::shared_ptr<const QStringList> column_names_;
    QHash<QString, int> column_positions_;
};

// The naming convention of constraints and indexes.
QString primary_key_name(const QString& table);
QString foreign_key_name(const QString& table, const QString& column, const QString& referred);
QString index_name(const QString& table, const QString& column);

// Inserts one row: `values` names columns of `table` (others raise ValueError); `id` gets a new
// UUID, `created_at`/`updated_at` the current UTC time, other missing fields their insert default
// or null. Returns the row as written.
SqlRow insert_record(Session& session, const RecordTable& table, const QVariantMap& values);

// Writes many rows of `table` through one statement prepared once, the values of `columns` bound
// straight from their bytes (bulk writers). Each row is written as insert_record writes it: the
// caller's new UUID as `id`, `created_at` and `updated_at` the UTC time of the write, the insert
// defaults in the columns not given, null elsewhere. Lives inside one unit of work.
class RecordInserter {
public:
    RecordInserter(Session& session, const RecordTable& table, const QStringList& columns);

    // `column` is a position in `columns`; the bytes must stay valid until insert() returns.
    void set_text(int column, QByteArrayView utf8);
    // A temporary array would be gone before the write.
    template <class T>
    requires std::same_as<T, QByteArray>
    void set_text(int column, T&& temporary) = delete;
    void set_integer(int column, qint64 value);
    // Writes one row of the values set since the last one; each column must have been set.
    void insert(QByteArrayView id);

private:
    struct Layout;
    static Layout layout_of(const RecordTable& table, const QStringList& columns);
    RecordInserter(Session& session, const Layout& layout);
    void mark_set(int column);

    RepeatedStatement statement_;
    int first_given_parameter_;
    std::vector<bool> set_;
    qint64 stamp_msecs_ = -1;
    QByteArray stamp_;
};

// Updates the row with `id`: sets `values` (any column but `id` and `updated_at`) and refreshes
// `updated_at`. Returns the number of rows changed (0 when no row has that id).
int update_record(Session& session, const RecordTable& table, const QString& id,
                  const QVariantMap& values);

} // namespace vq
