// INI profiles, instrumented. Subjects read "FILE [SECTION] KEY", writes
// add "=VALUE" or " (delete)"; WIN.INI calls name the file "win.ini".
#pragma once

#include <algorithm>

#include "platform/instrumented/forwarding.h"
#include "platform/profile.h"

namespace prunex::platform::instrumented {

class InstrumentedProfile : public IProfile, Forwarding {
 public:
  InstrumentedProfile(IProfile& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                   uint32_t size, const char* file) override {
    return Read(Operation::kGetPrivateProfileString, Entry(file, section, key), defaultValue, buffer, size,
                [&] { return inner_.GetPrivateProfileString(section, key, defaultValue, buffer, size, file); });
  }
  // A failed read answers the default, as for a file that cannot be read.
  uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                                const char* file) override {
    const std::string subject = Entry(file, section, key);
    if (WinError injected = in_.Inject(Operation::kGetPrivateProfileInt)) {
      in_.Record(Operation::kGetPrivateProfileInt, subject, false, injected, true);
      return static_cast<uint32_t>(defaultValue);
    }
    const uint32_t value = inner_.GetPrivateProfileInt(section, key, defaultValue, file);
    in_.Record(Operation::kGetPrivateProfileInt, subject, true, 0, false);
    return value;
  }
  uint32_t GetPrivateProfileSection(const char* section, char* buffer, uint32_t size, const char* file) override {
    return Read(Operation::kGetPrivateProfileSection, Entry(file, section, nullptr), nullptr, buffer, size,
                [&] { return inner_.GetPrivateProfileSection(section, buffer, size, file); });
  }
  WinError WritePrivateProfileString(const char* section, const char* key, const char* value,
                                     const char* file) override {
    return Coded(Operation::kWritePrivateProfileString, Change(file, section, key, value),
                 [&] { return inner_.WritePrivateProfileString(section, key, value, file); });
  }
  uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            uint32_t size) override {
    return Read(Operation::kGetProfileString, Entry("win.ini", section, key), defaultValue, buffer, size,
                [&] { return inner_.GetProfileString(section, key, defaultValue, buffer, size); });
  }
  WinError WriteProfileString(const char* section, const char* key, const char* value) override {
    return Coded(Operation::kWriteProfileString, Change("win.ini", section, key, value),
                 [&] { return inner_.WriteProfileString(section, key, value); });
  }

 private:
  // A read that fails answers as the platform does for a file it cannot
  // read: the default (nothing for a section), cut to the buffer.
  template <typename F>
  uint32_t Read(Operation op, std::string subject, const char* defaultValue, char* buffer, uint32_t size,
                F&& forward) {
    if (WinError injected = in_.Inject(op)) {
      in_.Record(op, std::move(subject), false, injected, true);
      return Fallback(defaultValue, buffer, size);
    }
    uint32_t count = forward();
    in_.Record(op, std::move(subject), true, 0, false);
    return count;
  }
  static uint32_t Fallback(const char* defaultValue, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    std::string text = defaultValue ? defaultValue : "";
    if (text.size() > size - 1) text.resize(size - 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
    // A section, like any multi-string, ends with a second NUL.
    if (defaultValue == nullptr && size > 1) buffer[1] = '\0';
    return static_cast<uint32_t>(text.size());
  }
  static std::string Entry(const char* file, const char* section, const char* key) {
    return key ? Cat(Text(file), " [", Text(section), "] ", key) : Cat(Text(file), " [", Text(section), "]");
  }
  static std::string Change(const char* file, const char* section, const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return Cat(Entry(file, section, key), " (delete)");
    return Cat(Entry(file, section, key), "=", value);
  }

  IProfile& inner_;
};

}  // namespace prunex::platform::instrumented
