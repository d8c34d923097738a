// Drawing: the program's bitmaps as image lists, images drawn into a
// window's device context, fonts described and made, stock objects and the
// program's icon.
#include "tests/platform/conformance.h"

#include "resources/image_resources.h"
#include "resources/resource_ids.h"

namespace prunex::platform::conformance {
namespace {

class Graphics : public Conformance {
 protected:
  IGraphics& graphics() { return m().graphics; }
  ModuleHandle Module() { return m().process.GetModuleHandle(); }
  ImageListHandle Load(uint16_t bitmap, int cellWidth) {
    return graphics().LoadImageList(Module(), ResourceName::Number(bitmap), cellWidth, 10, kMagenta);
  }
};

TEST_F(Graphics, EachBitmapLoadsAsAnImageListOfItsCells) {
  for (const resources::BitmapResource& bitmap : resources::kBitmapResources) {
    SCOPED_TRACE(bitmap.id);
    const ImageListHandle list = Load(bitmap.id, bitmap.cellWidth);
    ASSERT_TRUE(list);
    EXPECT_EQ(graphics().ImageListCount(list), bitmap.cells);
    int width = 0, height = 0;
    EXPECT_TRUE(graphics().ImageListIconSize(list, &width, &height));
    EXPECT_EQ(width, bitmap.cellWidth);
    EXPECT_EQ(height, bitmap.height);
    EXPECT_TRUE(graphics().DestroyImageList(list));
  }
}

TEST_F(Graphics, TheCellWidthCutsTheBitmap) {
  // 144 pixels in cells of 16: nine whole images, the rest dropped.
  const ImageListHandle list = Load(IDB_PRINTERS_SMALL, 16);
  ASSERT_TRUE(list);
  EXPECT_EQ(graphics().ImageListCount(list), 9);
  int width = 0, height = 0;
  EXPECT_TRUE(graphics().ImageListIconSize(list, &width, &height));
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 18);
  EXPECT_TRUE(graphics().DestroyImageList(list));

  EXPECT_FALSE(Load(4242, 16)) << "no such bitmap";
}

TEST_F(Graphics, ImagesAreDrawnIntoTheWindowsContext) {
  const WindowHandle window = world_->CreateWindowOfClass("Static");
  ASSERT_TRUE(window);
  const ImageListHandle states = Load(IDB_REMOVE_STATES, 16);
  ASSERT_TRUE(states);
  const DeviceContext dc = graphics().GetDC(window);
  ASSERT_TRUE(dc);
  EXPECT_TRUE(graphics().DrawImage(states, 2, dc, 0, 0, kIldNormal));
  EXPECT_TRUE(graphics().DrawImage(states, 0, dc, 4, 1, kIldNormal));
  EXPECT_FALSE(graphics().DrawImage(states, 3, dc, 0, 0, kIldNormal)) << "past the last image";
  EXPECT_FALSE(graphics().DrawImage(ImageListHandle{}, 0, dc, 0, 0, kIldNormal)) << "no list";
  EXPECT_TRUE(graphics().ReleaseDC(window, dc));
  EXPECT_TRUE(graphics().DestroyImageList(states));
}

// A device context goes back to the window it came from. Wine does not
// look at the window: a release naming another one releases it all the
// same. The simulated machine refuses it, so that a program releasing to
// the wrong window shows.
TEST_F(Graphics, AContextIsReleasedToItsOwnWindow) {
  const WindowHandle first = world_->CreateWindowOfClass("Static");
  const WindowHandle second = world_->CreateWindowOfClass("Static");
  ASSERT_TRUE(first && second);
  const DeviceContext dc = graphics().GetDC(first);
  ASSERT_TRUE(dc);
  const bool releasedElsewhere = graphics().ReleaseDC(second, dc);
  if (world_->IsSimulated()) {
    EXPECT_FALSE(releasedElsewhere) << "another window's";
  }
  if (!releasedElsewhere) {
    EXPECT_TRUE(graphics().ReleaseDC(first, dc));
  }
}

TEST_F(Graphics, AFontRoundTripsItsDescription) {
  LogFont bold;
  bold.height = -12;
  bold.weight = kFwBold;
  bold.quality = kProofQuality;
  bold.charSet = kGb2312Charset;
  bold.SetFaceName("\xCB\xCE\xCC\xE5");  // "宋体" in code page 936
  const FontHandle font = graphics().CreateFontIndirect(bold);
  ASSERT_TRUE(font);
  LogFont read;
  ASSERT_TRUE(graphics().GetObject(font, &read));
  EXPECT_EQ(read.height, -12);
  EXPECT_EQ(read.weight, kFwBold);
  EXPECT_EQ(read.quality, kProofQuality);
  EXPECT_EQ(read.charSet, kGb2312Charset);
  EXPECT_EQ(read.italic, 0);
  EXPECT_EQ(read.FaceName(), bold.FaceName());
  EXPECT_TRUE(graphics().DeleteObject(font));
  EXPECT_FALSE(graphics().GetObject(font, &read)) << "deleted";
}

TEST_F(Graphics, AFaceNameStopsAtItsField) {
  LogFont font;
  font.SetFaceName(std::string(40, 'x'));
  EXPECT_EQ(font.FaceName(), std::string(31, 'x'));
  // A field filled to its end by someone else reads as 32 bytes, no more.
  std::memset(font.faceName, 'y', sizeof font.faceName);
  EXPECT_EQ(font.FaceName(), std::string(32, 'y'));
  const FontHandle made = graphics().CreateFontIndirect(font);
  ASSERT_TRUE(made);
  LogFont read;
  ASSERT_TRUE(graphics().GetObject(made, &read));
  EXPECT_EQ(read.FaceName(), std::string(31, 'y')) << "the last byte of the field is its end";
  EXPECT_TRUE(graphics().DeleteObject(made));
}

TEST_F(Graphics, StockObjectsAndTheIcon) {
  const GdiObject hollow = graphics().GetStockObject(kNullBrush);
  EXPECT_TRUE(hollow);
  EXPECT_EQ(graphics().GetStockObject(kNullBrush), hollow) << "always the same";
  EXPECT_NE(graphics().GetStockObject(kWhiteBrush), hollow);

  EXPECT_TRUE(graphics().LoadIcon(Module(), ResourceName::Number(IDI_PRUNEX)));
  EXPECT_FALSE(graphics().LoadIcon(Module(), ResourceName::Number(4242)));
}

}  // namespace
}  // namespace prunex::platform::conformance
