#pragma once

#include "app/library/organized_library_file.h"

#include <QtGlobal>
#include <functional>
#include <vector>

// The floppy basket as the library pages use it: hand over files, hear back the counts. The
// application wires it to the floppy engine where it is assembled.
namespace vq {

struct FloppyBasketAddCounts {
    qint64 processed = 0;
    qint64 added = 0;
    qint64 already_existing = 0;
    qint64 failed = 0;
    qint64 basket_count = 0;
};

// Reads file_path and filename of each record. Empty when no basket is wired: the page then
// offers no basket button.
using AddToFloppyBasket =
    std::function<FloppyBasketAddCounts(const std::vector<OrganizedLibraryFile>& records)>;

} // namespace vq
