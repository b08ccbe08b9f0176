#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/raster/bitmap_font.h"
#include "core/raster/graphics.h"

namespace ebsim {

// What the pager needs of its platform while it shows a text.
struct PagerHost {
  // Shows the surface and waits for one key (any key turns the page).
  std::function<char()> readKey;
};

// Shows `text` page by page on the 80 x 30 console grid in the console font,
// as the console's pager shows a file in a terminal: the text is written from
// graphics.textPosition() on, line by line, light grey on black, lines longer
// than 80 cells wrapping and the grid scrolling up at its foot. After every 29
// lines, while text remains, the prompt "--More--(P%)" stands reversed in the
// next row (P: the share of the text's bytes shown so far, rounded down) and
// the host's readKey waits; the prompt then gives way to the next line. After
// the last line the pager returns at once, without a prompt, leaving the text
// on the surface and graphics.textPosition() where the next line would go.
// Pure: draws into the framebuffer and asks the host for keys, nothing else.
//
// Bytes are read as UTF-8 where they form it, else as code page 437; a tab
// moves to the next multiple of 8 cells; "\r\n" ends a line as "\n" does.
void PageText(const std::string& text, const BitmapFont& font, Graphics& graphics,
              const PagerHost& host);

// What the pager shows for the file `name`: its bytes, or, when it cannot be
// opened, the one line that says so ("cannot open NAME: REASON"), as a pager
// reports it on the screen. The one function here that reads a file.
[[nodiscard]] std::string PagedFileText(const std::string& name);

// The file name in a command line that pages one file: "more -e -- 'NAME'",
// the name quoted for a POSIX shell ('\'' for a quote inside), as the help
// viewer writes it. nullopt for any other command.
[[nodiscard]] std::optional<std::string> PagedFileOfCommand(const std::string& command);

// Runs `command` for a front end without a command interpreter (the page, a
// build without the shell console): the one command the program gives, the
// help viewer's pager of a file, is run by PageText on the file's text
// (PagedFileText), the host's keys turning its pages. Any other command is
// refused before anything is drawn: ProgramError kInvalidArgument with
// `refusal`, the front end's message.
void PageInsteadOfCommand(const std::string& command, const BitmapFont& font, Graphics& graphics,
                          const PagerHost& host, const std::string& refusal);

}  // namespace ebsim
