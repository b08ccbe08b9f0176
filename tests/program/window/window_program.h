#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/raster/graphics.h"
#include "program/window/virtual_display.h"
#include "support/child_process.h"

namespace ebsim::window {

// A data folder of the test's own, named after `name` and this process, so
// that frames do not change with the shipped captions and tests running side
// by side keep apart. `helpText` becomes its help file.
[[nodiscard]] std::string WriteDataFolder(const std::string& name, const std::string& helpText);

// A file of this process in the test output folder.
[[nodiscard]] std::string OutputPath(const std::string& name);

// The frame the headless program draws for key script `script` in `folder`
// (with the further options `options`), kept as `name`.png beside its output
// `name`.log; a failure (with the output) and nothing when it does not end
// with status 0 or its picture cannot be read.
[[nodiscard]] std::optional<Framebuffer> HeadlessFrame(
    const std::string& folder, const std::string& script, const std::string& name,
    const std::vector<std::string>& options = {});

// How the program is started on `display`: the X11 video driver, no sound
// device, output to `outputPath`. The display libraries SDL loads at run time
// and unloads again when it quits (Xlib's input method, D-Bus) leave blocks
// that the leak checker reports without a stack, so leak checking is off in
// the window child; memory errors are still caught, and the core's leaks are
// checked headless.
[[nodiscard]] ChildProcess::Options WindowProgramOptions(const VirtualDisplay& display,
                                                         const std::string& outputPath);

// How long a test waits for the window to show what it should.
inline constexpr double kSettleTimeout_s = 60;

// Waits until `ready` holds for the window's frame at `scale`, looking every
// 50 ms; false when it does not within kSettleTimeout_s. `last`, when given,
// receives the last frame looked at (nothing when it could not be read).
[[nodiscard]] bool WaitForFrame(VirtualDisplay& display, unsigned long window, int scale,
                                const std::function<bool(const Framebuffer&)>& ready,
                                std::optional<Framebuffer>* last = nullptr);

// Keeps what the window showed at `path` for a look after a failure; pixels
// that are no palette colour are drawn in light magenta.
void KeepFrame(Framebuffer frame, const std::string& path);

// Waits until the window shows `expected` at `scale`; false (the last frame
// kept at `keepPath`) when it does not within kSettleTimeout_s.
[[nodiscard]] bool SettlesOn(VirtualDisplay& display, unsigned long window, int scale,
                             const Framebuffer& expected, const std::string& keepPath);

}  // namespace ebsim::window
