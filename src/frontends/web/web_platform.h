#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run_pacer.h"
#include "core/platform.h"
#include "core/raster/bitmap_font.h"
#include "core/simulation/run_table.h"
#include "services/observed_columns.h"

namespace ebsim {

// The page's state as window.ebsim.state shows it: "busy", "waiting" (the
// program waits for a key and the page holds none unread; the page sets it
// itself) or "ended"; "loading" is the page's own until the program starts.
enum class PageState { kBusy, kEnded };

// Tells the page the state; for kEnded, the exit status goes with it.
void SetPageState(PageState state, int exitStatus = 0);

// What the program reads keys for, so that the page offers the keys a person
// without a keyboard needs: the keypad in an entry field, the next page and
// the close in the help, a start again when the program has ended.
enum class PageWait { kEntry = 0, kCommand = 1, kHelp = 2, kEnded = 3 };

// Tells the page what the next keys are read for.
void SetPageWait(PageWait wait);

// Waits, without spinning, for a key typed on the page and gives its key
// text; keys typed before wait in order. An ended page stays "ended" meanwhile
// and offers a start again.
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

// The browser's preferred languages, most wanted first ("fr-CA", "fr").
[[nodiscard]] std::vector<std::string> BrowserLanguages();

// Tells the page that its address's parameter `name` has the value `value`,
// which cannot be used; `valid` lists what it may be ("" when that is no list
// of names). The page says so once, in its language.
void ShowPageParameterError(const std::string& name, const std::string& value,
                            const std::string& valid);

// Gives the page its own texts, once the address is read: the code of the
// language chosen ("" for the default language), the texts of the default
// language (`fallback`) and those of the language chosen (`texts`), each the
// text of a page texts file.
void SetPageTexts(const std::string& code, const std::string& fallback, const std::string& texts);

// Offers a language on the page: its code ("" for the default language) and
// the text of its page texts file, which holds its name.
void OfferPageLanguage(const std::string& code, const std::string& texts);

// Tells the page what a run that ended drew, for its description of the
// picture and for screen readers: the run's number, its palette index and
// its values as "name value" texts in the order the page names them.
void ShowPageRun(long long run, int colour, const std::vector<std::string>& values);

// Tells the page where the observations under the runs come from: a shipped
// table's name, a file's name (`shipped` false), or none ("").
void ShowPageObservations(const std::string& name, bool shipped);

// Makes `table` the page's table of runs: written out as CSV, from its
// numbers, when the page's "Download the runs (CSV)" link is followed. The
// table must live as long as the page.
void OfferPageRuns(const KeptRunTable& table);

// Offers the columns and bands of the file given last on the page (named
// `file`) to be chosen, the reader's own choice shown chosen; none (nullptr)
// takes the choice away.
void OfferPageColumns(const std::string& file, const ObservedColumnChoice* choice);

// What the page hands the program besides keys: a file of observations (by
// the "Load observations" button or dropped on the page), a preset chosen,
// or columns and a band chosen of the file offered (OfferPageColumns).
struct PageRequest {
  enum class Kind { kObservations, kPreset, kColumns };
  Kind kind = Kind::kObservations;
  std::string name;   // the file's name, or the preset's
  std::string bytes;  // the file's contents; empty for a preset
  // Of kColumns: the time, flux and error column by number ("" for no error
  // column) and the band ("" for none).
  std::string time;
  std::string flux;
  std::string error;
  std::string band;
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

  // The command the program takes is told to the page when it clears the
  // picture (the clear button, the help's start over).
  std::string PollKey() override;
  void Idle() override;
  char ReadKey() override;
  void PlayTone(const ToneRequest& tone) override;
  void RunShellCommand(const std::string& command, Graphics& graphics) override;
  void StepDone(long long step, long long steps) override;
  void Present() override;
  // Hands the frame to the page and the thread to the browser for a moment,
  // so that a long fit neither freezes the tab nor misses its Esc.
  void WorkShown() override;
  void RestoreDisplay() override;
  // The fit is shown beside the page's buttons until the next one.
  void RunFitted(const RunFit& fit) override;
  void FitEnded(const std::string& logLine, const std::string& summary) override;
  // The light curve's tones are all handed to the page's audio clock at
  // once; its live region says what is heard.
  void Hear(const Hearing& hearing) override;
  bool HearingPlays() override;

 private:
  void SoundTone(const ToneRequest& tone);
  // A key, scripted first; "" when none waits.
  [[nodiscard]] std::string TakeKey();
  // Hands every waiting request of the page to `requested_`, in order; the
  // keys of their answers join the scripted keys.
  void TakeRequests();
  void PresentFrame();
  // The screen the page shows: the runs' one or another the session chose.
  [[nodiscard]] const Framebuffer& surface() const { return ScreenToShow(runsSurface_); }

  // Where the help stands: none, its pages shown, or its last key awaited.
  enum class Help { kNone, kPaging, kLastKey };
  Help help_ = Help::kNone;

  const Framebuffer& runsSurface_;  // the runs' screen; surface() is the one shown
  Framebuffer shown_{};
  bool shownValid_ = false;
  std::deque<std::string> scriptKeys_;
  RunPacer pacer_;
  RunPacer::Clock::time_point lastReading_{};  // the clock as a step last read it
  const BitmapFont& font_;
  PageRequested requested_;
  std::optional<RunPacer::Clock::time_point> hearingEnds_;  // while a light curve sounds
};

// The whole of the page's own file at `path` (the files of its data
// folder, its font), read at once; none when it cannot be read, is no
// regular file or holds more than 64 MiB.
[[nodiscard]] std::optional<std::string> PageFileBytes(const std::string& path);

// The console font the page carries, an uncompressed PC Screen Font at
// `path`. ProgramError 53 when it cannot be read or is no usable font.
[[nodiscard]] BitmapFont LoadPageFont(const std::string& path);

}  // namespace ebsim
