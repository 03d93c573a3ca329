#pragma once

#include <QHash>
#include <QString>

// The common INI form: "[section]" headers (names exact), "key = value" or "key: value"
// (key names without regard to case), comment lines beginning with "#" or ";", and lines
// indented deeper than their key line continuing its value. A repeated key or section is merged,
// the later value winning; "%" is not expanded.
namespace vq {

class IniConfig {
public:
    // Merges one file over the values read so far. A file that does not exist or cannot be
    // opened is skipped; a file that cannot be parsed throws ValueError naming the line.
    void merge_file(const QString& path);
    void merge_text(const QString& text, const QString& origin = {});

    // Trimmed value, or `fallback` when the key is missing.
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    bool contains(const QString& section, const QString& key) const;

private:
    QHash<QString, QHash<QString, QString>> sections_; // section -> lower-case key -> value
};

} // namespace vq
