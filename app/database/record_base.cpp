/*
 * Builds SQL text from table metadata and writes rows with it. A RecordTable adds the key and the
 * two timestamp columns to the declared fields and fixes one column order, which its insert
 * statement, the bound values and the returned row rely on. insert_record and update_record take
 * values by column name and write one row at a time. RecordInserter instead lays out a shorter
 * statement once and binds it anew for each row. Column names from callers are checked against the
 * metadata before they become part of the SQL.
 */
#include "app/database/record_base.h"

#include "app/core/errors.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"

#include <algorithm>

namespace vq {

namespace {

const QString ID = QStringLiteral("id");
const QString CREATED_AT = QStringLiteral("created_at");
const QString UPDATED_AT = QStringLiteral("updated_at");

RecordColumn uuid_primary_key() {
    RecordColumn id = field(ID, sql_type::varchar(36)).required();
    id.primary_key = true;
    return id;
}

RecordColumn timestamp(const QString& name) {
    return field(name, sql_type::DATETIME).required();
}

// Column names in SQL come from the metadata only; a key the table does not know is refused.
void check_value_names(const RecordTable& table, const QVariantMap& values,
                       const QStringList& refused) {
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!table.find_column(it.key()))
            raise_error(
                "ValueError",
                QStringLiteral("table '%1' has no column '%2'").arg(table.name(), it.key()));
        if (refused.contains(it.key()))
            raise_error("ValueError",
                        QStringLiteral("column '%1' of table '%2' cannot be set by an update")
                            .arg(it.key(), table.name()));
    }
}

} // namespace

// The builders return the object itself, so a chain that starts at field() ends in a reference to
// a temporary. Copy the result within the same expression, as uuid_primary_key does; a reference
// kept longer would dangle.
RecordColumn& RecordColumn::required() {
    nullable = false;
    return *this;
}

RecordColumn& RecordColumn::index() {
    indexed = true;
    return *this;
}

RecordColumn& RecordColumn::unique_index() {
    // create_index_statements and index_names look at indexed alone, so unique without it would
    // produce no index at all.
    indexed = true;
    unique = true;
    return *this;
}

RecordColumn& RecordColumn::references(const QString& table, const QString& column) {
    foreign_key = ForeignKey{table, column};
    return *this;
}

// A null value here counts as no default: the bulk layout skips the column and a single insert
// writes null.
RecordColumn& RecordColumn::defaults_to(const QVariant& value) {
    insert_default = value;
    return *this;
}

QString RecordColumn::definition() const {
    return nullable ? type : type + QStringLiteral(" NOT NULL");
}

RecordColumn field(const QString& name, const QString& type) {
    RecordColumn column;
    column.name = name;
    column.type = type;
    return column;
}

QString primary_key_name(const QString& table) {
    return QStringLiteral("pk_") + table;
}

QString foreign_key_name(const QString& table, const QString& column, const QString& referred) {
    return QStringLiteral("fk_%1_%2_%3").arg(table, column, referred);
}

// SQLite index names are shared by the whole database, so the table name keeps equal columns of
// two tables apart.
QString index_name(const QString& table, const QString& column) {
    return QStringLiteral("ix_%1_%2").arg(table, column);
}

