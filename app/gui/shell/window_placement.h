#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vq {

// Where the main window opens and how far it may shrink.
struct WindowPlacement {
    QSize minimum;
    QSize size;
    // The top-left corner of the window's frame.
    QPoint frame_position;
};

// Places the window on a screen whose free area is `available`; `frame_extent` is what the window
// frame adds around the window's own area. On a large screen the window takes about nine tenths of
// it; on a small one the window, frame included, never reaches past the free area, and it may
// always shrink to fit it.
WindowPlacement window_placement_for(const QRect& available, const QSize& frame_extent);

} // namespace vq
