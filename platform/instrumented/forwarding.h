// The one way every instrumented interface forwards a call: ask the fault
// rules first, forward when none applies, and note the outcome.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/instrumented/instruments.h"

namespace prunex::platform::instrumented {

class Forwarding {
 protected:
  explicit Forwarding(Instruments& instruments) : in_(instruments) {}

  // A call that answers with a Windows error code.
  template <typename F>
  WinError Coded(Operation op, std::string subject, F&& forward) {
    if (WinError injected = in_.Inject(op)) {
      in_.Record(op, std::move(subject), false, injected, true);
      return injected;
    }
    const WinError error = forward();
    in_.Record(op, std::move(subject), error == kErrSuccess, error, false);
    return error;
  }

  // A call that answers `failed` when it fails, without a code.
  template <typename R, typename F>
  R Valued(Operation op, std::string subject, R failed, F&& forward) {
    if (WinError injected = in_.Inject(op)) {
      in_.Record(op, std::move(subject), false, injected, true);
      return failed;
    }
    R result = forward();
    in_.Record(op, std::move(subject), !(result == failed), 0, false);
    return result;
  }

  // A call that cannot fail.
  template <typename F>
  decltype(auto) Plain(Operation op, std::string subject, F&& forward) {
    in_.Count(op);
    in_.Record(op, std::move(subject), true, 0, false);
    return forward();
  }

  // A subject built piece by piece, numbers written out. Appending only:
  // GCC 12 warns falsely at -O2 on "literal" + string.
  template <typename... Parts>
  static std::string Cat(const Parts&... parts) {
    std::string text;
    auto append = [&text](const auto& part) {
      if constexpr (std::is_arithmetic_v<std::decay_t<decltype(part)>>) {
        text += std::to_string(part);
      } else {
        text += part;
      }
    };
    (append(parts), ...);
    return text;
  }
  static std::string Hex(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
  }
  static std::string Text(const char* text) { return text ? text : "(null)"; }

  Instruments& in_;
};

}  // namespace prunex::platform::instrumented
