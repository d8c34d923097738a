// The reader of INI-style uninstall scripts. It loads a whole file once,
// splits it into sections and key lines by its own rules (not the platform's
// profile functions), and answers lookups from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/fixed_text.h"
#include "platform/files.h"

namespace prunex {

struct ScriptKey {
  FixedText key;
  FixedText value;  // empty when the line has no "="
};

struct ScriptSection {
  FixedText name;  // as written between the brackets, case kept
  std::vector<ScriptKey> keys;
};

class CScriptFile {
 public:
  // Scripts are a few kilobytes; these bounds keep a hostile or broken file
  // from taking the machine's memory (each line costs two 260-byte fields).
  // A file beyond them is refused as a whole rather than read in part.
  static constexpr size_t kMaxFileSize = 16u * 1024u * 1024u;
  static constexpr size_t kMaxLines = 200000;

  explicit CScriptFile(platform::IFileSystem& files) : files_(files) {}
  virtual ~CScriptFile() = default;
  CScriptFile(const CScriptFile&) = delete;
  CScriptFile& operator=(const CScriptFile&) = delete;

  // Reads and parses the whole file, holding it open without sharing. A
  // reader is loaded once: a second call fails and keeps the first content.
  virtual bool Load(const char* path);
  // The parse step of Load on bytes already read; the same rules and limits.
  bool LoadBytes(const char* path, std::string_view bytes);

  int32_t GetKeyCount(const char* section) const;
  // Multi-string of the first matching section's key texts. Returns the
  // running total of length + 1 over all keys, negated when some did not fit.
  int32_t GetKeyNames(const char* section, char* buffer, int32_t size) const;
  // As GetKeyNames with whole lines: the key, or key "=" value.
  int32_t GetSectionLines(const char* section, char* buffer, int32_t size) const;
  int32_t GetInt(const char* section, const char* key, int32_t defaultValue) const;
  const ScriptSection* FindSection(const char* section) const;

  const std::vector<ScriptSection>& sections() const { return sections_; }
  const FixedText& filePath() const { return filePath_; }

 private:
  int32_t Collect(const char* section, char* buffer, int32_t size, bool wholeLines) const;
  bool Parse(std::string_view text);

  platform::IFileSystem& files_;
  std::vector<ScriptSection> sections_;
  FixedText filePath_;
};

}  // namespace prunex
