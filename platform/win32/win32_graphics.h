// Image lists through the common controls, device contexts, fonts, stock
// objects and icons through the window manager and the graphics library.
#pragma once

#include "platform/graphics.h"

namespace prunex::platform::win32 {

class Win32Graphics : public IGraphics {
 public:
  ImageListHandle LoadImageList(ModuleHandle instance, ResourceName bitmap, int cellWidth, int grow,
                                Colour mask) override;
  bool DestroyImageList(ImageListHandle list) override;
  int ImageListCount(ImageListHandle list) override;
  bool ImageListIconSize(ImageListHandle list, int* width, int* height) override;
  bool DrawImage(ImageListHandle list, int index, DeviceContext dc, int x, int y, uint32_t style) override;
  DeviceContext GetDC(WindowHandle window) override;
  bool ReleaseDC(WindowHandle window, DeviceContext dc) override;
  FontHandle CreateFontIndirect(const LogFont& description) override;
  bool GetObject(FontHandle font, LogFont* description) override;
  bool DeleteObject(FontHandle font) override;
  GdiObject GetStockObject(int object) override;
  IconHandle LoadIcon(ModuleHandle instance, ResourceName icon) override;
};

}  // namespace prunex::platform::win32
