// The device tree through the setup API and the configuration manager.
#pragma once

#include "platform/device_tree.h"

namespace prunex::platform::win32 {

class Win32DeviceTree : public IDeviceTree {
 public:
  WinError GetAllClassDevices(DeviceSetHandle* set) override;
  WinError EnumDeviceInfo(DeviceSetHandle set, uint32_t index, DeviceInfo* device) override;
  WinError GetDeviceHardwareIds(DeviceSetHandle set, const DeviceInfo& device, uint32_t bufferSize,
                                std::string* ids) override;
  WinError RemoveDevice(DeviceSetHandle set, const DeviceInfo& device) override;
  WinError DestroyDeviceInfoList(DeviceSetHandle set) override;
  uint32_t GetParent(DeviceNode node, DeviceNode* parent) override;
  uint32_t GetChild(DeviceNode node, DeviceNode* child) override;
  uint32_t GetNodeHardwareIds(DeviceNode node, uint32_t bufferSize, std::string* ids) override;
};

}  // namespace prunex::platform::win32
