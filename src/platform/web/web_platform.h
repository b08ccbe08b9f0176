#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/bitmap_font.h"
#include "platform/platform.h"
#include "platform/run_pacer.h"
#include "simulation/run_table.h"

namespace ebsim {

// The page's state as window.ebsim.state shows it: "busy", "waiting" (the
// program waits for a key and the page holds none unread; the page sets it
// itself) or "ended"; "loading" is the page's own until the program starts.
enum class PageState { kBusy, kEnded };

// Tells the page the state; for kEnded, the exit status goes with it.
void SetPageState(PageState state, int exitStatus = 0);

// Waits, without spinning, for a key typed on the page and gives its key
// text; keys typed before wait in order. An ended page stays "ended" meanwhile.
[[nodiscard]] std::string WaitForPageKey();

// Hands the surface to the page, which draws it at its next animation frame.
void ShowOnPage(const Framebuffer& surface);

// The page's query parameter `name` ("" when the address has none).
[[nodiscard]] std::string PageParameter(const std::string& name);

// Where the page's table of runs goes: kept as a text, and handed to the page
// whenever it is flushed (the header, every run that ended), for the page's
// "Download the runs (CSV)" link.
class PageTableSink final : public TableSink {
 public:
  void Write(std::string_view text) override { text_.Write(text); }
  void Flush() override;

 private:
  TextTableSink text_;
};

// The platform of the web page: the surface is drawn on the page's canvas,
// keys come from the page (after the keys of the script the page was opened
// with), the tone from WebAudio, runs are paced as in the window, and the one
// shell command the program gives, the pager of the help file, is run by the
// built-in pager. Every wait gives the browser back its thread.
class WebPlatform : public Platform {
 public:
  // `surface` must outlive the platform; `scriptKeys` come first, in order.
  WebPlatform(const Framebuffer& surface, std::vector<std::string> scriptKeys, double run_seconds,
              const BitmapFont& font);

  std::string PollKey() override;
  void Idle() override;
  char ReadKey() override;
  void PlayTone(const ToneRequest& tone) override;
  void RunShellCommand(const std::string& command, Graphics& graphics) override;
  void StepDone(long long step, long long steps) override;
  void Present() override;
  void RestoreDisplay() override;

 private:
  // A key, scripted first; "" when none waits.
  [[nodiscard]] std::string TakeKey();
  void PresentFrame();

  const Framebuffer& surface_;
  Framebuffer shown_{};
  bool shownValid_ = false;
  std::deque<std::string> scriptKeys_;
  RunPacer pacer_;
  const BitmapFont& font_;
};

// The console font the page carries, an uncompressed PC Screen Font at
// `path`. ProgramError 53 when it cannot be read or is no usable font.
[[nodiscard]] BitmapFont LoadPageFont(const std::string& path);

}  // namespace ebsim
