// Other programs (see programs.h): command lines split into words and run without a
// shell; Windows paths among the words are mapped to their Linux folders.
#include "toolkit/programs.h"

#include <string>
#include <vector>

#include "rt/text.h"
#include "toolkit/paths.h"
#include "toolkit/startui.h"

namespace kv {

namespace {

bool is_windows_path(std::string_view word) {
  return word.size() >= 3 && word[1] == ':' && (word[2] == '\\' || word[2] == '/') &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

}  // namespace

bool MYRUN(std::string_view command, bool wait, int /*mode*/) {
  // The system ran mode 0 through the command interpreter and mode 1 as it stood; here
  // both split the command line into words and start the program directly, so nothing in
  // the text can become a second command. Words written as Windows paths (and a program
  // named with backslashes) become Linux paths.
  std::vector<std::string> argv = sys::split_command_line(command);
  if (argv.empty()) return false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    std::string& word = argv[i];
    const bool program_path = i == 0 && word.find('\\') != std::string::npos;
    word = is_windows_path(word) || program_path ? native_path(word) : utf8_from_cp850(word);
  }
  sys::RunOptions options;
  options.wait = wait;
  options.hidden = true;
  return sys::run_program(argv, options).started();
}

bool RUNCMD(std::string_view program, std::string_view parameters, int /*show*/) {
  // The system opened documents and programs through the Windows shell. Here a bare
  // program name found on PATH starts with the parameters as words; anything else (a
  // document, a folder, an address) goes to the desktop's opener, which takes no
  // parameters. Neither waits, and no shell is involved.
  const std::string text = ALLTRIM(program);
  if (text.empty()) return false;
  const bool address = text.find("://") != std::string::npos || text.rfind("mailto:", 0) == 0;
  const bool bare = !address && text.find_first_of("\\/:") == std::string::npos;
  const auto executable = bare ? sys::find_program(utf8_from_cp850(text)) : std::nullopt;
  std::vector<std::string> argv;
  if (executable) {
    argv.push_back(*executable);
    for (const auto& word : sys::split_command_line(parameters))
      argv.push_back(utf8_from_cp850(word));
  } else {
    argv = {"xdg-open", address ? utf8_from_cp850(text) : native_path(text)};
  }
  sys::RunOptions options;
  options.wait = false;
  options.hidden = true;
  return sys::run_program(argv, options).started();
}

}  // namespace kv
