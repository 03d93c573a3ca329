#pragma once

#include <QString>

namespace vq {

// Selects the interface language: the program's own texts and, when Qt's translations are
// installed, Qt's (the standard buttons of message boxes, the file and input dialogs), so a
// confirmation asks "Ja"/"Nein" in German. Needs the application object for Qt's part.
void select_interface_language(const QString& code);

} // namespace vq
