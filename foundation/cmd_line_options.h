// The options of the command line: entries [name, values...] in command-line
// order, written "/NAME:v1,v2" or "-NAME". Repeated options stay separate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/entry_list.h"
#include "platform/process.h"

namespace prunex {

class CCmdLineOptions {
 public:
  // Parses the process command line; true when at least one option was found.
  bool ParseCommandLine(platform::IProcess& process);
  // Parses the given command-line text (the program path may lead it).
  bool ParseCommandLine(const char* commandLine);

  bool HasOption(const char* name) const;
  // Concatenates the values of every entry named `name`, each followed by a
  // NUL, and one more NUL after them all (nothing at all when there are no
  // values). `*length` receives the total; the values are copied only when
  // `buffer` is given and the total is strictly below the length passed in.
  bool GetOptionValues(const char* name, char* buffer, uint32_t* length) const;

  const std::vector<EntryList>& entries() const { return entries_; }
  // What the parses passed over, in command-line order: every word that is
  // no option (it does not begin with "/" or "-"; the program path, when the
  // text had one, among them), and every option name or value dropped for
  // being longer than a text field, as written. The wizard ignores them; a
  // caller that must act on nothing it was not told can refuse them.
  const std::vector<std::string>& ignoredWords() const { return ignored_; }

  // The working buffer of one parse. Longer command lines are parsed whole;
  // see the note in the source.
  static constexpr size_t kWorkingSize = 4096;

 private:
  std::vector<EntryList> entries_;
  std::vector<std::string> ignored_;
};

// The argument text WinMain receives: the command line without the program
// name (a leading quoted name up to its closing quote, otherwise everything
// up to the first character below "!") and without the blanks after it.
const char* ArgumentText(const char* commandLine);

}  // namespace prunex
