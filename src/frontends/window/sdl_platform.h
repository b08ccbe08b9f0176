#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window_options.h"
#include "core/platform.h"
#include "core/simulation/screen_texts.h"

namespace ebsim {

// Called with the path of a file dropped on the window; gives what the
// window's title is to say of it (the file taken, or why not).
using FileDropped = std::function<std::string(const std::string& path)>;

// Called with a line for the person who started the program, at most once
// as the window opens (a --scale that does not fit the screen).
using Notice = std::function<void(const std::string& line)>;

// The real window. Throws ProgramError when no display can be opened.
// `keys` (key texts as ParseKeyScript gives them) wait in the key queue from
// the start, as if typed before everything else; then the person carries on.
// A file dropped on the window goes to `fileDropped` when one is given. The
// window opens inside the usable part of the display, at the largest whole
// factor that fits when options.scale does not (and tells `notice` so). The
// title tells of a saved picture in the words of `texts` (English without
// them), which must outlive the window.
[[nodiscard]] std::unique_ptr<Platform> MakeWindowPlatform(const Framebuffer& surface,
                                                           const WindowOptions& options,
                                                           std::vector<std::string> keys = {},
                                                           FileDropped fileDropped = nullptr,
                                                           const Notice& notice = nullptr,
                                                           const ScreenTexts* texts = nullptr);

}  // namespace ebsim
