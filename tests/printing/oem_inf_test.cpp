// What an OEM INF file is installed for, and which drivers it may speak of:
// the first decides which file goes with a deleted driver, the second keeps
// a file that a driver still installed needs.
#include <gtest/gtest.h>

#include <string>

#include "printing/oem_inf.h"

namespace prunex {
namespace {

// Inf puts the given strings under a [Strings] section that always comes last, after a [Version]
// section with Class=Printer and any extra sections passed in as more; every line ends in CR LF,
// so a case that needs another section order or no Version section writes its text by hand.
std::string Inf(const std::string& strings, const std::string& more = "") {
  return "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n" + more + "[Strings]\r\n" + strings;
}

std::string Utf16Le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Each case sets two answers apart: isFor is what IsForDriver must return (the file goes with that
// driver when it is deleted), and names is what NamesDriver must return (the file is kept while
// that driver is installed).
TEST(OemInfText, TakesTheFileForItsOwnDriverAndKeepsItForEveryDriverItNames) {
  const std::string ownInf = Inf("PrinterName1=\"Vela 7K\"\r\n");
  struct Case {
    const char* what;
    std::string text;
    std::string driver;
    bool isFor;
    bool names;
  } cases[] = {
      {"its PrinterName1", ownInf, "Vela 7K", true, true},
      {"in other letters", ownInf, "VELA 7k", true, true},
      {"a driver whose name begins with it is another", ownInf, "Vela 7K Series", false, false},
      {"a driver whose name it begins with is another", Inf("PrinterName1=\"Vela 7K Series\"\r\n"), "Vela 7K", false,
       false},
      {"and one whose name ends it", Inf("PrinterName1=\"Vela 7K PCL6 Fleet\"\r\n"), "PCL6 Fleet", false, false},
      {"a second printer name", Inf("PrinterName1=\"Vela 9K\"\r\nPrinterName2=\"Shared 5K\"\r\n"), "Shared 5K", false,
       true},
      {"blanks and quotes around the value", Inf("PrinterName1 =   \"Vela 7K\"  ; its driver\r\n"), "Vela 7K", true,
       true},
      {"PrinterName1 of another section", "[Models]\r\nPrinterName1=\"Vela 7K\"\r\n", "Vela 7K", false, true},
      {"a model written out", Inf("", "[Vela.NTamd64]\r\n\"Vela 7K Fleet\" = VELA7K.PPD, USBPRINT\\Vela7K\r\n"),
       "Vela 7K Fleet", false, true},
      {"a model made of strings", Inf("Mfg=\"Vela\"\r\n", "[Vela]\r\n\"%Mfg% 7K Fleet\" = VELA7K.PPD\r\n"),
       "Vela 7K Fleet", false, true},
      {"a language's own table", Inf("", "[Strings.0407]\r\nPrinterName1=\"Vela 7K Buero\"\r\n"), "Vela 7K Buero",
       false, true},
      {"a line continued on the next", "[Vela]\r\nModels = A,\\\r\n  \"Vela 7K\"\r\n", "Vela 7K", false, true},
      {"a quoted comma does not split", "[Vela]\r\n\"Vela 7K, Fleet\" = A\r\n", "Vela 7K", false, false},
      {"nor hide the whole", "[Vela]\r\n\"Vela 7K, Fleet\" = A\r\n", "vela 7k, fleet", false, true},
      {"a run of blanks counts as one when names are kept", Inf("PrinterName1=\"Vela  7K\"\r\n"), "Vela 7K", false,
       true},
      {"a comment names nothing", "[Version]\r\n; Vela 7K\r\n", "Vela 7K", false, false},
      {"an empty name names nothing", ownInf, "", false, false},
      {"a UTF-8 file with its mark", "\xEF\xBB\xBF" + ownInf, "Vela 7K", true, true},
      {"a UTF-16 file", Utf16Le(u"[Strings]\r\nPrinterName1=\"Vela 7K\"\r\n"), "Vela 7K", true, true},
      // Letters beyond ASCII in a UTF-16 file have no certain ANSI form:
      // such a name takes no file, and keeps it for any driver that differs
      // only there.
      {"letters beyond ASCII in a UTF-16 file", Utf16Le(u"[Strings]\r\nPrinterName1=\"Vela 7K B\u00FCro\"\r\n"),
       "Vela 7K B\xFCro", false, true},
      {"whatever they are", Utf16Le(u"[Strings]\r\nPrinterName1=\"Vela 7K B\u00FCro\"\r\n"), "Vela 7K B\xE4ro", false,
       true},
      {"but no other name", Utf16Le(u"[Strings]\r\nPrinterName1=\"Vela 7K B\u00FCro\"\r\n"), "Vela 7K Bro", false,
       false},
      {"ANSI letters beyond ASCII compare exactly for the file's own driver",
       Inf("PrinterName1=\"Vela 7K B\xFCro\"\r\n"), "Vela 7K B\xFCro", true, true},
  };
  // SCOPED_TRACE tags any failure with the case's description, and each case parses its raw bytes
  // into a fresh OemInfText, so no case can lean on another's state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OemInfText inf(c.text);
    EXPECT_EQ(inf.IsForDriver(c.driver), c.isFor);
    EXPECT_EQ(inf.NamesDriver(c.driver), c.names);
  }
}

}  // namespace
}  // namespace prunex
