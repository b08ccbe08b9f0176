#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ebsim {

// The texts the screens draw and the messages the program shows in the window
// and the page, by name: the English ones unless a language names them
// otherwise (data/screens-en.txt lists them, data/LANG/screens.txt holds a
// language's). {1}, {2}, ... in a text stand for what is filled in.
class ScreenTexts {
 public:
  // Every name with its English text, in the order of screens-en.txt.
  [[nodiscard]] static const std::vector<std::pair<std::string_view, std::string_view>>& English();

  // The English texts.
  ScreenTexts();

  // The text of `name` with {1}, {2}, ... filled by `values` in order; a
  // mark whose value is not given stays as it is. std::logic_error for a name
  // no screen uses.
  [[nodiscard]] std::string operator()(std::string_view name,
                                       std::initializer_list<std::string_view> values = {}) const;

  // Gives `name` the text `text`; false (and nothing changed) for a name no
  // screen uses.
  bool Set(std::string_view name, std::string text);

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace ebsim
