// What an OEM INF file says about printer drivers: the driver it was
// installed for ([Strings] PrinterName1) and every driver name it could be
// speaking of. The driver step uninstalls an INF file only when no driver it
// names is still installed, and the leftover step deletes one only then.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace prunex {

class OemInfText {
 public:
  OemInfText() = default;
  // The file's bytes: ANSI, UTF-8 (with or without its mark) or UTF-16 with
  // its byte-order mark, as INF files come.
  explicit OemInfText(std::string_view bytes);

  // [Strings] PrinterName1 with blanks and quotes removed; empty when the
  // file has none, or when it holds characters this program cannot compare
  // exactly with a driver's ANSI name (a UTF-16 file's letters beyond ASCII).
  const std::string& PrinterName1() const { return printerName1_; }

  // Whether the file was installed for this driver: PrinterName1 is the
  // driver's name, without regard to ASCII case. A name it merely contains
  // is another driver's.
  bool IsForDriver(std::string_view driverName) const;

  // Whether the file may speak of this driver. Taken broadly, so that an INF
  // file that another driver still needs is never taken for unused: every
  // text of every line counts (a key, the whole value, each of its
  // comma-separated fields; %strkey% replaced from [Strings]), and texts
  // compare without regard to ASCII case, runs of blanks, or what stands in
  // a run of characters beyond ASCII (which the file's encoding may spell
  // differently from the spooler's).
  bool NamesDriver(std::string_view driverName) const;

 private:
  std::string printerName1_;
  std::unordered_set<std::string> names_;  // as NameKey folds them
};

}  // namespace prunex
