/*
 * Handles POSIX paths as text and resolves symbolic links on request. Most functions go through
 * path_components, so they agree on repeated separators, "." and the root, and they keep ".." as
 * written. resolve_non_strict makes a path absolute and walks it with LinkResolver, falling back
 * to a purely lexical clean-up when links form a loop. is_path_inside compares components only,
 * without following links or applying "..".
 */
#include "app/core/path_text.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vq {

// The root, if there is one, is the first component, which is how callers tell absolute paths from
// relative ones. "/a//./b" gives "/", "a", "b". Exactly two leading slashes stay "//", while three
// or more count as one.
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
    // Both an empty path and "." have no components and become ".".
    if (parts.isEmpty())
        return QStringLiteral(".");
    QString out;
    qsizetype i = 0;
    if (parts[0].startsWith(u'/')) {
        out = parts[0];
        i = 1;
    }
    for (; i < parts.size(); ++i) {
        // The root already ends in a separator, so "/" and "a" give "/a".
        if (!out.isEmpty() && !out.endsWith(u'/'))
            out += u'/';
        out += parts[i];
    }
    return out;
}

QString path_join(const QString& base, const QString& child) {
    // An absolute child replaces the base. With an empty base, adding a separator would make a
    // relative child absolute.
    if (child.startsWith(u'/') || base.isEmpty())
        return path_text_form(child);
    // "/" + "x" must not become "//x", which keeps its two leading separators.
    return path_text_form(base.endsWith(u'/') ? base + child : base + u'/' + child);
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
    // A leading or final dot starts no suffix: ".profile" and "a." have none, "a.tar.gz" has
    // ".gz".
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
    // The root is its own parent, and a single relative name lies in ".".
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
    // Only the current user's "~" is expanded; "~name" comes back unchanged.
    if (path != QStringLiteral("~") && !path.startsWith(QStringLiteral("~/")))
        return path;
    QString home = home_folder();
    while (home.endsWith(u'/')) // a home of "/" gives "/x", not "//x"
        home.chop(1);
    const QString expanded = home + path.mid(1);
    // With a home of "/", the loop above leaves nothing, so a lone "~" arrives here empty.
    return expanded.isEmpty() ? QStringLiteral("/") : expanded;
}

QString normalize_file_path(const QString& path) {
    return path_text_form(expand_user(path));
}

QString absolute_path_text(const QString& path) {
    if (path_is_absolute(path))
        return path_text_form(path);
    return path_join(QDir::currentPath(), path);
}

namespace {

// The non-empty components of a POSIX path, "." included.
std::vector<std::string> split_path(const std::string& path) {
    // The list starts with one empty entry so that back() is valid from the first character. A
    // slash opens a new entry only after a non-empty one, which collapses runs: "/a//b/" gives "a"
    // and "b".
    std::vector<std::string> parts(1);
    for (const char c : path) {
        if (c != '/')
            parts.back() += c;
        else if (!parts.back().empty())
            parts.emplace_back();
    }
    if (parts.back().empty())
        parts.pop_back();
    return parts;
}

// Expects an absolute path. "/a/b" becomes "/a", and both "/a" and "/" become "/", so ".." cannot
// climb above the root.
void drop_last_component(std::string& path) {
    const size_t slash = path.rfind('/');
    path.erase(slash == 0 ? 1 : slash);
}

void append_component(std::string& path, const std::string& name) {
    if (path != "/")
        path += '/';
    path += name;
}

// Resolves links component by component like realpath(3), but goes on past components that do
// not exist: a dangling link resolves to its target, ".." applies to the path resolved so far,
// and a link loop stops resolution with the rest appended as written.
class LinkResolver {
public:
    // Appends `rest` to the absolute, resolved `path`; false when a loop stopped it.
    bool join(std::string& path, const std::string& rest) {
        // An absolute link target starts again from the root. A relative one continues from
        // `path`, which is still the folder holding the link.
        if (rest.starts_with('/'))
            path.assign(1, '/');
        const std::vector<std::string> parts = split_path(rest);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i] == ".")
                continue;
            if (parts[i] == "..") {
                drop_last_component(path);
                continue;
            }
            // The candidate is a copy because `path` must stay at the link's folder until the
            // target is known.
            std::string next = path;
            append_component(next, parts[i]);
            const std::optional<std::string> target = link_target(next);
            if (!target) {
                path = next;
                continue;
            }
            // A finished entry is reused, so a link met twice is resolved once. An entry without a
            // value belongs to a link still being resolved further up the recursion, which means a
            // loop.
            const auto known = resolved_.find(next);
            if (known != resolved_.end() && known->second) {
                path = *known->second;
                continue;
            }
            const bool loop = known != resolved_.end();
            resolved_[next] = std::nullopt;
            if (loop || !join(path, *target)) {
                // At the point where the loop is found, the link itself stays in the path; outer
                // calls keep what the inner call left and add their own rest. With /a linking to
                // "a", "/a/b" comes out as "/a/b".
                path = loop ? next : path;
                for (size_t j = i + 1; j < parts.size(); ++j) {
                    path += '/';
                    path += parts[j];
                }
                return false;
            }
            resolved_[next] = path;
        }
        return true;
    }

private:
    static std::optional<std::string> link_target(const std::string& path) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return std::nullopt;
        // Some file systems report size 0 for a link, as Linux does in /proc, so PATH_MAX serves
        // as the buffer size then.
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
        if (size < 0)
            return std::nullopt;
        // readlink writes no terminating zero; its return value is the length.
        target.resize(static_cast<size_t>(size));
        return target;
    }

    // Link path -> resolved path; nullopt while the link is being resolved.
    std::map<std::string, std::optional<std::string>> resolved_;
};

// After a loop the appended rest is still as written; its "." and ".." apply lexically.
std::string without_dot_components(const std::string& path) {
    std::string out = "/";
    for (const std::string& name : split_path(path)) {
        if (name == "..")
            drop_last_component(out);
        else if (name != ".")
            append_component(out, name);
    }
    return out;
}

} // namespace

QString resolve_non_strict(const QString& path) {
    std::string resolved = "/";
    LinkResolver resolver;
    if (!resolver.join(resolved, QFile::encodeName(absolute_path_text(path)).toStdString()))
        resolved = without_dot_components(resolved);
    return path_text_form(QFile::decodeName(QByteArray::fromStdString(resolved)));
}

bool is_path_inside(const QString& path, const QString& folder) {
    const QStringList p = path_components(path);
    const QStringList f = path_components(folder);
    // A relative folder without components, such as ".", holds every relative path but no absolute
    // one.
    if (f.size() > p.size() || (f.isEmpty() && path_is_absolute(path)))
        return false;
    // Whole components are compared, so "/ab" is not inside "/a". A path counts as inside itself.
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (p[i] != f[i])
            return false;
    }
    return true;
}

} // namespace vq
