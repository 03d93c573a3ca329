/*
 * Draws a thousand identifiers, matches each against the lower-case version 4 form, with variant
 * digit 8, 9, a or b, and expects no duplicates.
 */
#include "app/core/uuid_text.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vq;

TEST(UuidText, RandomLowerCaseVersionFour) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString uuid = new_uuid();
        EXPECT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000);
}
