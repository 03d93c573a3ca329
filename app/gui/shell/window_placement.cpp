#include "app/gui/shell/window_placement.h"

#include <algorithm>
#include <cmath>

namespace vq {

WindowPlacement window_placement_for(const QRect& available, const QSize& frame_extent) {
    // Before the window is first shown its frame may be unknown (an invalid size).
    const QSize frame = frame_extent.expandedTo(QSize(0, 0));
    const int screen_width = std::max(available.width(), 1024);
    const int screen_height = std::max(available.height(), 720);
    const int wanted_width =
        std::min(1480, std::max(1180, static_cast<int>(std::floor(screen_width * 0.92))));
    const int wanted_height = std::min(
        {995, screen_height, std::max(850, static_cast<int>(std::floor(screen_height * 0.94)))});
    const QSize room(std::max(1, available.width() - frame.width()),
                     std::max(1, available.height() - frame.height()));
    const QSize size(std::min(wanted_width, room.width()), std::min(wanted_height, room.height()));
    QRect frame_rect(QPoint(0, 0), size + frame);
    frame_rect.moveCenter(available.center());
    // An odd leftover must not push the frame's corner out of the free area.
    frame_rect.moveTopLeft(QPoint(std::max(frame_rect.left(), available.left()),
                                  std::max(frame_rect.top(), available.top())));
    return {QSize(std::min(1000, size.width()), std::min(720, size.height())), size,
            frame_rect.topLeft()};
}

} // namespace vq