RecordTable::RecordTable(QString name, std::vector<RecordColumn> fields) : name_(std::move(name)) {
    columns_.reserve(fields.size() + 3);
    columns_.push_back(uuid_primary_key());
    for (RecordColumn& column : fields)
        columns_.push_back(std::move(column));
    columns_.push_back(timestamp(CREATED_AT));
    columns_.push_back(timestamp(UPDATED_AT));

    // Parameter i must stand for column i, because record_values delivers a plain list in column
    // order. For a table t with one field title the text is INSERT INTO t (id, title, created_at,
    // updated_at) VALUES (:id, :title, :created_at, :updated_at).
    QStringList names, params;
    for (const RecordColumn& column : columns_) {
        names << column.name;
        params << QLatin1Char(':') + column.name;
    }
    insert_statement_ =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(name_, names.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    column_names_ = std::make_shared<const QStringList>(names);
    // Column names must be unique within a table; of two equal names the hash would keep the later
    // position.
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
        column_positions_.insert(columns_[static_cast<size_t>(i)].name, i);
}

const RecordColumn* RecordTable::find_column(const QString& name) const {
    const int index = column_index(name);
    return index < 0 ? nullptr : &columns_[static_cast<size_t>(index)];
}

// Names go into the text unquoted, so they must be plain SQL identifiers. The statement has no IF
// NOT EXISTS and fails on an existing table, which is why initialize_database looks for the table
// first.
QString RecordTable::create_table_statement() const {
    QStringList entries;
    QStringList key_columns;
    for (const RecordColumn& column : columns_) {
        entries << column.name + QLatin1Char(' ') + column.definition();
        if (column.primary_key)
            key_columns << column.name;
    }
    entries << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                   .arg(primary_key_name(name_), key_columns.join(QStringLiteral(", ")));
    for (const RecordColumn& column : columns_) {
        if (!column.foreign_key)
            continue;
        // SQLite enforces these only on connections with foreign_keys=ON, which Connection sets
        // when it opens.
        entries << QStringLiteral("CONSTRAINT %1 FOREIGN KEY(%2) REFERENCES %3 (%4)")
                       .arg(foreign_key_name(name_, column.name, column.foreign_key->table),
                            column.name, column.foreign_key->table, column.foreign_key->column);
    }
    return QStringLiteral("CREATE TABLE %1 (\n    %2\n)")
        .arg(name_, entries.join(QStringLiteral(",\n    ")));
}

QStringList RecordTable::create_index_statements() const {
    QStringList statements;
    for (const RecordColumn& column : columns_) {
        if (!column.indexed)
            continue;
        statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(column.unique ? QStringLiteral("UNIQUE ") : QString(),
                               index_name(name_, column.name), name_, column.name);
    }
    return statements;
}

QStringList RecordTable::index_names() const {
    QStringList names;
    for (const RecordColumn& column : columns_)
        if (column.indexed)
            names << index_name(name_, column.name);
    return names;
}

namespace {

// One row's values in column order (the parameter order of the insert statements).
QVariantList record_values(const RecordTable& table, const QVariantMap& values,
                           const QString& now) {
    check_value_names(table, values, {});
    QVariantList row;
    row.reserve(static_cast<qsizetype>(table.columns().size()));
    // Later writes win: defaults first, then the generated id and times, then the caller's values.
    // A caller may thus supply its own id or created_at, and an explicit null replaces a default.
    for (const RecordColumn& column : table.columns())
        row.append(column.insert_default);
    row[table.column_index(ID)] = new_uuid();
    row[table.column_index(CREATED_AT)] = now;
    row[table.column_index(UPDATED_AT)] = now;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        row[table.column_index(it.key())] = it.value();
    return row;
}

} // namespace

SqlRow insert_record(Session& session, const RecordTable& table, const QVariantMap& values) {
    QVariantList row = record_values(table, values, utc_microsecond_stamp(now_utc()));
    session.run_positional(table.insert_statement(), row);
    // The row is built from the values sent, not read back, so a conversion SQLite makes while
    // storing is not visible in it.
    return SqlRow(table.column_names(), std::move(row));
}

struct RecordInserter::Layout {
    QString statement;
    QVariantList defaults; // bound to the parameters after id, created_at and updated_at
    int given_count;
};

// The statement names the given columns, the generated ones and those with an insert default;
// every other column is left to SQL's NULL, which is what the row would hold.
RecordInserter::Layout RecordInserter::layout_of(const RecordTable& table,
                                                 const QStringList& columns) {
    QVariantMap named;
    for (const QString& column : columns)
        named.insert(column, QVariant());
    check_value_names(table, named, {});
    // The order here fixes the parameter numbers: 1 to 3 for the generated columns, then the
    // defaults from 4, then the given columns. With two defaults those take 4 and 5, and given
    // column 0 is parameter 6.
    QStringList written = {ID, CREATED_AT, UPDATED_AT};
    QVariantList defaults;
    for (const RecordColumn& column : table.columns()) {
        if (written.contains(column.name) || columns.contains(column.name) ||
            column.insert_default.isNull())
            continue;
        written.append(column.name);
        defaults.append(column.insert_default);
    }
    written.append(columns);
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table.name(), written.join(QStringLiteral(", ")),
                     QStringList(written.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            defaults, static_cast<int>(columns.size())};
}

RecordInserter::RecordInserter(Session& session, const RecordTable& table,
                               const QStringList& columns)
    : RecordInserter(session, layout_of(table, columns)) {}

RecordInserter::RecordInserter(Session& session, const Layout& layout)
    : statement_(session.repeated(layout.statement)),
      first_given_parameter_(4 + static_cast<int>(layout.defaults.size())),
      set_(static_cast<size_t>(layout.given_count), false) {
    // Bound once for all rows: run() resets the statement but keeps its bindings. Copies are
    // needed because the layout is a temporary that ends with construction.
    for (int i = 0; i < layout.defaults.size(); ++i)
        statement_.bind_copy(4 + i, layout.defaults[i]);
}

// Without the range check a bad position would hit another parameter: with no defaults, -1 would
// give 4 - 1 = 3, the updated_at value.
void RecordInserter::mark_set(int column) {
    if (column < 0 || column >= static_cast<int>(set_.size()))
        raise_error("ProgrammingError", QStringLiteral("no given column %1").arg(column));
    set_[static_cast<size_t>(column)] = true;
}

void RecordInserter::set_text(int column, QByteArrayView utf8) {
    mark_set(column);
    statement_.bind_text(first_given_parameter_ + column, utf8);
}

void RecordInserter::set_integer(int column, qint64 value) {
    mark_set(column);
    statement_.bind_integer(first_given_parameter_ + column, value);
}

void RecordInserter::insert(QByteArrayView id) {
    // The previous row's bindings survive run(), so a forgotten column would silently write old
    // data or read bytes the caller has since released.
    if (std::find(set_.begin(), set_.end(), false) != set_.end())
        raise_error("ProgrammingError", QStringLiteral("a row without a value for every column"));
    // Written at most once per millisecond: the clock gives no finer time.
    const QDateTime now = now_utc();
    if (const qint64 msecs = now.toMSecsSinceEpoch(); msecs != stamp_msecs_) {
        stamp_ = utc_microsecond_stamp(now).toLatin1();
        stamp_msecs_ = msecs;
    }
    // The stamps are bound again for each row because bind_text keeps only a pointer, and a
    // renewed stamp_ may lie at another address.
    statement_.bind_text(1, id);
    statement_.bind_text(2, stamp_);
    statement_.bind_text(3, stamp_);
    statement_.run();
    std::fill(set_.begin(), set_.end(), false);
}

int update_record(Session& session, const RecordTable& table, const QString& id,
                  const QVariantMap& values) {
    // id is refused because :id names the row in the WHERE clause, and updated_at because it is
    // set here on each update. created_at may be changed.
    check_value_names(table, values, {ID, UPDATED_AT});
    QStringList assignments;
    for (const RecordColumn& column : table.columns())
        if (values.contains(column.name))
            assignments << QStringLiteral("%1 = :%1").arg(column.name);
    // Added last, so the SET list is never empty: with no values the statement still refreshes
    // updated_at.
    assignments << QStringLiteral("%1 = :%1").arg(UPDATED_AT);

    QVariantMap params = values;
    params.insert(UPDATED_AT, utc_microsecond_stamp(now_utc()));
    params.insert(ID, id);
    return session.run(QStringLiteral("UPDATE %1 SET %2 WHERE id = :id")
                           .arg(table.name(), assignments.join(QStringLiteral(", "))),
                       params);
}

} // namespace vq
