#pragma once

// The process-wide player as the shell sees it: made ready before the main window is built, so
// the first play does not pay for it, and stopped when the window closes.
namespace vq {

void prepare_player();
void stop_player();

} // namespace vq
