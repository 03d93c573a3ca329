/*
 * Checks the path helpers, from splitting and joining of text to resolving links on disk. Most
 * expectations come from a rule table. Some results depend on state of the whole process, namely
 * HOME and the working folder, so those tests change it and rely on scope objects to put it back.
 * The resolving test first builds a small tree and then fills its real location into the table
 * texts.
 */
#include "app/core/path_text.h"
#include "support/core/rule_table.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vq;
using vq::test::table_text;

namespace {

const Json& table() {
    static const Json loaded = vq::test::load_rule_table(QStringLiteral("path_text.json"));
    return loaded;
}

// Stands in for a folder for one test and goes back to the old one afterwards.
class WorkingFolder {
public:
    // The old folder is stored in the initializer, before the body changes it. The working folder
    // belongs to the whole process, so tests that use this must not run side by side in threads.
    explicit WorkingFolder(const QString& folder) : saved_(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    // Runs on early returns and exceptions too, so a failing test does not leave the next one in a
    // strange folder.
    ~WorkingFolder() { QDir::setCurrent(saved_); }

private:
    QString saved_;
};

} // namespace

TEST(PathText, WrittenFormAndParts) {
    for (const Json& c : table()["forms"]) {
        const QString path = table_text(c["path"]);
        const std::string where = c["path"].get<std::string>();
        EXPECT_EQ(path_text_form(path), table_text(c["form"])) << where;
        EXPECT_EQ(path_name(path), table_text(c["name"])) << where;
        EXPECT_EQ(path_suffix(path), table_text(c["suffix"])) << where;
        EXPECT_EQ(path_stem(path), table_text(c["stem"])) << where;
        EXPECT_EQ(path_parent(path), table_text(c["parent"])) << where;
        EXPECT_EQ(path_is_absolute(path), c["absolute"].get<bool>()) << where;
    }
}

TEST(PathText, Join) {
    for (const Json& c : table()["joins"]) {
        EXPECT_EQ(path_join(table_text(c["base"]), table_text(c["child"])),
                  table_text(c["expected"]))
            << c["base"] << " / " << c["child"];
    }
}

TEST(PathText, InsideComparesComponents) {
    // Comparing the texts alone would not do: /a/bc starts with /a/b but lies beside it.
    for (const Json& c : table()["inside"]) {
        EXPECT_EQ(is_path_inside(table_text(c["path"]), table_text(c["folder"])),
                  c["expected"].get<bool>())
            << c["path"] << " in " << c["folder"];
    }
}

TEST(PathText, ExpandUser) {
    vq::test::TestEnvironment env; // restores HOME afterwards
    for (const Json& c : table()["expand_user"]) {
        // Set again for each row, so no row depends on the one before it.
        qputenv("HOME", c["home"].get<std::string>().c_str());
        EXPECT_EQ(expand_user(table_text(c["path"])), table_text(c["expected"]))
            << "HOME=" << c["home"] << " " << c["path"];
    }
}

TEST(PathText, FileKeyExpandsHomeAndKeepsParentsAndCase) {
    vq::test::TestEnvironment env;
    qputenv("HOME", "/home/ann");
    // Doubled slashes, "." parts and a slash at the end go away. ".." stays, because x may be a
    // link, and x/.. is then not the folder that holds x. Another user's home, as in ~other, is
    // left as written.
    const std::pair<const char*, const char*> cases[] = {
        {"~/Music//A/./b.MID", "/home/ann/Music/A/b.MID"},
        {"/lib/x/../y/", "/lib/x/../y"},
        {"~other/a", "~other/a"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(normalize_file_path(QString::fromUtf8(path)), QString::fromUtf8(expected))
            << path;
}

// A small tree with relative, absolute, dangling, looping and parent links, resolved the way
// realpath(strict=False) does it; relative inputs are taken against the tree's root.
TEST(PathText, ResolveNonStrictAndAbsolute) {
    vq::test::TestEnvironment env;
    const Json& resolve = table()["resolve"];
    QDir().mkpath(env.work() + QStringLiteral("/tree"));
    // The folder has to exist by now, since canonicalFilePath gives an empty text for a missing
    // one. The canonical form is needed because the temporary folder may itself be reached through
    // a link, and resolved paths would then not start with the root put into the table texts.
    const QString root = QFileInfo(env.work() + QStringLiteral("/tree")).canonicalFilePath();
    const QString parent = path_parent(root);
    // The table cannot know where the tree will lie, so it holds placeholders: "<root>/a" becomes
    // the path of a in the real tree.
    auto place = [&](const Json& text) {
        QString out = table_text(text);
        out.replace(QStringLiteral("<root>"), root);
        out.replace(QStringLiteral("<parent>"), parent);
        return out;
    };
    const Json& fixture = resolve["fixture"];
    // Folders come first, as the files and links are put into them. The links can come last in any
    // order, since a link may be made before or without its target.
    for (const Json& dir : fixture["dirs"])
        ASSERT_TRUE(QDir().mkpath(root + u'/' + table_text(dir)));
    for (const Json& file : fixture["files"])
        vq::test::write_file(root + u'/' + table_text(file), "x");
    for (const Json& link : fixture["links"]) {
        // The second entry is the target and is stored in the link as given, so relative targets
        // stay relative. The first entry is the name, always below the root.
        const QByteArray target = place(link[1]).toUtf8();
        const QByteArray name = (root + u'/' + table_text(link[0])).toUtf8();
        ASSERT_EQ(::symlink(target.constData(), name.constData()), 0) << name.constData();
    }

    // Entered once the tree stands, so relative inputs start from it. As it is declared after env,
    // it is destroyed first, and the old working folder is back before env is gone.
    WorkingFolder here(root);
    for (const Json& c : resolve["cases"]) {
        const QString path = place(c["path"]);
        EXPECT_EQ(resolve_non_strict(path), place(c["resolved"])) << c["path"];
        EXPECT_EQ(absolute_path_text(path), place(c["absolute"])) << c["path"];
    }
}

// At the root a simple join of folder, slash and path would give "//a/b". An empty path stands for
// the working folder itself, and parts that do not exist are kept without an error.
TEST(PathText, AbsoluteFromTheRootFolder) {
    WorkingFolder here(QStringLiteral("/"));
    EXPECT_EQ(absolute_path_text(QStringLiteral("a/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(absolute_path_text(QString()), QStringLiteral("/"));
    EXPECT_EQ(resolve_non_strict(QStringLiteral("no_such_folder_vq/x")),
              QStringLiteral("/no_such_folder_vq/x"));
}
