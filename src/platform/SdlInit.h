// Starting SDL subsystems the way every part of the platform layer does.
#pragma once

#include <SDL.h>

// Starts the subsystems; false when SDL refuses. SDL is kept from catching
// SIGINT and SIGTERM: it would turn them into a quit event that no part of
// the program reads, and the process would ignore them. They end the program
// as they end any other.
inline bool PlatformSdlInitSubSystem(Uint32 flags)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(flags) == 0;
}
