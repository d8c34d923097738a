#include "platform/win32/win32_api.h"

#include "platform/win32/win32_machine.h"

namespace prunex::platform::win32 {

Win32Machine::Win32Machine(void* instance)
    : process_(instance),
      machine_{system_, process_, files_, registry_, services_, shell_, spooler_, profile_, ui_} {}

}  // namespace prunex::platform::win32
