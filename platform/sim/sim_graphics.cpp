#include "platform/sim/sim_graphics.h"

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {

// Stock objects are 0 to 19; 9 names none.
constexpr uintptr_t kStockBase = 0x90000;
constexpr int kLastStockObject = 19;

}  // namespace

LogFont SimGraphics::DialogFontDescription() {
  LogFont font;
  font.height = -12;  // 9 points at 96 dpi
  font.weight = kFwNormal;
  font.charSet = kGb2312Charset;
  font.SetFaceName("\xCB\xCE\xCC\xE5");  // "宋体" in code page 936
  return font;
}

SimGraphics::SimGraphics(SimUi& ui) : ui_(ui) { fonts_[kDialogFont.value] = DialogFontDescription(); }

std::string SimGraphics::ResourceKey(ResourceName name) {
  if (name.text) return NameKey(name.text);
  std::string key(1, '#');  // built in two steps: GCC 12 warns falsely on "#" + string
  key += std::to_string(name.id);
  return key;
}

void SimGraphics::AddBitmap(ResourceName name, int width, int height) {
  Bitmap bitmap;
  bitmap.number = name.text ? 0 : name.id;
  bitmap.name = name.text ? name.text : "";
  bitmap.width = width;
  bitmap.height = height;
  bitmaps_[ResourceKey(name)] = bitmap;
}

void SimGraphics::AddIcon(ResourceName name) {
  std::string key = ResourceKey(name);
  if (icons_.count(key)) return;
  icons_[std::move(key)] = nextIcon_;
  nextIcon_ += 0x10;
}

ImageListHandle SimGraphics::LoadImageList(ModuleHandle, ResourceName bitmap, int cellWidth, int grow, Colour mask) {
  auto it = bitmaps_.find(ResourceKey(bitmap));
  if (it == bitmaps_.end() || cellWidth <= 0) return {};
  ImageList list;
  list.bitmap = it->second;
  list.cellWidth = cellWidth;
  list.count = it->second.width / cellWidth;
  list.grow = grow;
  list.mask = mask;
  const ImageListHandle handle{nextList_};
  nextList_ += 0x10;
  lists_[handle.value] = list;
  return handle;
}

bool SimGraphics::DestroyImageList(ImageListHandle list) { return lists_.erase(list.value) != 0; }

int SimGraphics::ImageListCount(ImageListHandle list) {
  auto it = lists_.find(list.value);
  return it == lists_.end() ? 0 : it->second.count;
}

bool SimGraphics::ImageListIconSize(ImageListHandle list, int* width, int* height) {
  auto it = lists_.find(list.value);
  if (it == lists_.end()) return false;
  *width = it->second.cellWidth;
  *height = it->second.bitmap.height;
  return true;
}

bool SimGraphics::DrawImage(ImageListHandle list, int index, DeviceContext dc, int x, int y, uint32_t style) {
  auto l = lists_.find(list.value);
  auto d = dcs_.find(dc.value);
  if (l == lists_.end() || d == dcs_.end() || index < 0 || index >= l->second.count) return false;
  drawn_.push_back({d->second, l->second.bitmap.number, index, x, y, style});
  return true;
}

DeviceContext SimGraphics::GetDC(WindowHandle window) {
  // Null stands for the screen.
  if (window && !ui_.IsWindow(window)) return {};
  const DeviceContext dc{nextDc_};
  nextDc_ += 0x10;
  dcs_[dc.value] = window;
  return dc;
}

bool SimGraphics::ReleaseDC(WindowHandle window, DeviceContext dc) {
  auto it = dcs_.find(dc.value);
  if (it == dcs_.end() || it->second != window) return false;
  dcs_.erase(it);
  return true;
}

FontHandle SimGraphics::CreateFontIndirect(const LogFont& description) {
  const FontHandle font{nextFont_};
  nextFont_ += 0x10;
  LogFont kept = description;
  kept.faceName[LogFont::kFaceSize - 1] = '\0';  // a copy from elsewhere may have filled the field
  fonts_[font.value] = kept;
  return font;
}

bool SimGraphics::GetObject(FontHandle font, LogFont* description) {
  auto it = fonts_.find(font.value);
  if (it == fonts_.end()) return false;
  *description = it->second;
  return true;
}

bool SimGraphics::DeleteObject(FontHandle font) { return fonts_.erase(font.value) != 0; }

GdiObject SimGraphics::GetStockObject(int object) {
  if (object < 0 || object > kLastStockObject || object == 9) return {};
  return GdiObject{kStockBase + static_cast<uintptr_t>(object)};
}

IconHandle SimGraphics::LoadIcon(ModuleHandle, ResourceName icon) {
  auto it = icons_.find(ResourceKey(icon));
  return it == icons_.end() ? IconHandle{} : IconHandle{it->second};
}

}  // namespace prunex::platform::sim
