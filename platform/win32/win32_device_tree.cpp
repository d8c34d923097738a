#include "platform/win32/win32_api.h"

#include "platform/win32/win32_device_tree.h"

#include <cfgmgr32.h>
#include <setupapi.h>

#include <cstring>
#include <vector>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

static_assert(sizeof(SP_DEVINFO_DATA) <= sizeof(DeviceInfo::opaque), "the record must fit the opaque bytes");

HDEVINFO Native(DeviceSetHandle set) { return AsPointer<void>(set.value); }

SP_DEVINFO_DATA Record(const DeviceInfo& device) {
  SP_DEVINFO_DATA data;
  std::memcpy(&data, device.opaque, sizeof data);
  return data;
}

}  // namespace

WinError Win32DeviceTree::GetAllClassDevices(DeviceSetHandle* set) {
  HDEVINFO h = ::SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  *set = DeviceSetHandle{AsValue(h)};
  return kErrSuccess;
}

WinError Win32DeviceTree::EnumDeviceInfo(DeviceSetHandle set, uint32_t index, DeviceInfo* device) {
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  if (!::SetupDiEnumDeviceInfo(Native(set), index, &data)) return LastError();
  DeviceInfo info;
  info.node = data.DevInst;
  std::memcpy(info.opaque, &data, sizeof data);
  *device = info;
  return kErrSuccess;
}

WinError Win32DeviceTree::GetDeviceHardwareIds(DeviceSetHandle set, const DeviceInfo& device, uint32_t bufferSize,
                                               std::string* ids) {
  SP_DEVINFO_DATA data = Record(device);
  std::vector<BYTE> buffer(bufferSize == 0 ? 1 : bufferSize, 0);
  DWORD needed = 0;
  if (!::SetupDiGetDeviceRegistryPropertyA(Native(set), &data, SPDRP_HARDWAREID, nullptr, buffer.data(), bufferSize,
                                           &needed)) {
    return LastError();
  }
  ids->assign(reinterpret_cast<const char*>(buffer.data()), needed < bufferSize ? needed : bufferSize);
  return kErrSuccess;
}

WinError Win32DeviceTree::RemoveDevice(DeviceSetHandle set, const DeviceInfo& device) {
  SP_DEVINFO_DATA data = Record(device);
  return BoolResult(::SetupDiRemoveDevice(Native(set), &data));
}

WinError Win32DeviceTree::DestroyDeviceInfoList(DeviceSetHandle set) {
  return BoolResult(::SetupDiDestroyDeviceInfoList(Native(set)));
}

uint32_t Win32DeviceTree::GetParent(DeviceNode node, DeviceNode* parent) {
  DEVINST out = 0;
  const CONFIGRET r = ::CM_Get_Parent(&out, node, 0);
  if (r == CR_SUCCESS) *parent = out;
  return r;
}

uint32_t Win32DeviceTree::GetChild(DeviceNode node, DeviceNode* child) {
  // Some implementations report success without writing the child.
  DEVINST out = 0;
  const CONFIGRET r = ::CM_Get_Child(&out, node, 0);
  if (r == CR_SUCCESS) *child = out;
  return r;
}

uint32_t Win32DeviceTree::GetNodeHardwareIds(DeviceNode node, uint32_t bufferSize, std::string* ids) {
  std::vector<char> buffer(bufferSize == 0 ? 1 : bufferSize, '\0');
  ULONG length = bufferSize;
  const CONFIGRET r = ::CM_Get_DevNode_Registry_PropertyA(node, CM_DRP_HARDWAREID, nullptr, buffer.data(), &length, 0);
  if (r == CR_SUCCESS) ids->assign(buffer.data(), length < bufferSize ? length : bufferSize);
  return r;
}

}  // namespace prunex::platform::win32
