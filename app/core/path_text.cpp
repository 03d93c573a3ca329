#include "app/core/path_text.h"

#include <QDir>
#include <filesystem>

namespace vq {

QStringList path_components(const QString& path) {
    QStringList parts;
    if (path.startsWith(u'/')) {
        const bool two =
            path.startsWith(QStringLiteral("//")) && !path.startsWith(QStringLiteral("///"));
        parts.append(two ? QStringLiteral("//") : QStringLiteral("/"));
    }
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part != QStringLiteral("."))
            parts.append(part);
    }
    return parts;
}

QString path_text_form(const QString& path) {
    const QStringList parts = path_components(path);
    if (parts.isEmpty())
        return QStringLiteral(".");
    QString out;
    qsizetype i = 0;
    if (parts[0].startsWith(u'/')) {
        out = parts[0];
        i = 1;
    }
    for (; i < parts.size(); ++i) {
        if (!out.isEmpty() && !out.endsWith(u'/'))
            out += u'/';
        out += parts[i];
    }
    return out;
}

QString path_join(const QString& base, const QString& child) {
    if (child.startsWith(u'/') || base.isEmpty())
        return path_text_form(child);
    return path_text_form(base + u'/' + child);
}

QString path_name(const QString& path) {
    const QStringList parts = path_components(path);
    if (parts.isEmpty() || parts.last().startsWith(u'/'))
        return {};
    return parts.last();
}

QString path_suffix(const QString& path) {
    const QString name = path_name(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot);
}

QString path_stem(const QString& path) {
    const QString name = path_name(path);
    const QString suffix = path_suffix(path);
    return name.left(name.size() - suffix.size());
}

QString path_parent(const QString& path) {
    QStringList parts = path_components(path);
    if (parts.isEmpty())
        return QStringLiteral(".");
    if (parts.size() == 1)
        return parts[0].startsWith(u'/') ? parts[0] : QStringLiteral(".");
    parts.removeLast();
    QString out;
    for (const QString& p : parts)
        out = out.isEmpty() ? p : (out.endsWith(u'/') ? out + p : out + u'/' + p);
    return out;
}

bool path_is_absolute(const QString& path) {
    return path.startsWith(u'/');
}

QString home_folder() {
    return path_text_form(QDir::homePath());
}

QString expand_user(const QString& path) {
    if (path == QStringLiteral("~"))
        return home_folder();
    if (path.startsWith(QStringLiteral("~/")))
        return home_folder() + path.mid(1);
    return path;
}

QString absolute_path_text(const QString& path) {
    if (path_is_absolute(path))
        return path_text_form(path);
    return path_join(QDir::currentPath(), path);
}

QString resolve_non_strict(const QString& path) {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path.toStdString(), ec);
    if (ec)
        return absolute_path_text(path);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(abs, ec);
    if (ec)
        return path_text_form(QString::fromStdString(abs.string()));
    return path_text_form(QString::fromStdString(resolved.string()));
}

bool is_path_inside(const QString& path, const QString& folder) {
    const QStringList p = path_components(path);
    const QStringList f = path_components(folder);
    if (f.size() > p.size())
        return false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (p[i] != f[i])
            return false;
    }
    return true;
}

} // namespace vq
