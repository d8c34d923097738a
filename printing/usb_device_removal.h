// The device nodes a USB printer leaves behind: the USB device and its
// printing child, found by hardware id or by vendor and product id.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace prunex {

// Removes the nodes whose hardware ids begin with `hardwareId` (or, when it
// is null or empty, with "USB\VID_vvvv&PID_pppp"), with their USB parent or
// printing child. A given hardware id that matches nothing falls back to the
// vendor and product ids.
void RemoveUsbPrinterDevice(platform::Machine& machine, const char* hardwareId, uint32_t vendorId,
                            uint32_t productId);

// The id RemoveUsbPrinterDevice would find nodes by, without removing any:
// `hardwareId` (or the vendor and product ids' USB id when it is null or
// empty) when some node's hardware ids begin with it, else the fallback's
// USB id when a given hardware id matched nothing and that one matches;
// empty when no node matches.
std::string FindUsbPrinterDevice(platform::Machine& machine, const char* hardwareId, uint32_t vendorId,
                                 uint32_t productId);

}  // namespace prunex
