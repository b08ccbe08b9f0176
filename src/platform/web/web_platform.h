#pragma once

#include <deque>
#include <functional>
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

// Puts `text` (UTF-8; "" for none) in the page's text area below the canvas,
// where the page tells what became of its files and presets.
void ShowPageMessage(const std::string& text);

// A preset as the page offers it: its name and its description (UTF-8).
struct PagePreset {
  std::string name;
  std::string description;
};

// The presets the page lists, in order, for its preset button; an empty list
// leaves the button without a choice.
void OfferPagePresets(const std::vector<PagePreset>& presets);

// The page's query parameter `name` ("" when the address has none).
[[nodiscard]] std::string PageParameter(const std::string& name);

// Makes `table` the page's table of runs: written out as CSV, from its
// numbers, when the page's "Download the runs (CSV)" link is followed. The
// table must live as long as the page.
void OfferPageRuns(const KeptRunTable& table);

// What the page hands the program besides keys: a file of observations (by
// the "Load observations" button or dropped on the page), or a preset chosen.
struct PageRequest {
  enum class Kind { kObservations, kPreset };
  Kind kind = Kind::kObservations;
  std::string name;   // the file's name, or the preset's
  std::string bytes;  // the file's contents; empty for a preset
};

// What the program makes of a request: the page's text of it and the keys
// to type next (a preset's values), before any key of the page.
struct PageAnswer {
  std::string text;
  std::vector<std::string> keys;
};

using PageRequested = std::function<PageAnswer(const PageRequest& request)>;

// The platform of the web page: the surface is drawn on the page's canvas,
// keys come from the page (after the keys of the script the page was opened
// with), the tone from WebAudio, runs are paced as in the window, and the one
// shell command the program gives, the pager of the help file, is run by the
// built-in pager. Every wait gives the browser back its thread.
//
// The page's requests go to `requested` between commands only: PollKey and
// Idle take every waiting one (Idle also wakes for one), so that a file
// given during a run or an entry waits until the command loop asks for a
// key again, and a run never sees its observations change.
class WebPlatform : public Platform {
 public:
  // `surface` must outlive the platform; `scriptKeys` come first, in order.
  WebPlatform(const Framebuffer& surface, std::vector<std::string> scriptKeys, double run_seconds,
              const BitmapFont& font, PageRequested requested);

  std::string PollKey() override;
  void Idle() override;
  char ReadKey() override;
  void PlayTone(const ToneRequest& tone) override;
  void RunShellCommand(const std::string& command, Graphics& graphics) override;
  void StepDone(long long step, long long steps) override;
  void Present() override;
  void RestoreDisplay() override;
  // The fit is shown beside the page's buttons until the next one.
  void RunFitted(const RunFit& fit) override;

 private:
  // A key, scripted first; "" when none waits.
  [[nodiscard]] std::string TakeKey();
  // Hands every waiting request of the page to `requested_`, in order; the
  // keys of their answers join the scripted keys.
  void TakeRequests();
  void PresentFrame();

  const Framebuffer& surface_;
  Framebuffer shown_{};
  bool shownValid_ = false;
  std::deque<std::string> scriptKeys_;
  RunPacer pacer_;
  const BitmapFont& font_;
  PageRequested requested_;
};

// The console font the page carries, an uncompressed PC Screen Font at
// `path`. ProgramError 53 when it cannot be read or is no usable font.
[[nodiscard]] BitmapFont LoadPageFont(const std::string& path);

}  // namespace ebsim
