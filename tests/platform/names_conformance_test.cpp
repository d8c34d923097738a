// How the platform compares ANSI names (registry keys and values, files, INI
// sections and keys, window classes): the name is taken as text in the ANSI
// code page and compared by characters, so the second byte of a double-byte
// character is never a letter. Registry, files and classes fold the case of
// letters of every script the code page holds; INI names fold only A-Z.
#include <functional>
#include <iostream>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

class Names : public Conformance {};

// A stored name and a name looked up, in code page 936.
struct NameCase {
  const char* what;
  const char* stored;
  const char* lookedUp;
  bool same;       // for registry names, files and window classes
  bool sameInIni;  // for INI section and key names
};

const NameCase kNameCases[] = {
    {"ASCII letters", "Prunex-abc", "PRUNEX-ABC", true, true},
    // The trail byte 0x41 "A" of a double-byte character is no letter:
    // 0x81 0x41 and 0x81 0x61 are two different ideographs.
    {"double-byte trail A vs a", "Prunex-\x81\x41", "Prunex-\x81\x61", false, false},
    {"double-byte trail Z vs z", "Prunex-\xB0\x5A", "Prunex-\xB0\x7A", false, false},
    // Windows documents no rule for INI names. Wine folds only A-Z there,
    // and the simulated machine does the same.
    {"full-width A vs a", "Prunex-\xA3\xC1", "Prunex-\xA3\xE1", true, false},
    {"Greek alpha", "Prunex-\xA6\xA1", "Prunex-\xA6\xC1", true, false},
    {"Cyrillic a", "Prunex-\xA7\xA1", "Prunex-\xA7\xD1", true, false},
    {"Cyrillic ya", "Prunex-\xA7\xF1", "Prunex-\xA7\xC1", true, false},
    {"Roman numeral one", "Prunex-\xA2\xF1", "Prunex-\xA2\xA1", true, false},
};

bool BeyondAscii(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

struct Domain {
  const char* what;
  bool isFile;
  bool isIni;
  std::function<WinError(const std::string& name)> store;
  std::function<bool(const std::string& name)> found;
};

TEST_F(Names, CompareAsTextOfTheAnsiCodePage) {
  if (world_->AnsiCodePage() != 936) GTEST_SKIP() << "the cases are texts of code page 936";
  KeyHandle key = OpenScratchKey();
  const std::string ini = Scratch("names.ini");
  int classes = 0;
  const Domain domains[] = {
      {"registry key", false, false,
       [&](const std::string& n) {
         KeyHandle k;
         const WinError e = registry().CreateKey(key, n, kKeyAllAccess, &k);
         if (e == kErrSuccess) registry().CloseKey(k);
         return e;
       },
       [&](const std::string& n) {
         KeyHandle k;
         if (registry().OpenKey(key, n, kKeyRead, &k) != kErrSuccess) return false;
         registry().CloseKey(k);
         return true;
       }},
      {"registry value", false, false,
       [&](const std::string& n) { return registry().SetValue(key, n, RegistryValue{kRegSz, std::string("x\0", 2)}); },
       [&](const std::string& n) {
         RegistryValue v;
         return registry().QueryValue(key, n, &v) == kErrSuccess;
       }},
      {"file", true, false,
       [&](const std::string& n) { return files().WriteWholeFile(Scratch(n), "x"); },
       [&](const std::string& n) {
         uint32_t attributes = 0;
         return files().GetFileAttributes(Scratch(n), &attributes) == kErrSuccess;
       }},
      {"INI section", false, true,
       [&](const std::string& n) { return m().profile.WritePrivateProfileString(n.c_str(), "k", "v", ini.c_str()); },
       [&](const std::string& n) {
         char buffer[8] = {};
         return m().profile.GetPrivateProfileString(n.c_str(), "k", "", buffer, sizeof buffer, ini.c_str()) == 1;
       }},
      {"INI key", false, true,
       [&](const std::string& n) { return m().profile.WritePrivateProfileString("S", n.c_str(), "v", ini.c_str()); },
       [&](const std::string& n) {
         char buffer[8] = {};
         return m().profile.GetPrivateProfileString("S", n.c_str(), "", buffer, sizeof buffer, ini.c_str()) == 1;
       }},
      {"window class", false, false,
       [&](const std::string& n) {
         WindowClassInfo info;
         if (const WinError e = m().ui.GetClassInfo(ModuleHandle{}, "#32770", &info)) return e;
         // Classes outlive the test in the real process: each case its own.
         info.className = n + std::to_string(++classes);
         info.instance = m().process.GetModuleHandle();
         return m().ui.RegisterClass(info);
       },
       [&](const std::string& n) {
         WindowClassInfo info;
         return m().ui.GetClassInfo(m().process.GetModuleHandle(), (n + std::to_string(classes)).c_str(), &info) ==
                kErrSuccess;
       }},
  };
  // Wine keeps files on the Unix side under names in the locale's character
  // set; where that locale is missing, a name beyond ASCII cannot be made
  // at all (2), so there is nothing to compare. Windows has no such limit.
  const bool unixNamesAscii = !world_->IsSimulated() && files().WriteWholeFile(Scratch("Prunex-\xB4\xF2"), "x") != kErrSuccess;
  for (const Domain& d : domains) {
    for (const NameCase& c : kNameCases) {
      if (unixNamesAscii && d.isFile && BeyondAscii(c.stored)) {
        std::cout << "not measured here: " << d.what << ", " << c.what << "\n";
        continue;
      }
      ASSERT_EQ(d.store(c.stored), kErrSuccess) << d.what << ": " << c.what;
      EXPECT_EQ(d.found(c.lookedUp), d.isIni ? c.sameInIni : c.same) << d.what << ": " << c.what;
      EXPECT_TRUE(d.found(c.stored)) << d.what << ": " << c.what;
    }
  }
  registry().CloseKey(key);
}

TEST_F(Names, ASecondByteThatIsABackslashSeparatesNoKeys) {
  if (world_->AnsiCodePage() != 936) GTEST_SKIP() << "the name is a text of code page 936";
  KeyHandle key = OpenScratchKey();
  const std::string name = "Prunex-\x81\x5C";
  KeyHandle child;
  ASSERT_EQ(registry().CreateKey(key, name, kKeyAllAccess, &child), kErrSuccess);
  registry().CloseKey(child);
  std::string listed;
  ASSERT_EQ(registry().EnumKey(key, 0, &listed), kErrSuccess);
  EXPECT_EQ(listed, name);
  EXPECT_EQ(registry().EnumKey(key, 1, &listed), kErrNoMoreItems);
  EXPECT_EQ(registry().OpenKey(key, "Prunex-\x81", kKeyRead, &child), kErrFileNotFound);
  EXPECT_EQ(registry().DeleteKey(key, name), kErrSuccess);
  registry().CloseKey(key);
}

}  // namespace
}  // namespace prunex::platform::conformance
