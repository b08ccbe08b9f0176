// The texts of --help, --version and of a usage error.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/command_line.h"
#include "app/command_options.h"
#include "app/data_folder.h"
#include "core/program_error.h"

namespace ebsim {

std::string UsageText() {
  return "usage: ebsim [-C DIR] [--lang CODE] [--preset NAME] [--keys TEXT | --keys-file FILE]"
         " [--export FILE.csv] [--screenshot FILE.png] [--scale N] [--fullscreen]"
         " [--run-seconds S] [--observed [FILE] [--band NAME] [--columns TIME,FLUX[,ERROR]]"
         " [--epoch T0] [--fit LIST]] [--screen NAME]\n"
         "       ebsim --headless [--preset NAME] [--keys TEXT | --keys-file FILE]"
         " [--export FILE.csv] [--screenshot FILE.png] [--log FILE] [-C DIR] [--lang CODE]"
         " [--observed [FILE] [--band NAME] [--columns TIME,FLUX[,ERROR]] [--epoch T0]"
         " [--fit LIST]] [--screen NAME]\n"
         "       ebsim [-C DIR] [--lang CODE] --list-presets\n"
         "       ebsim [-C DIR] --observed FILE [--band NAME] [--columns TIME,FLUX[,ERROR]]"
         " --export-observed OUT.csv\n"
         "       ebsim --help | --version\n";
}

namespace {

// `words` filled into lines of at most 78 characters, the first one after
// `lead`, the others after `indent`.
[[nodiscard]] std::string WrappedParagraph(const std::string& lead, const std::string& indent,
                                           std::string_view words) {
  constexpr std::size_t kWidth = 78;
  std::string text;
  std::string line = lead;
  bool lineEmpty = true;
  std::size_t at = 0;
  while (at < words.size()) {
    const std::size_t end = std::min(words.find(' ', at), words.size());
    const std::string_view word = words.substr(at, end - at);
    if (!lineEmpty && line.size() + 1 + word.size() > kWidth) {
      text += line + "\n";
      line = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) line += ' ';
    line += word;
    lineEmpty = false;
    at = end + 1;
  }
  return text + line + "\n";
}

}  // namespace

std::string HelpText() {
  std::string text =
      "ebsim: a simulator of an eclipsing binary star for teaching.\n"
      "Two stars on a Keplerian orbit; a run sweeps one revolution and draws the\n"
      "separation, the light curve, the orbit on the sky and a close-up of the discs.\n"
      "\n" +
      UsageText() + "\nOptions:\n";
  for (const OptionHelp& option : OptionHelps()) {
    text += "  " + option.named + "\n";
    const std::string& help = option.help;
    std::size_t start = 0;
    while (start <= help.size()) {
      const std::size_t end = help.find('\n', start);
      text += "      " + help.substr(start, end - start) + "\n";
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  text +=
      "\n"
      "Keys:\n"
      "  R  r1 radius of star 1        r  r2 radius of star 2\n"
      "  L  l1 light of star 1         l  l2 light of star 2\n"
      "  t  period                     q  steps per radian of the orbit\n"
      "  w  argument of periastron     i  inclination (90: edge-on)\n"
      "  o  longitude of the node      e  eccentricity (0 to below 1)\n"
      "  1 to 8  choose a colour and run the orbit\n"
      "  c  clear the plots            a  help (then the program starts over)\n"
      "  s  end the program\n"
      "  A click on a button of the panel does what its key does; the button right of\n"
      "  t opens the help. In the window F12 saves a picture of the screen in your\n"
      "  pictures folder.\n"
      "  A value is typed into its field and ended with Enter; Backspace takes back\n"
      "  the last character. Angles are in degrees.\n"
      "\n"
      "Headless sessions end with status 0 when the keys run out and the program\n"
      "would wait for one.\n"
      "\n"
      "Configuration:\n"
      "  Config.ecl names the texts file and the help file. It is read from the\n"
      "  working directory (after -C) when one is there, else from the installed\n"
      "  data folder (" +
      InstalledDataFolder().string() +
      ").\n"
      "  With --lang CODE it is read from CODE/ in the working directory, else from\n"
      "  CODE/ in the installed data folder.\n";
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  text += WrappedParagraph("  ", "  ",
                           "The languages: " + LanguagesText({here, InstalledDataFolder()}) + ".");
  text +=
      "\n"
      "Exit status:\n";
  for (const ExitStatusMeaning& exit : kExitStatuses) {
    std::string status = std::to_string(exit.status);
    status.resize(4, ' ');
    text += WrappedParagraph("  " + status, "      ", exit.meaning);
  }
  text += "  Errors are reported on stderr as 'ebsim: error N: message'.\n";
  return text;
}

std::string VersionText() {
#ifdef EBSIM_VERSION
  return std::string("ebsim ") + EBSIM_VERSION + "\n";
#else
  return "ebsim\n";
#endif
}

}  // namespace ebsim
