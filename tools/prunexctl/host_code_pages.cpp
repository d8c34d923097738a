#include "tools/prunexctl/host_code_pages.h"

namespace prunex::tools {

using namespace platform;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsUtf8(uint32_t codePage) { return codePage == kCodePageAnsi || codePage == kCodePageUtf8; }

// The code point of the UTF-8 sequence at `text[*pos]`, advancing past it;
// none for an invalid, overlong, surrogate or cut sequence (then past its
// first byte only, so that the next byte is looked at afresh).
bool DecodeOne(std::string_view text, size_t* pos, char32_t* out) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*pos);
  if (lead < 0x80) {
    *out = lead;
    ++*pos;
    return true;
  }
  // Continuation bytes after the lead, the lead's payload bits, and the
  // least value that needs this many bytes (less is an overlong form).
  struct Form {
    unsigned char mask, match, payload;
    size_t extra;
    char32_t least;
  };
  static constexpr Form kForms[] = {
      {0xE0, 0xC0, 0x1F, 1, 0x80}, {0xF0, 0xE0, 0x0F, 2, 0x800}, {0xF8, 0xF0, 0x07, 3, 0x10000}};
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if ((lead & f.mask) == f.match) form = &f;
  }
  if (form == nullptr || form->extra >= text.size() - *pos) {
    ++*pos;
    return false;
  }
  const size_t extra = form->extra;
  const char32_t least = form->least;
  char32_t value = lead & form->payload;
  for (size_t i = 1; i <= extra; ++i) {
    const unsigned char next = byte(*pos + i);
    if ((next & 0xC0) != 0x80) {
      ++*pos;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++*pos;
    return false;
  }
  *pos += extra + 1;
  *out = value;
  return true;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

WinError HostCodePages::MultiByteToWide(uint32_t codePage, uint32_t flags, std::string_view text,
                                        std::u16string* wide) {
  if (!IsUtf8(codePage) || (flags & ~kMbErrInvalidChars) != 0) return kErrInvalidParameter;
  std::u16string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    if (!DecodeOne(text, &pos, &c)) {
      if (flags & kMbErrInvalidChars) return kErrNoUnicodeTranslation;
      c = kReplacement;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  *wide = std::move(out);
  return kErrSuccess;
}

WinError HostCodePages::WideToMultiByte(uint32_t codePage, std::u16string_view wide, std::string* text,
                                        bool* usedDefault) {
  // Windows takes no default-character report for UTF-8.
  if (!IsUtf8(codePage) || usedDefault != nullptr) return kErrInvalidParameter;
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;  // a surrogate without its partner
    }
    AppendUtf8(c, &out);
  }
  *text = std::move(out);
  return kErrSuccess;
}

}  // namespace prunex::tools
