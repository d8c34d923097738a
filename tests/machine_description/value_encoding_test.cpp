// Values as the registry and the spooler store them, and back: what does not
// come back as the same bytes is kept as bytes of its type, so nothing read
// from a real machine is lost.
#include <gtest/gtest.h>

#include <string>

#include "tools/machine_description/machine_description.h"

namespace prunex::machine {
namespace {

using namespace std::string_literals;

DataValue Text(std::string s) { return DataValue{DataValue::Kind::kText, std::move(s), {}, 0, {}, 3}; }
DataValue Expand(std::string s) { return DataValue{DataValue::Kind::kExpand, std::move(s), {}, 0, {}, 3}; }
DataValue Multi(std::vector<std::string> m) { return DataValue{DataValue::Kind::kMulti, {}, std::move(m), 0, {}, 3}; }
DataValue Dword(uint32_t n) { return DataValue{DataValue::Kind::kDword, {}, {}, n, {}, 3}; }
DataValue Bytes(uint32_t type, std::string b) { return DataValue{DataValue::Kind::kBinary, {}, {}, 0, std::move(b), type}; }

TEST(ValueEncoding, EachKindStoresItsBytesAndReadsBack) {
  const struct {
    DataValue value;
    uint32_t type;
    std::string bytes;
  } cases[] = {
      {Text("abc"), 1, "abc\0"s},
      {Expand("%TEMP%"), 2, "%TEMP%\0"s},
      {Multi({"a", "bc"}), 7, "a\0bc\0\0"s},
      {Dword(0x01020304), 4, "\x04\x03\x02\x01"s},
      {Bytes(3, "\x00\xFF"s), 3, "\x00\xFF"s},
      {Bytes(0, ""), 0, ""},
  };
  for (const auto& c : cases) {
    uint32_t type = 99;
    std::string bytes = "stale";
    EncodeValue(c.value, &type, &bytes);
    EXPECT_EQ(type, c.type) << c.bytes;
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(DecodeValue(type, bytes), c.value) << c.bytes;
  }
}

TEST(ValueEncoding, WhatDoesNotReadBackTheSameStaysBytes) {
  const struct {
    uint32_t type;
    std::string bytes;
  } cases[] = {
      {1, "AB"},              // a text without its NUL
      {1, "A\0B\0"s},         // a NUL inside
      {2, "\xFF\xFE\0"s},     // not UTF-8
      {4, "\x01\x02"s},       // a number of another size
      {7, "a\0\0b\0\0"s},     // an empty text inside a list
  };
  for (const auto& c : cases) {
    const DataValue value = DecodeValue(c.type, c.bytes);
    EXPECT_EQ(value.kind, DataValue::Kind::kBinary) << c.type;
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.bytes, c.bytes);
  }
}

}  // namespace
}  // namespace prunex::machine
