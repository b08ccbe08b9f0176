#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ebsim {

// A file of texts by name, one "name = text" a line: blanks around the name
// and the text are left out, a line that starts with "#" or holds no "=" after
// a name is passed over (the page reads its page.txt by the same rules). The
// pairs in the order of the file; a later line of a name given before wins
// where they are taken in order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> ParseNamedTexts(
    std::string_view bytes);

// The most bytes a file of named texts may hold.
inline constexpr std::size_t kMostNamedTextsBytes = 1 << 20;

// The named texts of the file `name`, nullopt when there is no such file.
// ProgramError 53 (or 76 for a missing folder of the path) when it exists and
// cannot be read, is no regular file (a FIFO is never waited on) or holds
// more than kMostNamedTextsBytes; the message names the file.
[[nodiscard]] std::optional<std::vector<std::pair<std::string, std::string>>> ReadNamedTextsFile(
    const std::string& name);

}  // namespace ebsim
