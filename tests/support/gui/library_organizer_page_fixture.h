#pragma once

#include "app/core/json_text.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "support/core/test_environment.h"

#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class QAbstractItemModel;
class QMenu;

// A Library Organizer page over a real database and real folders, for the page's tests.
namespace vq::test {

QStringList menu_labels(const QMenu* menu);
// Triggers entry `entry` of workflow menu `menu`, as a click on it does.
void trigger(LibraryOrganizerWidget& page, int menu, int entry);
bool wait_until_idle(LibraryOrganizerWidget& page, int timeout_ms = 60000);
QStringList header_labels(const QAbstractItemModel& model);
QString cell(const QAbstractItemModel& model, int row, int column);
// A Standard MIDI File of one track holding `marker` as a text event.
QByteArray midi_bytes(const QByteArray& marker);

class LibraryOrganizerPageTest : public ::testing::Test {
protected:
    QString source_root() const { return env_.work() + QStringLiteral("/source"); }
    QString library_root() const { return env_.work() + QStringLiteral("/library"); }
    QString archive_root() const { return env_.work() + QStringLiteral("/archive"); }

    // The three folders below the work folder, with `extra` over them.
    Json settings(Json extra = Json::object()) const;
    // The page under a model tester.
    LibraryOrganizerWidget& open_page(const Json& values);
    // Writes the files below the source folder and indexes them.
    void index_sources(const QStringList& names);

    TestEnvironment env_{true};
    std::unique_ptr<LibraryOrganizerWidget> page_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// With the schema created.
class LibraryOrganizerPageDatabaseTest : public LibraryOrganizerPageTest {
protected:
    void SetUp() override;
};

} // namespace vq::test
