// The device tree: sets over every class, hardware ids, removal.
#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

class DeviceTree : public Conformance {
 protected:
  IDeviceTree& tree() { return m().devices; }

  // The elements of a fresh set whose hardware ids begin with `firstId`.
  std::vector<std::string> IdsOf(const std::string& firstId) {
    std::vector<std::string> found;
    DeviceSetHandle set;
    EXPECT_EQ(tree().GetAllClassDevices(&set), kErrSuccess);
    DeviceInfo device;
    uint32_t index = 0;
    for (; tree().EnumDeviceInfo(set, index, &device) == kErrSuccess; ++index) {
      std::string ids;
      if (tree().GetDeviceHardwareIds(set, device, 512, &ids) == kErrSuccess && ids.rfind(firstId, 0) == 0) {
        found.push_back(ids);
      }
    }
    EXPECT_EQ(tree().EnumDeviceInfo(set, index, &device), kErrNoMoreItems);
    EXPECT_EQ(tree().DestroyDeviceInfoList(set), kErrSuccess);
    return found;
  }
};

TEST_F(DeviceTree, ADeviceIsListedWithItsIdsUntilItIsRemoved) {
  // The real suite's scratch names end in its process id, so two runs
  // cannot meet; the simulation is alone anyway.
  const std::string scratch = world_->ScratchKey();
  const size_t dash = scratch.rfind('-');
  const std::string tag = dash == std::string::npos ? "0001" : scratch.substr(dash + 1);
  const std::string hardwareId = "USB\\VID_0F0F&PID_" + tag;
  world_->AddDevice(hardwareId + "\\PRUNEX1", {hardwareId + "&REV_0100", hardwareId});
  const std::vector<std::string> listed = IdsOf(hardwareId);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], hardwareId + "&REV_0100" + std::string(1, '\0') + hardwareId + std::string(2, '\0'))
      << "a multi-string with its closing NUL";

  DeviceSetHandle set;
  ASSERT_EQ(tree().GetAllClassDevices(&set), kErrSuccess);
  DeviceInfo device;
  bool removed = false;
  for (uint32_t index = 0; !removed && tree().EnumDeviceInfo(set, index, &device) == kErrSuccess; ++index) {
    std::string ids;
    if (tree().GetDeviceHardwareIds(set, device, 512, &ids) != kErrSuccess || ids.rfind(hardwareId, 0) != 0) continue;
    std::string small;
    EXPECT_EQ(tree().GetDeviceHardwareIds(set, device, 8, &small), kErrInsufficientBuffer);
    EXPECT_EQ(tree().RemoveDevice(set, device), kErrSuccess);
    removed = true;
  }
  EXPECT_TRUE(removed);
  EXPECT_EQ(tree().DestroyDeviceInfoList(set), kErrSuccess);
  EXPECT_TRUE(IdsOf(hardwareId).empty()) << "a new set no longer lists it";
}

}  // namespace
}  // namespace prunex::platform::conformance
