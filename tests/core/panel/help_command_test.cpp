// The help viewer's command and the built-in pager of a platform without a
// shell agree on the file name, whatever it holds.

#include <gtest/gtest.h>

#include <string>

#include "app/text_pager.h"
#include "core/panel/help_viewer.h"

namespace ebsim {
namespace {

TEST(HelpCommand, BuiltInPagerFindsTheHelpFileNameInIt) {
  for (const std::string name :
       {"help.txt", "de/help.txt", "my help.txt", "it's.txt", "''", "-n", "a;b|c`d`$(e)\\f"})
    EXPECT_EQ(PagedFileOfCommand(HelpCommandLine(name)), name) << name;
}

}  // namespace
}  // namespace ebsim
