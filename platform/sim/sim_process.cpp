#include "platform/sim/sim_process.h"

#include <cstring>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

SimProcess::SimProcess(SimFiles& files) : files_(files) {}

void SimProcess::SetFileVersion(const std::string& path, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  versions_[NameKey(files_.Absolute(path))] = {a, b, c, d};
}

WinError SimProcess::GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) {
  (void)module;
  if (modulePath_.size() + 1 > size) return kErrInsufficientBuffer;
  *path = modulePath_;
  return kErrSuccess;
}

WinError SimProcess::CallGetColorDirectory(uint32_t size, std::string* folder) {
  if (colorDir_.empty()) return kErrModNotFound;
  if (colorDir_.size() + 1 > size) return kErrInsufficientBuffer;
  *folder = colorDir_;
  return kErrSuccess;
}

int SimProcess::LoadString(ModuleHandle module, uint32_t id, char* buffer, int size) {
  (void)module;
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  auto it = strings_.find(id);
  if (it == strings_.end()) return 0;
  // Like the ANSI loader: the text ends at its first NUL and is cut to fit.
  std::string text = it->second.substr(0, it->second.find('\0'));
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

const char* SimProcess::CharNext(const char* text) {
  if (text == nullptr || *text == '\0') return text;
  // Lead bytes of code page 936; one right before the NUL is stepped alone.
  unsigned char c = static_cast<unsigned char>(*text);
  if (doubleByte_ && IsLeadByte(c) && text[1] != '\0') return text + 2;
  return text + 1;
}

WinError SimProcess::GetFileVersion(const std::string& path, uint16_t parts[4]) {
  if (WinError e = files_.ExistenceError(path)) return e;
  auto it = versions_.find(NameKey(files_.Absolute(path)));
  if (it == versions_.end()) return kErrResourceTypeNotFound;
  for (int i = 0; i < 4; ++i) parts[i] = it->second[i];
  return kErrSuccess;
}

}  // namespace prunex::platform::sim
