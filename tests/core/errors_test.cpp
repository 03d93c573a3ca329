/*
 * Checks that failures from different sources end up as one kind name and one readable message.
 * The errno expectations come from a JSON rule table, and each row is tried with and without a
 * path. Standard exceptions are thrown for real and caught as std::exception, then turned into
 * text by error_kind and error_text. The last test builds errors straight from strings with NUL
 * characters inside.
 */
#include "app/core/errors.h"
#include "support/core/rule_table.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <system_error>

using namespace vq;
using vq::test::table_text;

TEST(Errors, KindAndMessageForEveryErrno) {
    const Json table = vq::test::load_rule_table(QStringLiteral("errors.json"));
    for (const Json& c : table["errno"]) {
        const int number = c["errno"].get<int>();
        EXPECT_STREQ(error_kind_for_errno(number), c["kind"].get<std::string>().c_str()) << number;
        const Error with_path = os_error(number, QStringLiteral("some/file.mid"));
        EXPECT_EQ(with_path.kind(), c["kind"].get<std::string>()) << number;
        EXPECT_EQ(with_path.message(), table_text(c["message"])) << number;
        // Without a path the message has a form of its own, so the table keeps it in a separate
        // column.
        EXPECT_EQ(os_error(number).message(), table_text(c["bare"])) << number;
    }
}

TEST(Errors, KindOfAnyException) {
    // The exception is caught by reference, so its real type survives and error_kind can tell a
    // bad_alloc from a runtime_error. The return type is written out because it cannot be deduced
    // from braced lists.
    const auto caught = [](auto&& raise) -> std::pair<std::string, QString> {
        try {
            raise();
        } catch (const std::exception& e) {
            return {error_kind(e), error_text(e)};
        }
        // Reached when nothing was thrown. The empty kind matches none of the cases, so a missing
        // throw fails the test.
        return {};
    };
    struct Case {
        std::function<void()> raise;
        std::string kind;
        // Left empty where the wording after the kind is not fixed here; then just the prefix is
        // compared.
        QString text;
    };
    // out_of_range, invalid_argument and domain_error all derive from logic_error but have kinds
    // of their own, so they must be told apart before the general RuntimeError. A system_error is
    // sorted by its code: EACCES gives PermissionError, while the stream code belongs to the
    // iostream category, is no errno, and gives RuntimeError.
    const Case cases[] = {
        {[] { raise_error("ValueError", QStringLiteral("bad \u00e9")); }, "ValueError",
         QStringLiteral("ValueError: bad \u00e9")},
        {[] { throw os_error(ENOENT, QStringLiteral("x")); }, "FileNotFoundError",
         QStringLiteral("FileNotFoundError: [Errno 2] No such file or directory: 'x'")},
        {[] { throw std::bad_alloc(); }, "MemoryError",
         QStringLiteral("MemoryError: std::bad_alloc")},
        {[] { throw std::out_of_range("index 3"); }, "IndexError",
         QStringLiteral("IndexError: index 3")},
        {[] { throw std::invalid_argument("no digits"); }, "ValueError",
         QStringLiteral("ValueError: no digits")},
        {[] { throw std::domain_error("negative"); }, "ValueError",
         QStringLiteral("ValueError: negative")},
        {[] { throw std::runtime_error("boom"); }, "RuntimeError",
         QStringLiteral("RuntimeError: boom")},
        {[] { throw std::logic_error("broken"); }, "RuntimeError",
         QStringLiteral("RuntimeError: broken")},
        {[] { throw std::system_error(EACCES, std::generic_category(), "opening"); },
         "PermissionError", QStringLiteral("PermissionError: opening: Permission denied")},
        {[] { throw std::system_error(std::make_error_code(std::errc::is_a_directory)); },
         "IsADirectoryError", QStringLiteral("IsADirectoryError: Is a directory")},
        {[] { (void)std::filesystem::file_size("/no/such/file/vq"); }, "FileNotFoundError", {}},
        {[] { throw std::system_error(std::make_error_code(std::io_errc::stream)); },
         "RuntimeError",
         {}},
    };
    for (const Case& c : cases) {
        const auto [kind, text] = caught(c.raise);
        EXPECT_EQ(kind, c.kind) << text.toStdString();
        if (!c.text.isEmpty()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_TRUE(text.startsWith(QString::fromStdString(c.kind) + QStringLiteral(": ")))
            << text.toStdString();
    }
}

// Messages built from outside data may hold NUL characters: they are shown whole, as U+2400.
TEST(Errors, NulCharactersInMessagesAreShown) {
    // The length 10 counts seven characters, two NULs and the exclamation mark. Without it
    // fromLatin1 would stop at the first NUL and there would be nothing left to test.
    const Error from_qstring("ValueError", QString::fromLatin1("name Bz\0\0!", 10));
    const Error from_std_string("OSError", std::string("a\0b", 3));
    const QString shown = QStringLiteral("name Bz\u2400\u2400!");
    EXPECT_EQ(from_qstring.message(), shown);
    // what() is a C string and would end at a raw NUL, so it can match the full text only if the
    // NULs were replaced before.
    EXPECT_EQ(QString::fromUtf8(from_qstring.what()), shown);
    EXPECT_EQ(error_text(from_qstring), QStringLiteral("ValueError: ") + shown);
    EXPECT_EQ(error_text(from_std_string), QStringLiteral("OSError: a\u2400b"));
    EXPECT_EQ(error_message(std::runtime_error("plain")), QStringLiteral("plain"));
}
