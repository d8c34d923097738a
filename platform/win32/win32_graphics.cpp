#include "platform/win32/win32_api.h"

#include "platform/win32/win32_graphics.h"

#include <cstring>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {

namespace {

HIMAGELIST List(ImageListHandle list) { return AsPointer<_IMAGELIST>(list.value); }
HDC Dc(DeviceContext dc) { return AsPointer<HDC__>(dc.value); }
HWND Window(WindowHandle window) { return AsPointer<HWND__>(window.value); }
HINSTANCE Instance(ModuleHandle instance) { return AsPointer<HINSTANCE__>(instance.value); }
LPCSTR Name(ResourceName name) { return name.text ? name.text : MAKEINTRESOURCEA(name.id); }

static_assert(sizeof(LOGFONTA) == sizeof(LogFont));
static_assert(sizeof(LOGFONTA::lfFaceName) == LogFont::kFaceSize);

LOGFONTA ToLogFontA(const LogFont& f) {
  LOGFONTA out{};
  out.lfHeight = f.height;
  out.lfWidth = f.width;
  out.lfEscapement = f.escapement;
  out.lfOrientation = f.orientation;
  out.lfWeight = f.weight;
  out.lfItalic = f.italic;
  out.lfUnderline = f.underline;
  out.lfStrikeOut = f.strikeOut;
  out.lfCharSet = f.charSet;
  out.lfOutPrecision = f.outPrecision;
  out.lfClipPrecision = f.clipPrecision;
  out.lfQuality = f.quality;
  out.lfPitchAndFamily = f.pitchAndFamily;
  std::memcpy(out.lfFaceName, f.faceName, LF_FACESIZE);
  out.lfFaceName[LF_FACESIZE - 1] = '\0';
  return out;
}

LogFont FromLogFontA(const LOGFONTA& f) {
  LogFont out;
  out.height = f.lfHeight;
  out.width = f.lfWidth;
  out.escapement = f.lfEscapement;
  out.orientation = f.lfOrientation;
  out.weight = f.lfWeight;
  out.italic = f.lfItalic;
  out.underline = f.lfUnderline;
  out.strikeOut = f.lfStrikeOut;
  out.charSet = f.lfCharSet;
  out.outPrecision = f.lfOutPrecision;
  out.clipPrecision = f.lfClipPrecision;
  out.quality = f.lfQuality;
  out.pitchAndFamily = f.lfPitchAndFamily;
  std::memcpy(out.faceName, f.lfFaceName, LogFont::kFaceSize);
  return out;
}

}  // namespace

ImageListHandle Win32Graphics::LoadImageList(ModuleHandle instance, ResourceName bitmap, int cellWidth, int grow,
                                             Colour mask) {
  return ImageListHandle{AsValue(
      ::ImageList_LoadImageA(Instance(instance), Name(bitmap), cellWidth, grow, mask, IMAGE_BITMAP, LR_DEFAULTCOLOR))};
}

bool Win32Graphics::DestroyImageList(ImageListHandle list) { return ::ImageList_Destroy(List(list)) != FALSE; }

int Win32Graphics::ImageListCount(ImageListHandle list) { return ::ImageList_GetImageCount(List(list)); }

bool Win32Graphics::ImageListIconSize(ImageListHandle list, int* width, int* height) {
  return ::ImageList_GetIconSize(List(list), width, height) != FALSE;
}

bool Win32Graphics::DrawImage(ImageListHandle list, int index, DeviceContext dc, int x, int y, uint32_t style) {
  return ::ImageList_Draw(List(list), index, Dc(dc), x, y, style) != FALSE;
}

DeviceContext Win32Graphics::GetDC(WindowHandle window) { return DeviceContext{AsValue(::GetDC(Window(window)))}; }

bool Win32Graphics::ReleaseDC(WindowHandle window, DeviceContext dc) {
  return ::ReleaseDC(Window(window), Dc(dc)) == 1;
}

FontHandle Win32Graphics::CreateFontIndirect(const LogFont& description) {
  const LOGFONTA font = ToLogFontA(description);
  return FontHandle{AsValue(::CreateFontIndirectA(&font))};
}

bool Win32Graphics::GetObject(FontHandle font, LogFont* description) {
  LOGFONTA found;
  if (::GetObjectA(AsPointer<HFONT__>(font.value), sizeof found, &found) != static_cast<int>(sizeof found)) {
    return false;
  }
  *description = FromLogFontA(found);
  return true;
}

bool Win32Graphics::DeleteObject(FontHandle font) { return ::DeleteObject(AsPointer<HFONT__>(font.value)) != FALSE; }

GdiObject Win32Graphics::GetStockObject(int object) { return GdiObject{AsValue(::GetStockObject(object))}; }

IconHandle Win32Graphics::LoadIcon(ModuleHandle instance, ResourceName icon) {
  return IconHandle{AsValue(::LoadIconA(Instance(instance), Name(icon)))};
}

}  // namespace prunex::platform::win32
