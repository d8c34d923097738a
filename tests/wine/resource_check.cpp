// Checks the resources compiled into a program file against the tables that
// the native build generates from the same sources: every string entry with
// its text in the ANSI code page and its stored length, no entry beyond the
// list, every dialog template control by control, the menu, the accelerators,
// the bitmaps' sizes and the icon. Windows only; run it in code page 936
// (under Wine: LC_ALL=zh_CN.UTF-8).
//
//   prunex_resource_check [program.exe]   (default: this program's own resources)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "resources/dialog_templates.h"
#include "resources/image_resources.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

namespace {

int g_failures = 0;

void Fail(const char* format, const std::string& a, const std::string& b = "", const std::string& c = "") {
  std::printf(format, a.c_str(), b.c_str(), c.c_str());
  std::printf("\n");
  ++g_failures;
}

std::string Ansi(const wchar_t* text, int length = -1) {
  char buffer[2048];
  int n = WideCharToMultiByte(CP_ACP, 0, text, length, buffer, sizeof buffer - 1, nullptr, nullptr);
  if (n <= 0) return {};
  if (length == -1) --n;  // the NUL came along
  return std::string(buffer, static_cast<size_t>(n));
}

std::string Ordinal(unsigned n) {
  char b[16];
  std::snprintf(b, sizeof b, "#%u", n);
  return b;
}

std::string Hex(const std::string& s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

// --- strings ---------------------------------------------------------------------

BOOL CALLBACK CollectBlock(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  if (IS_INTRESOURCE(name)) reinterpret_cast<std::set<unsigned>*>(param)->insert(LOWORD(name));
  return TRUE;
}

void CheckStrings(HMODULE module) {
  for (size_t i = 0; i < prunex::resources::kStringTableSize; ++i) {
    const prunex::resources::StringEntry& e = prunex::resources::kStringTable[i];
    std::string id = std::to_string(e.id);
    char buffer[512] = {};
    LoadStringA(module, e.id, buffer, sizeof buffer);
    if (std::strcmp(buffer, e.ansi) != 0) {
      Fail("string %s: loaded %s, table %s", id, Hex(buffer), Hex(e.ansi));
    }
    const wchar_t* stored = nullptr;
    int units = LoadStringW(module, e.id, reinterpret_cast<LPWSTR>(&stored), 0);
    if (units != static_cast<int>(e.storedUnits)) {
      Fail("string %s: %s units stored, table %s", id, std::to_string(units), std::to_string(e.storedUnits));
    }
  }
  // Every entry in the module must be one the table lists.
  std::set<unsigned> blocks;
  EnumResourceNamesA(module, reinterpret_cast<LPCSTR>(RT_STRING), CollectBlock, reinterpret_cast<LONG_PTR>(&blocks));
  size_t found = 0;
  for (unsigned block : blocks) {
    for (unsigned id = (block - 1) * 16; id < block * 16; ++id) {
      const wchar_t* stored = nullptr;
      if (LoadStringW(module, id, reinterpret_cast<LPWSTR>(&stored), 0) <= 0) continue;
      ++found;
      if (prunex::resources::FindString(id) == nullptr) Fail("string %s is not in the table", std::to_string(id));
    }
  }
  if (found != prunex::resources::kStringTableSize) {
    Fail("%s strings in the module, %s in the table", std::to_string(found),
         std::to_string(prunex::resources::kStringTableSize));
  }
}

// --- dialog templates ---------------------------------------------------------------

struct Reader {
  const BYTE* p;
  WORD Word() {
    WORD v;
    std::memcpy(&v, p, 2);
    p += 2;
    return v;
  }
  DWORD Dword() {
    DWORD v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
  }
  // A text or an ordinal; ordinals come back as "#n".
  std::string TextOrOrdinal() {
    WORD first;
    std::memcpy(&first, p, 2);
    if (first == 0xFFFF) {
      p += 2;
      return Ordinal(Word());
    }
    return Text();
  }
  std::string Text() {
    std::wstring w;
    for (WORD c = Word(); c != 0; c = Word()) w.push_back(static_cast<wchar_t>(c));
    return Ansi(w.c_str());
  }
  void AlignDword(const BYTE* base) {
    while ((p - base) % 4) ++p;
  }
};

std::string ClassName(const std::string& text) {
  static const char* const kOrdinals[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
  if (text.size() > 1 && text[0] == '#') {
    int n = std::atoi(text.c_str() + 1) - 0x80;
    if (n >= 0 && n < 6) return kOrdinals[n];
  }
  return text;
}

void CheckDialog(HMODULE module, const prunex::resources::DialogTemplate& t) {
  std::string name = t.name ? t.name : std::to_string(t.number);
  HRSRC res = FindResourceA(module, t.name ? t.name : MAKEINTRESOURCEA(t.number), reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (!res) return Fail("dialog %s is missing", name);
  const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
  Reader r{base};
  if (r.Word() != 1 || r.Word() != 0xFFFF) return Fail("dialog %s is not an extended template", name);
  r.Dword();  // help id
  DWORD exStyle = r.Dword();
  DWORD style = r.Dword();
  WORD count = r.Word();
  short rect[4];
  for (short& v : rect) v = static_cast<short>(r.Word());
  std::string menu = r.TextOrOrdinal();
  std::string cls = r.TextOrOrdinal();
  std::string caption = r.Text();
  if (style != t.style || exStyle != t.exStyle) Fail("dialog %s: style differs", name);
  if (rect[0] != t.rect.x || rect[1] != t.rect.y || rect[2] != t.rect.cx || rect[3] != t.rect.cy) {
    Fail("dialog %s: rectangle differs", name);
  }
  // The resource compiler stores the class name upper-cased; class names
  // compare without regard to case anyway.
  if (_stricmp(cls.c_str(), t.className) != 0) Fail("dialog %s: class %s, table %s", name, cls, t.className);
  if (caption != t.caption) Fail("dialog %s: caption %s, table %s", name, Hex(caption), Hex(t.caption));
  if (style & DS_SETFONT) {
    WORD points = r.Word();
    r.Word();  // weight
    r.Word();  // italic, charset
    std::string face = r.Text();
    if (points != t.pointSize || face != t.fontFace) Fail("dialog %s: font %s, table %s", name, Hex(face), Hex(t.fontFace));
  }
  if (count != t.controlCount) {
    return Fail("dialog %s: %s controls, table %s", name, std::to_string(count), std::to_string(t.controlCount));
  }
  for (size_t i = 0; i < t.controlCount; ++i) {
    const prunex::resources::ControlTemplate& c = t.controls[i];
    char which[64];
    std::snprintf(which, sizeof which, "%s control %zu", name.c_str(), i);
    r.AlignDword(base);
    r.Dword();  // help id
    DWORD cExStyle = r.Dword();
    DWORD cStyle = r.Dword();
    short cRect[4];
    for (short& v : cRect) v = static_cast<short>(r.Word());
    int id = static_cast<int>(r.Dword());
    std::string cClass = ClassName(r.TextOrOrdinal());
    std::string text = r.TextOrOrdinal();
    WORD extra = r.Word();
    r.p += extra;
    std::string expectedText = c.iconId ? Ordinal(c.iconId) : std::string(c.text);
    if (id != c.id && !(c.id == -1 && id == 0xFFFF)) Fail("%s: id %s", which, std::to_string(id));
    if (cStyle != c.style || cExStyle != c.exStyle) Fail("%s: style differs", which);
    if (_stricmp(cClass.c_str(), c.className) != 0) Fail("%s: class %s, table %s", which, cClass, c.className);
    if (text != expectedText) Fail("%s: text %s, table %s", which, Hex(text), Hex(expectedText));
    if (cRect[0] != c.rect.x || cRect[1] != c.rect.y || cRect[2] != c.rect.cx || cRect[3] != c.rect.cy) {
      Fail("%s: rectangle differs", which);
    }
  }
  (void)menu;
}

// --- menu, accelerators, images ---------------------------------------------------------

void CheckMenu(HMODULE module, const prunex::resources::MenuTemplate& t) {
  HMENU menu = LoadMenuA(module, t.name ? t.name : MAKEINTRESOURCEA(t.number));
  if (!menu) return Fail("menu %s is missing", std::to_string(t.number));
  HMENU popup = GetSubMenu(menu, 0);
  if (!popup || GetMenuItemCount(popup) != static_cast<int>(t.itemCount)) {
    Fail("menu %s: item count differs", std::to_string(t.number));
  } else {
    for (size_t i = 0; i < t.itemCount; ++i) {
      char text[128] = {};
      GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      UINT id = GetMenuItemID(popup, static_cast<int>(i));
      bool separator = (GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
      if (separator != t.items[i].separator || (!separator && (id != t.items[i].id || text != std::string(t.items[i].text)))) {
        Fail("menu item %s: %s differs from %s", std::to_string(i), text, t.items[i].text);
      }
    }
  }
  DestroyMenu(menu);
}

void CheckImages(HMODULE module) {
  for (const prunex::resources::BitmapResource& b : prunex::resources::kBitmapResources) {
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(b.id), reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (!res) {
      Fail("bitmap %s is missing", std::to_string(b.id));
      continue;
    }
    BITMAPINFOHEADER info;
    std::memcpy(&info, LockResource(LoadResource(module, res)), sizeof info);
    if (info.biWidth != b.Width() || info.biHeight != b.height) Fail("bitmap %s: size differs", std::to_string(b.id));
  }
  if (!FindResourceA(module, MAKEINTRESOURCEA(IDI_PRUNEX), reinterpret_cast<LPCSTR>(RT_GROUP_ICON))) {
    Fail("icon %s is missing", std::to_string(IDI_PRUNEX));
  }
  HACCEL accel = LoadAcceleratorsA(module, MAKEINTRESOURCEA(IDR_PRINTER_ACCEL));
  ACCEL entry = {};
  if (!accel || CopyAcceleratorTableA(accel, &entry, 1) != 1 || entry.cmd != ID_SELECT_ALL || entry.key != 'A' ||
      (entry.fVirt & (FVIRTKEY | FCONTROL)) != (FVIRTKEY | FCONTROL)) {
    Fail("accelerator %s: not Ctrl+A for Select All", std::to_string(IDR_PRINTER_ACCEL));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (GetACP() != 936) {
    std::printf("the ANSI code page is %u, not 936: run with LC_ALL=zh_CN.UTF-8\n", GetACP());
    return 2;
  }
  HMODULE module = argc > 1 ? LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE) : GetModuleHandleA(nullptr);
  if (!module) {
    std::printf("cannot load %s: error %lu\n", argv[1], GetLastError());
    return 2;
  }
  CheckStrings(module);
  for (size_t i = 0; i < prunex::resources::kDialogTemplateCount; ++i) CheckDialog(module, prunex::resources::kDialogTemplates[i]);
  for (size_t i = 0; i < prunex::resources::kMenuTemplateCount; ++i) CheckMenu(module, prunex::resources::kMenuTemplates[i]);
  CheckImages(module);
  std::printf("%s: %d problem(s); %zu strings, %zu dialogs checked\n", argc > 1 ? argv[1] : "own resources",
              g_failures, prunex::resources::kStringTableSize, prunex::resources::kDialogTemplateCount);
  return g_failures == 0 ? 0 : 1;
}
