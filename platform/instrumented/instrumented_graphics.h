// Drawing, instrumented; the subject is the bitmap, the list, the window or
// the font's face and weight. Image lists, device contexts and fonts the
// program made count as handles it holds until it destroys, releases or
// deletes them.
#pragma once

#include "platform/graphics.h"
#include "platform/instrumented/forwarding.h"

namespace prunex::platform::instrumented {

class InstrumentedGraphics : public IGraphics, Forwarding {
 public:
  InstrumentedGraphics(IGraphics& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  ImageListHandle LoadImageList(ModuleHandle instance, ResourceName bitmap, int cellWidth, int grow,
                                Colour mask) override {
    std::string subject = Cat("bitmap ", bitmap.text ? std::string(bitmap.text) : Cat(bitmap.id), " cell ", cellWidth);
    const ImageListHandle list = Valued(Operation::kLoadImageList, subject, ImageListHandle{},
                                        [&] { return inner_.LoadImageList(instance, bitmap, cellWidth, grow, mask); });
    if (list) in_.Opened(HandleKind::kImageList, list.value, std::move(subject));
    return list;
  }
  bool DestroyImageList(ImageListHandle list) override {
    std::string subject = in_.SubjectOf(HandleKind::kImageList, list.value);
    in_.Closed(HandleKind::kImageList, list.value);
    return Valued(Operation::kDestroyImageList, std::move(subject), false,
                  [&] { return inner_.DestroyImageList(list); });
  }
  int ImageListCount(ImageListHandle list) override {
    return Plain(Operation::kImageListCount, in_.SubjectOf(HandleKind::kImageList, list.value),
                 [&] { return inner_.ImageListCount(list); });
  }
  bool ImageListIconSize(ImageListHandle list, int* width, int* height) override {
    return Valued(Operation::kImageListIconSize, in_.SubjectOf(HandleKind::kImageList, list.value), false,
                  [&] { return inner_.ImageListIconSize(list, width, height); });
  }
  bool DrawImage(ImageListHandle list, int index, DeviceContext dc, int x, int y, uint32_t style) override {
    return Valued(Operation::kDrawImage,
                  Cat(in_.SubjectOf(HandleKind::kImageList, list.value), " image ", index, " at ", x, ",", y, " in ",
                      in_.SubjectOf(HandleKind::kDeviceContext, dc.value)),
                  false, [&] { return inner_.DrawImage(list, index, dc, x, y, style); });
  }
  DeviceContext GetDC(WindowHandle window) override {
    std::string subject = Cat("window ", Hex(window.value));
    const DeviceContext dc =
        Valued(Operation::kGetDC, subject, DeviceContext{}, [&] { return inner_.GetDC(window); });
    if (dc) in_.Opened(HandleKind::kDeviceContext, dc.value, std::move(subject));
    return dc;
  }
  bool ReleaseDC(WindowHandle window, DeviceContext dc) override {
    in_.Closed(HandleKind::kDeviceContext, dc.value);
    return Valued(Operation::kReleaseDC, Cat("window ", Hex(window.value)), false,
                  [&] { return inner_.ReleaseDC(window, dc); });
  }
  FontHandle CreateFontIndirect(const LogFont& description) override {
    std::string subject = Cat(description.FaceName(), " weight ", description.weight);
    const FontHandle font = Valued(Operation::kCreateFontIndirect, subject, FontHandle{},
                                   [&] { return inner_.CreateFontIndirect(description); });
    if (font) in_.Opened(HandleKind::kFont, font.value, std::move(subject));
    return font;
  }
  bool GetObject(FontHandle font, LogFont* description) override {
    return Valued(Operation::kGetObject, FontSubject(font), false, [&] { return inner_.GetObject(font, description); });
  }
  bool DeleteObject(FontHandle font) override {
    std::string subject = FontSubject(font);
    in_.Closed(HandleKind::kFont, font.value);
    return Valued(Operation::kDeleteObject, std::move(subject), false, [&] { return inner_.DeleteObject(font); });
  }
  GdiObject GetStockObject(int object) override {
    return Valued(Operation::kGetStockObject, Cat(object), GdiObject{}, [&] { return inner_.GetStockObject(object); });
  }
  IconHandle LoadIcon(ModuleHandle instance, ResourceName icon) override {
    return Valued(Operation::kLoadIcon, icon.text ? std::string(icon.text) : Cat("#", icon.id), IconHandle{},
                  [&] { return inner_.LoadIcon(instance, icon); });
  }

 private:
  // A font the program did not make (a dialog's) goes by its handle.
  std::string FontSubject(FontHandle font) const {
    std::string subject = in_.SubjectOf(HandleKind::kFont, font.value);
    return subject.empty() ? Hex(font.value) : subject;
  }

  IGraphics& inner_;
};

}  // namespace prunex::platform::instrumented
