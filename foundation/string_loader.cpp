#include "foundation/string_loader.h"

#include <cstring>

#include "foundation/path_record.h"
#include "text/path_parts.h"

namespace prunex {

CStringLoader::CStringLoader(platform::Machine& machine) : machine_(machine) {
  for (auto& buffer : buffers_) buffer[0] = '\0';
}

char* CStringLoader::NextBuffer() {
  current_ = (current_ + 1) % kBufferCount;
  return buffers_[current_];
}

char* CStringLoader::LoadIntoNextBuffer(uint32_t id) {
  char* buffer = NextBuffer();
  buffer[0] = '\0';
  int length = machine_.resources.LoadString(module_, id, buffer, kBufferSize);
  // A missing entry may leave the buffer untouched; an entry that was cut
  // still ends inside it.
  if (length <= 0) buffer[0] = '\0';
  buffer[kBufferSize - 1] = '\0';
  return buffer;
}

const char* CStringLoader::GetStringRaw(uint32_t id) { return LoadIntoNextBuffer(id); }

const char* CStringLoader::GetString(uint32_t id) {
  char* text = LoadIntoNextBuffer(id);
  if (text[0] != '@') return text;

  // Each of the first three "@" ends the part before it and starts the next;
  // a fourth one belongs to the key. Double-byte characters are stepped over
  // whole because their second byte may be an "@".
  const char* parts[3] = {};
  int found = 0;
  char* p = text;
  while (*p != '\0') {
    char* at = p;
    p = const_cast<char*>(machine_.text.CharNext(p));
    if (*at != '@') continue;
    if (found == 3) break;
    *at = '\0';
    parts[found++] = at + 1;
  }
  if (found < 3) return text;  // now the empty text: its "@" was overwritten
  return ReadIndirectString(parts[0], parts[1], parts[2]);
}

const char* CStringLoader::ReadIndirectString(const char* file, const char* section, const char* key) {
  CFileSpec ini;
  ini.SetFolder(machine_, FC_PROGRAM_FILE);
  char* value = NextBuffer();
  value[0] = '\0';

  if (file != nullptr) {
    SplitPath(file, &ini.drive, &ini.directory, &ini.name, &ini.extension);
  } else {
    ini.extension.Assign(".ini");
  }
  FixedText path;
  MakePath(path, ini.drive.c_str(), ini.directory.c_str(), ini.name.c_str(), ini.extension.c_str());
  machine_.profile.GetPrivateProfileString(section, key, "", value, kBufferSize, path.c_str());
  value[kBufferSize - 1] = '\0';

  if (value[0] == '\0') {
    // Not in the Windows folder (where a bare name points): the file may sit
    // beside the program or on the PATH.
    CFileSpec search;
    search.name = ini.name;
    search.extension = ini.extension;
    if (search.SearchFile(machine_, nullptr)) ini = search;
    MakePath(path, ini.drive.c_str(), ini.directory.c_str(), ini.name.c_str(), ini.extension.c_str());
    machine_.profile.GetPrivateProfileString(section, key, "", value, kBufferSize, path.c_str());
    value[kBufferSize - 1] = '\0';
  }

  // INI values cannot hold a line break, so they write it as backslash-n.
  char* write = value;
  for (const char* read = value; *read != '\0'; ++read) {
    if (read[0] == '\\' && read[1] == 'n') {
      *write++ = '\n';
      ++read;
    } else {
      *write++ = *read;
    }
  }
  *write = '\0';
  return value;
}

int CStringLoader::SetWindowTextFromId(platform::WindowHandle window, uint32_t id) {
  const char* text = GetString(id);
  if (text[0] == '\0') return 0;
  return machine_.ui.SetWindowText(window, text) ? 1 : 0;
}

int CStringLoader::SetDlgItemTextFromId(platform::WindowHandle dialog, int controlId, uint32_t id) {
  return SetWindowTextFromId(machine_.ui.GetDlgItem(dialog, controlId), id);
}

}  // namespace prunex
