// An image list a dialog owns: destroyed when it is replaced by another and
// with its owner.
#pragma once

#include "platform/graphics.h"

namespace prunex {

class OwnedImageList {
 public:
  explicit OwnedImageList(platform::IGraphics& graphics) : graphics_(graphics) {}
  ~OwnedImageList() { Reset(); }
  OwnedImageList(const OwnedImageList&) = delete;
  OwnedImageList& operator=(const OwnedImageList&) = delete;

  void Reset(platform::ImageListHandle list = {}) {
    if (list_ && list_ != list) graphics_.DestroyImageList(list_);
    list_ = list;
  }
  platform::ImageListHandle Get() const { return list_; }

 private:
  platform::IGraphics& graphics_;
  platform::ImageListHandle list_;
};

}  // namespace prunex
