// A little drawing: image lists loaded from bitmap resources and drawn into
// a window's device context, fonts described and created, stock objects and
// icons.
//
// The calls answer as the Windows functions do: a handle or null, true or
// false.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "platform/ui.h"

namespace prunex::platform {

// A colour as COLORREF holds it: red in the low byte.
using Colour = uint32_t;
constexpr Colour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<Colour>(red) | (static_cast<Colour>(green) << 8) | (static_cast<Colour>(blue) << 16);
}
inline constexpr Colour kClrNone = 0xFFFFFFFF;     // no mask colour
inline constexpr Colour kClrDefault = 0xFF000000;  // the list's own choice
inline constexpr Colour kMagenta = Rgb(255, 0, 255);

// How ImageList_Draw draws.
enum : uint32_t {
  kIldNormal = 0x0000,
  kIldTransparent = 0x0001,
};

// Stock objects (GetStockObject).
enum : int {
  kWhiteBrush = 0,
  kBlackBrush = 4,
  kNullBrush = 5,  // also HOLLOW_BRUSH
  kDefaultGuiFont = 17,
};

// Font weights, qualities and character sets.
enum : int32_t {
  kFwNormal = 400,
  kFwBold = 700,
};
enum : uint8_t {
  kAnsiCharset = 0,
  kDefaultCharset = 1,
  kGb2312Charset = 134,
  kDefaultQuality = 0,
  kDraftQuality = 1,
  kProofQuality = 2,
};

// A font's description, field for field the LOGFONTA record (60 bytes).
// The face name is a fixed field of 32 bytes, NUL included: a longer name
// is cut there, never written past it.
struct LogFont {
  static constexpr size_t kFaceSize = 32;

  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[kFaceSize] = {};

  void SetFaceName(std::string_view name) {
    const size_t n = name.size() < kFaceSize - 1 ? name.size() : kFaceSize - 1;
    std::memset(faceName, 0, kFaceSize);
    std::memcpy(faceName, name.data(), n);
  }
  // Up to the first NUL, or the whole field when a copy from elsewhere
  // left none.
  std::string FaceName() const {
    const void* nul = std::memchr(faceName, 0, kFaceSize);
    return std::string(faceName, nul ? static_cast<const char*>(nul) - faceName : kFaceSize);
  }
};
static_assert(sizeof(LogFont) == 60, "LogFont keeps LOGFONTA's layout");

class IGraphics {
 public:
  virtual ~IGraphics() = default;

  // ImageList_LoadImageA of a bitmap resource with default colours: cells
  // of `cellWidth` pixels side by side, as tall as the bitmap, `grow`
  // cells of room added at a time, `mask` the transparent colour (kClrNone:
  // none). Null when the module has no such bitmap.
  virtual ImageListHandle LoadImageList(ModuleHandle instance, ResourceName bitmap, int cellWidth, int grow,
                                        Colour mask) = 0;
  virtual bool DestroyImageList(ImageListHandle list) = 0;
  // The number of images (0 for a list that does not exist).
  virtual int ImageListCount(ImageListHandle list) = 0;
  // The size of one image; false for a list that does not exist.
  virtual bool ImageListIconSize(ImageListHandle list, int* width, int* height) = 0;
  // ImageList_Draw: image `index` at x, y of the device context.
  virtual bool DrawImage(ImageListHandle list, int index, DeviceContext dc, int x, int y, uint32_t style) = 0;

  // The device context of a window's client area (GetDC), given back with
  // ReleaseDC to the window it was taken from (true when it was released).
  virtual DeviceContext GetDC(WindowHandle window) = 0;
  virtual bool ReleaseDC(WindowHandle window, DeviceContext dc) = 0;

  // Fonts: made from a description, described (GetObjectA of a font), and
  // deleted.
  virtual FontHandle CreateFontIndirect(const LogFont& description) = 0;
  virtual bool GetObject(FontHandle font, LogFont* description) = 0;
  virtual bool DeleteObject(FontHandle font) = 0;
  // A stock object (kNullBrush ...), null for a number that names none.
  virtual GdiObject GetStockObject(int object) = 0;

  // LoadIconA of an icon resource of the module, null when it has none.
  virtual IconHandle LoadIcon(ModuleHandle instance, ResourceName icon) = 0;
};

}  // namespace prunex::platform
