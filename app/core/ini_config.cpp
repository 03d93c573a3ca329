/*
 * Reads INI text line by line into a two-level hash and answers lookups from it. merge_file
 * decodes a file and hands it to merge_text, which adds to what earlier calls stored, so the order
 * of merges decides which value wins. Keys are lower-cased both on storing and on lookup, and the
 * two sides must stay alike.
 */
#include "app/core/ini_config.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"

#include <QFile>

namespace vq {

void IniConfig::merge_file(const QString& path) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    merge_text(decode_utf8_or_throw(file.readAll(), path), path);
}

void IniConfig::merge_text(const QString& text, const QString& origin) {
    QString normalized = text;
    // CRLF goes first; otherwise each one would become two line feeds, adding false blank lines
    // and shifting the line numbers in errors.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = normalized.split(u'\n');
    QString section;
    bool in_section = false;
    QString key; // the option that more-indented lines continue
    qsizetype indent_of_line_before = 0;
    qsizetype blank_lines = 0; // blank lines inside a value are kept when it continues
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString& line = lines[number];
        const QString trimmed = strip(line);
        if (trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        if (trimmed.isEmpty()) {
            ++blank_lines;
            continue;
        }
        const qsizetype indent = line.size() - lstrip(line).size();
        // The indent is still that of the key line, so continuation lines need not align with each
        // other. "a = 1", a blank line and "  2" give "1", two line feeds and "2".
        if (!key.isEmpty() && indent > indent_of_line_before) {
            sections_[section][key] += QString(blank_lines + 1, u'\n') + trimmed;
            blank_lines = 0;
            continue;
        }
        blank_lines = 0;
        indent_of_line_before = indent;
        key.clear();
        auto parse_error = [&] {
            raise_error("ValueError", QStringLiteral("cannot parse %1, line %2: %3")
                                          .arg(origin.isEmpty() ? QStringLiteral("<text>") : origin)
                                          .arg(number + 1)
                                          .arg(line));
        };
        // "[name]" with anything after the last "]" ignored; "[]" is no header.
        const qsizetype close = trimmed.startsWith(u'[') ? trimmed.lastIndexOf(u']') : -1;
        if (close >= 2) {
            section = trimmed.mid(1, close - 1);
            in_section = true;
            sections_[section];
            continue;
        }
        if (!in_section)
            parse_error();
        const qsizetype eq = trimmed.indexOf(u'=');
        const qsizetype colon = trimmed.indexOf(u':');
        const qsizetype split = eq < 0 ? colon : (colon < 0 ? eq : std::min(eq, colon));
        // -1 means no separator, 0 an empty key.
        if (split <= 0)
            parse_error();
        key = to_lower(strip(trimmed.left(split)));
        sections_[section][key] = strip(trimmed.mid(split + 1));
    }
}

QString IniConfig::value(const QString& section, const QString& key,
                         const QString& fallback) const {
    const auto s = sections_.constFind(section);
    if (s == sections_.constEnd())
        return fallback;
    const auto v = s->constFind(to_lower(key));
    // "key =" continued by "  x" is stored with a leading line feed, which this strip removes.
    return v == s->constEnd() ? fallback : strip(*v);
}

bool IniConfig::contains(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(section);
    return s != sections_.constEnd() && s->contains(to_lower(key));
}

} // namespace vq
