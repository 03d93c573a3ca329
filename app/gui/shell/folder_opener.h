#pragma once

#include <QString>
#include <functional>

// Opening a folder in the desktop's file manager, behind a seam so that tests never start one.
namespace vq {

void open_folder_in_file_manager(const QString& folder);
// Replaces the opener (an empty function goes back to the desktop's).
void set_folder_opener_for_tests(std::function<void(const QString&)> opener);

} // namespace vq
