// The device tree, instrumented; the subject is the device node.
#pragma once

#include "platform/device_tree.h"
#include "platform/instrumented/forwarding.h"

namespace prunex::platform::instrumented {

class InstrumentedDeviceTree : public IDeviceTree, Forwarding {
 public:
  InstrumentedDeviceTree(IDeviceTree& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError GetAllClassDevices(DeviceSetHandle* set) override {
    WinError e = Coded(Operation::kGetAllClassDevices, "", [&] { return inner_.GetAllClassDevices(set); });
    if (e == kErrSuccess) in_.Opened(HandleKind::kDeviceSet, set->value, "of every class");
    return e;
  }
  WinError EnumDeviceInfo(DeviceSetHandle set, uint32_t index, DeviceInfo* device) override {
    return Coded(Operation::kEnumDeviceInfo, Cat("index ", index),
                 [&] { return inner_.EnumDeviceInfo(set, index, device); });
  }
  WinError GetDeviceHardwareIds(DeviceSetHandle set, const DeviceInfo& device, uint32_t bufferSize,
                                std::string* ids) override {
    return Coded(Operation::kGetDeviceHardwareIds, Cat("node ", device.node),
                 [&] { return inner_.GetDeviceHardwareIds(set, device, bufferSize, ids); });
  }
  WinError RemoveDevice(DeviceSetHandle set, const DeviceInfo& device) override {
    return Coded(Operation::kRemoveDevice, Cat("node ", device.node), [&] { return inner_.RemoveDevice(set, device); });
  }
  WinError DestroyDeviceInfoList(DeviceSetHandle set) override {
    in_.Closed(HandleKind::kDeviceSet, set.value);
    return Coded(Operation::kDestroyDeviceInfoList, "", [&] { return inner_.DestroyDeviceInfoList(set); });
  }
  uint32_t GetParent(DeviceNode node, DeviceNode* parent) override {
    return Coded(Operation::kGetParent, Cat("node ", node), [&] { return inner_.GetParent(node, parent); });
  }
  uint32_t GetChild(DeviceNode node, DeviceNode* child) override {
    return Coded(Operation::kGetChild, Cat("node ", node), [&] { return inner_.GetChild(node, child); });
  }
  uint32_t GetNodeHardwareIds(DeviceNode node, uint32_t bufferSize, std::string* ids) override {
    return Coded(Operation::kGetNodeHardwareIds, Cat("node ", node),
                 [&] { return inner_.GetNodeHardwareIds(node, bufferSize, ids); });
  }

 private:
  IDeviceTree& inner_;
};

}  // namespace prunex::platform::instrumented
