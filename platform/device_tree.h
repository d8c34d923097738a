// The device tree: device information sets over every device class, a
// device's hardware ids, its parent and first child, and its removal.
//
// The set calls answer with Windows error codes; the configuration-manager
// calls (parent, child, a node's property) answer with its own codes
// (CR_SUCCESS 0, CR_NO_SUCH_DEVNODE 13 ...), as the real functions do.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

using DeviceSetHandle = Handle<struct DeviceSetTag>;
// A device node of the tree (a DEVINST).
using DeviceNode = uint32_t;

enum : uint32_t {
  kCrSuccess = 0,
  kCrNoSuchDevNode = 13,
  kCrBufferSmall = 26,
  kCrNoSuchValue = 37,
};

// One element of a device information set; the adapter keeps the rest of
// the platform's record in `opaque` and needs it back unchanged.
struct DeviceInfo {
  DeviceNode node = 0;
  uint8_t opaque[32] = {};
};

class IDeviceTree {
 public:
  virtual ~IDeviceTree() = default;

  // Every device of every class, present or not.
  virtual WinError GetAllClassDevices(DeviceSetHandle* set) = 0;
  // The element at `index`; kErrNoMoreItems past the last.
  virtual WinError EnumDeviceInfo(DeviceSetHandle set, uint32_t index, DeviceInfo* device) = 0;
  // The hardware ids as a multi-string of at most `bufferSize` bytes;
  // kErrInsufficientBuffer when they do not fit, kErrInvalidData when the
  // device has none.
  virtual WinError GetDeviceHardwareIds(DeviceSetHandle set, const DeviceInfo& device, uint32_t bufferSize,
                                        std::string* ids) = 0;
  // Removes the device, and with it the nodes below it.
  virtual WinError RemoveDevice(DeviceSetHandle set, const DeviceInfo& device) = 0;
  virtual WinError DestroyDeviceInfoList(DeviceSetHandle set) = 0;

  // Configuration-manager codes.
  virtual uint32_t GetParent(DeviceNode node, DeviceNode* parent) = 0;
  virtual uint32_t GetChild(DeviceNode node, DeviceNode* child) = 0;
  virtual uint32_t GetNodeHardwareIds(DeviceNode node, uint32_t bufferSize, std::string* ids) = 0;
};

}  // namespace prunex::platform
