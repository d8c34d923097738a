// Drawing on the simulated machine.
//
// Bitmap and icon resources are registered by the test (the program's own
// from one table of its resources) with their sizes: an image list loaded
// from a bitmap holds width / cell width images as tall as the bitmap. Every
// image drawn is kept (the window whose device context it went to, the
// bitmap, the image, the position) so a test sees what a window painted.
//
// A device context belongs to the window it was taken from: releasing it
// to another window fails and leaves it taken (Wine releases it whatever
// window is named; here the mistake shows), and drawing needs a context
// that is still taken. Fonts are records of their
// description. The dialog manager's font, the one WM_GETFONT answers for
// every dialog (kDialogFont, SimUi's value), is there
// from the start with the description of the templates' font, "宋体" at 9
// points.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/sim/sim_ui.h"

namespace prunex::platform::sim {

struct SimDrawnImage {
  WindowHandle window;  // the window of the device context
  uint16_t bitmap = 0;  // the bitmap resource the list came from (0: by name)
  int image = 0;
  int x = 0;
  int y = 0;
  uint32_t style = 0;
  friend bool operator==(const SimDrawnImage&, const SimDrawnImage&) = default;
};

class SimGraphics : public IGraphics {
 public:
  // The font every simulated dialog has (WM_GETFONT), as SimUi answers it.
  static constexpr FontHandle kDialogFont{SimUi::kDialogFont};
  // Its description: "宋体" (in code page 936) 9 points at 96 dpi, normal
  // weight, the GB2312 character set.
  static LogFont DialogFontDescription();

  explicit SimGraphics(SimUi& ui);

  // --- set-up and inspection for tests (not logged) ---
  // Known by number or by name.
  void AddBitmap(ResourceName name, int width, int height);
  void AddIcon(ResourceName name);
  const std::vector<SimDrawnImage>& Drawn() const { return drawn_; }
  void ClearDrawn() { drawn_.clear(); }
  bool IsFont(FontHandle font) const { return fonts_.count(font.value) != 0; }
  int OpenDeviceContexts() const { return static_cast<int>(dcs_.size()); }
  int ImageListsHeld() const { return static_cast<int>(lists_.size()); }
  // Image lists, fonts and device contexts the program holds, one line
  // each (sim_dump.cpp).
  std::string Dump() const;

  // --- IGraphics ---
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

 private:
  struct Bitmap {
    uint16_t number = 0;
    std::string name;  // as added, for the dump
    int width = 0;
    int height = 0;
  };
  struct ImageList {
    Bitmap bitmap;
    int cellWidth = 0;
    int count = 0;
    int grow = 0;
    Colour mask = kClrNone;
  };
  static std::string ResourceKey(ResourceName name);

  SimUi& ui_;
  std::map<std::string, Bitmap> bitmaps_;
  std::map<std::string, uintptr_t> icons_;  // by key: the handle LoadIcon gives
  std::map<uintptr_t, ImageList> lists_;
  std::map<uintptr_t, WindowHandle> dcs_;  // taken and not released
  std::map<uintptr_t, LogFont> fonts_;
  std::vector<SimDrawnImage> drawn_;
  uintptr_t nextList_ = 0x50010;
  uintptr_t nextDc_ = 0x70010;
  uintptr_t nextFont_ = 0x60010;
  uintptr_t nextIcon_ = 0x80010;
};

}  // namespace prunex::platform::sim
