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
    QString section;
    bool in_section = false;
    QString last_key;
    const QStringList lines = text.split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        QString line = lines[number];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = strip(line);
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        auto parse_error = [&] {
            raise_error("ValueError", QStringLiteral("cannot parse %1, line %2: %3")
                                          .arg(origin.isEmpty() ? QStringLiteral("<text>") : origin)
                                          .arg(number + 1)
                                          .arg(line));
        };
        // An indented line continues the value of the previous key.
        if (!last_key.isEmpty() && !line.isEmpty() && is_strip_space(line[0].unicode())) {
            QString& value = sections_[section][last_key];
            value = value.isEmpty() ? trimmed : value + u'\n' + trimmed;
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']'))
                parse_error();
            section = trimmed.mid(1, trimmed.size() - 2);
            in_section = true;
            last_key.clear();
            sections_[section];
            continue;
        }
        if (!in_section)
            parse_error();
        const qsizetype eq = trimmed.indexOf(u'=');
        const qsizetype colon = trimmed.indexOf(u':');
        qsizetype split = eq < 0 ? colon : (colon < 0 ? eq : std::min(eq, colon));
        if (split <= 0)
            parse_error();
        const QString key = to_lower(strip(trimmed.left(split)));
        if (key.isEmpty())
            parse_error();
        sections_[section][key] = strip(trimmed.mid(split + 1));
        last_key = key;
    }
}

QString IniConfig::value(const QString& section, const QString& key,
                         const QString& fallback) const {
    const auto s = sections_.constFind(section);
    if (s == sections_.constEnd())
        return fallback;
    const auto v = s->constFind(to_lower(key));
    return v == s->constEnd() ? fallback : *v;
}

bool IniConfig::contains(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(section);
    return s != sections_.constEnd() && s->contains(to_lower(key));
}

} // namespace vq
