#include "app/gui/shell_player.h"

namespace vq {

// PLAYER CALL SITE: these two bodies become midi_player() and midi_player().stop() of
// app/services/midi_player_service.h as soon as the player is in the tree.
void prepare_player() {}

void stop_player() {}

} // namespace vq
