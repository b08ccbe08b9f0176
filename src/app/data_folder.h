#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ebsim {

// True for a language code that names one folder and nothing else: one or
// more ASCII letters, digits, '-' or '_'. "", ".", "..", "de/x" and "/tmp"
// are not plain.
[[nodiscard]] bool IsPlainLanguageCode(const std::string& code);

// The folder whose Config.ecl the program reads, given the working folder,
// the code of --lang (nullopt without it) and the installed data folder.
//
// Without a language: the working folder when it holds a Config.ecl, else the
// installed folder when it holds one, else the working folder again, so that
// the start-up reports the missing Config.ecl as usual.
// With a language CODE: workingFolder/CODE when it holds a Config.ecl, else
// installedFolder/CODE when it does; else ProgramError 53 naming CODE/Config.ecl,
// both places looked in and the languages they have (DataLanguages). A code
// that is not plain is a UsageError.
//
// "Holds a Config.ecl" means a file (or a link to one) of that name; a folder
// called Config.ecl does not count. The result is one of the folders given,
// joined with CODE where one was used; nothing is changed on disk.
[[nodiscard]] std::filesystem::path ChooseDataFolder(const std::filesystem::path& workingFolder,
                                                     const std::optional<std::string>& language,
                                                     const std::filesystem::path& installedFolder);

// The languages of the data folders given, those of them that hold a
// Config.ecl (a folder without one is no data folder): the plain names of
// their folders that hold a Config.ecl, each once, sorted ("de", "fr").
// English, the data folder itself, is not among them.
[[nodiscard]] std::vector<std::string> DataLanguages(
    const std::vector<std::filesystem::path>& dataFolders);

// The languages for a person: "de (Deutsch), fr (Français)", each with the
// name its page.txt gives it ("language = ...") where it gives one, then
// "and English without --lang"; "English only" when there are none.
[[nodiscard]] std::string LanguagesText(const std::vector<std::filesystem::path>& dataFolders);

// The language of `codes` to start in for a person who prefers the languages
// `wanted` in that order (a browser's "fr-CA", "fr", "en-US"): the first of
// them whose code is one of `codes`, or whose primary part before a '-' is
// ("fr-CA" is "fr"), letters compared without case. nullopt for English:
// when English ("en", "en-GB") comes before every other language of `codes`,
// or none of them is wanted.
[[nodiscard]] std::optional<std::string> PreferredLanguage(const std::vector<std::string>& wanted,
                                                           const std::vector<std::string>& codes);

// Where the installed data files are: the folder that lies, from the folder of
// the running program (/proc/self/exe), where the installed share/ebsim lies
// from the installed bin/, so that an installation moved to another prefix
// still finds its data. Where there is none, the folder of the link
// ebsim-data beside the program when it leads to a Config.ecl: the build makes
// it in its own folder to the source tree's data/ (so build/ebsim finds data/
// from any working folder) and never installs it. Otherwise the data folder
// the program was built for.
[[nodiscard]] std::filesystem::path InstalledDataFolder();

}  // namespace ebsim
