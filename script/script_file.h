// The reader of INI-style uninstall scripts. It loads a whole file once,
// splits it into sections and key lines by its own rules (not the platform's
// profile functions), and answers lookups from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/fixed_text.h"
#include "platform/files.h"

namespace prunex {

struct ScriptKey {
  FixedText key;
  FixedText value;  // empty when the line has no "="
  bool cut = false;  // the key or the value was longer than its field
  uint32_t line = 0;  // where it stands in the file, counting from 1
};

struct ScriptSection {
  FixedText name;  // as written between the brackets, case kept
  std::vector<ScriptKey> keys;
  // The name was longer than its field. Its keys stay with it, so that they
  // do not fall into the section before, but no lookup finds it: the cut
  // name could be that of another section.
  bool nameCut = false;
  uint32_t line = 0;  // the header's line in the file, counting from 1
};

// A line that can be acted on as one entry: nothing of it was cut, and
// rebuilt as key "=" value it still fits a field.
bool IsWholeEntry(const ScriptKey& key);

// Lines the reader passes over without keeping anything of them.
enum class SkippedLine {
  kIndented,            // begins with a space
  kBeforeFirstSection,  // a key line before any header
  kUnclosedHeader,      // begins with "[" and has no "]"
  kAtNul,               // holds a NUL byte, which ends the text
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

  // Told of every line the parse passes over (with its line number and
  // text), for tools that explain a script; reading is the same without it.
  using SkipObserver = std::function<void(uint32_t line, SkippedLine why, std::string_view text)>;
  void SetSkipObserver(SkipObserver observer) { skipObserver_ = std::move(observer); }

  int32_t GetKeyCount(const char* section) const;
  // Multi-string of the first matching section's key texts. Returns the
  // running total of length + 1 over all keys, negated when some did not fit.
  int32_t GetKeyNames(const char* section, char* buffer, int32_t size) const;
  // As GetKeyNames with whole lines: the key, or key "=" value.
  int32_t GetSectionLines(const char* section, char* buffer, int32_t size) const;
  // As GetSectionLines for lines that are acted on as entries: a line longer
  // than a field, or one the reader had to cut, is left out and takes no
  // room. A cut entry could name something else (a registry key instead of
  // one of its values).
  int32_t GetSectionEntries(const char* section, char* buffer, int32_t size) const;
  int32_t GetInt(const char* section, const char* key, int32_t defaultValue) const;
  const ScriptSection* FindSection(const char* section) const;

  const std::vector<ScriptSection>& sections() const { return sections_; }
  const FixedText& filePath() const { return filePath_; }

 private:
  enum class CollectMode { kKeys, kLines, kEntries };
  int32_t Collect(const char* section, char* buffer, int32_t size, CollectMode mode) const;
  bool Parse(std::string_view text);
  void IndexSections();

  // Section names folded by the case rule (only A-Z), for lookups that do
  // not walk every section.
  struct NoCaseHash {
    size_t operator()(std::string_view text) const;
  };
  struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };

  // Each section's full collecting total by mode, so that a lookup stops
  // copying at the first text that does not fit instead of walking a large
  // section to the end for every profile.
  struct CollectTotals {
    int64_t keys = 0;
    int64_t lines = 0;
    int64_t entries = 0;
  };

  platform::IFileSystem& files_;
  std::vector<ScriptSection> sections_;
  std::vector<CollectTotals> totals_;  // parallel to sections_
  // The first section of each name; the views point into sections_, which
  // does not change once loaded.
  std::unordered_map<std::string_view, size_t, NoCaseHash, NoCaseEqual> firstSection_;
  FixedText filePath_;
  SkipObserver skipObserver_;
};

}  // namespace prunex
