#pragma once

#include <SDL.h>

namespace ebsim {

// Whether a window manager is there to make `window` full screen when asked.
// On X11 that is one that announces itself (_NET_SUPPORTING_WM_CHECK) and
// names the full-screen state among what it supports (_NET_SUPPORTED).
// Without one (a bare X server, a kiosk session) nothing acts on the request:
// SDL waits for a change that never comes and then takes the window for the
// size of the display while it stays as it was. Every other video system is
// taken to have one.
[[nodiscard]] bool WindowManagerMakesFullScreen(SDL_Window* window);

}  // namespace ebsim
