// The registry: error codes, value round trips and listing order.
#include <functional>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

// The fixture adds nothing of its own; the tests use Conformance's scratch key, scratchKey_ and
// registry().
class Registry : public Conformance {};

// The data holds the value's raw bytes. The REG_SZ cases below include the terminating NUL in that
// count.
RegistryValue Value(uint32_t type, std::string data) { return RegistryValue{type, std::move(data)}; }

TEST_F(Registry, MissingKeysAndValuesGiveFileNotFound) {
  KeyHandle key = OpenScratchKey();
  const std::string path = scratchKey_;
  // Each case holds a std::function so that every call runs inside the loop under its own label.
  // The lambdas capture key and path by reference, and both outlive the cases array.
  struct Case {
    const char* what;
    std::function<WinError()> call;
  } cases[] = {
      {"open missing key", [&] { KeyHandle k{0x77}; WinError e = registry().OpenKey(kHkeyCurrentUser, path + "\\Missing", kKeyRead, &k);
                                  // The handle is preset to 0x77 so that a failed open which
                                  // writes the out-parameter would show.
                                  EXPECT_EQ(k.value, 0x77u) << "out-parameter touched on failure"; return e; }},
      {"open below missing key", [&] { KeyHandle k; return registry().OpenKey(kHkeyCurrentUser, path + "\\Missing\\Deeper", kKeyRead, &k); }},
      {"query missing value", [&] { RegistryValue v; return registry().QueryValue(key, "Missing", &v); }},
      {"query unset default value", [&] { RegistryValue v; return registry().QueryValue(key, "", &v); }},
      {"delete missing value", [&] { return registry().DeleteValue(key, "Missing"); }},
      {"delete missing key", [&] { return registry().DeleteKey(key, "Missing"); }},
  };
  // Every case, including deleting a value or key that was never there, must give file-not-found.
  for (const Case& c : cases) EXPECT_EQ(c.call(), kErrFileNotFound) << c.what;
  registry().CloseKey(key);
}

TEST_F(Registry, ValuesRoundTripWithTypeAndBytes) {
  KeyHandle key = OpenScratchKey();
  struct Case {
    const char* name;
    RegistryValue value;
  } cases[] = {
      {"", Value(kRegSz, std::string("default\0", 8))},
      {"Text", Value(kRegSz, std::string("abc\0", 4))},
      {"Path", Value(kRegExpandSz, std::string("%SystemRoot%\\x\0", 15))},
      {"Number", Value(kRegDword, std::string("\x78\x56\x34\x12", 4))},
      {"Bytes", Value(kRegBinary, std::string("\x00\x01\xFF", 3))},
      {"List", Value(kRegMultiSz, std::string("a\0bc\0\0", 6))},
  };
  // All values are set before any is read back, so each must survive the writes of its siblings.
  for (const Case& c : cases) ASSERT_EQ(registry().SetValue(key, c.name, c.value), kErrSuccess) << c.name;
  for (const Case& c : cases) {
    RegistryValue got;
    ASSERT_EQ(registry().QueryValue(key, c.name, &got), kErrSuccess) << c.name;
    EXPECT_EQ(got.type, c.value.type) << c.name;
    EXPECT_EQ(got.data, c.value.data) << c.name;
  }
  // Overwriting may change the type.
  ASSERT_EQ(registry().SetValue(key, "Text", Value(kRegDword, std::string(4, '\0'))), kErrSuccess);
  RegistryValue got;
  // The name is queried in lower case after being stored as "Text". The value comes back with the
  // DWORD type it was overwritten with.
  ASSERT_EQ(registry().QueryValue(key, "text", &got), kErrSuccess) << "names are case-insensitive";
  EXPECT_EQ(got.type, kRegDword);
  // The value is deleted in upper case, and then it is no longer found under its stored name.
  EXPECT_EQ(registry().DeleteValue(key, "TEXT"), kErrSuccess);
  EXPECT_EQ(registry().QueryValue(key, "Text", &got), kErrFileNotFound);
  registry().CloseKey(key);
}

TEST_F(Registry, CreateOpensExistingKeysAndKeepsTheirValues) {
  KeyHandle key = OpenScratchKey();
  ASSERT_EQ(registry().SetValue(key, "Kept", Value(kRegSz, std::string("x\0", 2))), kErrSuccess);
  registry().CloseKey(key);

  KeyHandle again;
  // CreateKey on a path that already exists opens that key and does not clear it. The value
  // written before is still found.
  ASSERT_EQ(registry().CreateKey(kHkeyCurrentUser, scratchKey_, kKeyAllAccess, &again), kErrSuccess);
  RegistryValue got;
  EXPECT_EQ(registry().QueryValue(again, "Kept", &got), kErrSuccess);
  registry().CloseKey(again);

  KeyHandle nested;
  ASSERT_EQ(registry().CreateKey(kHkeyCurrentUser, scratchKey_ + "\\One\\Two", kKeyAllAccess, &nested), kErrSuccess)
      << "creates every missing key of the path";
  registry().CloseKey(nested);
  KeyHandle opened;
  // The two keys created by the nested path are opened again with their names in other cases.
  EXPECT_EQ(registry().OpenKey(kHkeyCurrentUser, scratchKey_ + "\\ONE\\two", kKeyRead, &opened), kErrSuccess);
  registry().CloseKey(opened);
}

TEST_F(Registry, DeletingAKeyWithSubkeysIsRefused) {
  KeyHandle key = OpenScratchKey();
  KeyHandle child;
  ASSERT_EQ(registry().CreateKey(key, "Parent\\Child", kKeyAllAccess, &child), kErrSuccess);
  registry().CloseKey(child);

  // The delete is refused with access-denied while Child exists, and the open below shows that the
  // subkey is intact.
  EXPECT_EQ(registry().DeleteKey(key, "Parent"), kErrAccessDenied);
  KeyHandle still;
  EXPECT_EQ(registry().OpenKey(key, "Parent\\Child", kKeyRead, &still), kErrSuccess) << "nothing was deleted";
  registry().CloseKey(still);

  // Deleting the child first lets the parent be deleted.
  EXPECT_EQ(registry().DeleteKey(key, "Parent\\Child"), kErrSuccess);
  EXPECT_EQ(registry().DeleteKey(key, "Parent"), kErrSuccess);
  EXPECT_EQ(registry().OpenKey(key, "Parent", kKeyRead, &still), kErrFileNotFound);
  registry().CloseKey(key);
}

TEST_F(Registry, SubkeysListInCaseInsensitiveOrderAndEndWithNoMoreItems) {
  KeyHandle key = OpenScratchKey();
  // The names are created out of order, so the order they are listed in comes from the registry.
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"}) {
    KeyHandle child;
    ASSERT_EQ(registry().CreateKey(key, name, kKeyAllAccess, &child), kErrSuccess);
    registry().CloseKey(child);
  }
  std::vector<std::string> names;
  std::string name;
  uint32_t index = 0;
  WinError e;
  // Indexes run up from 0 until a call fails. The error that stops the loop must be no-more-items.
  while ((e = registry().EnumKey(key, index, &name)) == kErrSuccess) {
    names.push_back(name);
    ++index;
  }
  EXPECT_EQ(e, kErrNoMoreItems);
  // Letters only: Windows keeps subkeys in upper-case collation ("_" after
  // the letters), Wine in lower-case collation ("_" before them); Windows
  // documents no order at all.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
  // An index far past the end gives the same no-more-items.
  EXPECT_EQ(registry().EnumKey(key, 1000, &name), kErrNoMoreItems);
  registry().CloseKey(key);
}

TEST_F(Registry, ValuesListEveryNameOnceAndEndWithNoMoreItems) {
  KeyHandle key = OpenScratchKey();
  for (const char* name : {"beta", "Alpha", "gamma"}) {
    ASSERT_EQ(registry().SetValue(key, name, Value(kRegDword, std::string(4, '\0'))), kErrSuccess);
  }
  std::vector<std::string> names;
  std::string name;
  uint32_t index = 0;
  WinError e;
  while ((e = registry().EnumValue(key, index, &name)) == kErrSuccess) {
    names.push_back(name);
    ++index;
  }
  EXPECT_EQ(e, kErrNoMoreItems);
  // Windows documents no order for values (its hives keep them in the order
  // they were written); Wine lists them sorted like subkeys. Only the set is
  // portable.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  registry().CloseKey(key);
}

// A handle carries the access it was opened with; a call that needs more is
// refused with 5, whatever the caller's rights on the key itself.
TEST_F(Registry, AHandleAllowsOnlyTheAccessItWasOpenedWith) {
  // The value ~0u is used as a marker meaning that Wine gives the same answer as Windows.
  constexpr WinError kSameAsWindows = ~0u;
  enum Op { kQuery, kSet, kDeleteValue, kEnumKeys, kEnumValues, kCreateChild, kOpenChild, kDeleteChild };
  struct Case {
    const char* what;
    uint32_t access;
    Op op;
    WinError expected;
    WinError wine = kSameAsWindows;  // where Wine answers otherwise
  } cases[] = {
      {"read: query", kKeyRead, kQuery, kErrSuccess},
      {"read: list keys", kKeyRead, kEnumKeys, kErrSuccess},
      {"read: list values", kKeyRead, kEnumValues, kErrSuccess},
      {"read: set", kKeyRead, kSet, kErrAccessDenied},
      {"read: delete value", kKeyRead, kDeleteValue, kErrAccessDenied},
      {"write: set", kKeyWrite, kSet, kErrSuccess},
      {"write: delete value", kKeyWrite, kDeleteValue, kErrSuccess},
      {"write: create below", kKeyWrite, kCreateChild, kErrSuccess},
      // Windows documents that creating a key needs KEY_CREATE_SUB_KEY on the
      // handle; Wine creates it anyway.
      {"read: create below", kKeyRead, kCreateChild, kErrAccessDenied, kErrSuccess},
      {"write: query", kKeyWrite, kQuery, kErrAccessDenied},
      {"write: list keys", kKeyWrite, kEnumKeys, kErrAccessDenied},
      {"write: list values", kKeyWrite, kEnumValues, kErrAccessDenied},
      {"query only: list keys", kKeyQueryValue, kEnumKeys, kErrAccessDenied},
      {"list keys only: list values", kKeyEnumerateSubKeys, kEnumValues, kErrAccessDenied},
      {"generic read: set", kGenericRead, kSet, kErrAccessDenied},
      {"generic write: set", kGenericWrite, kSet, kErrSuccess},
      // A path below a handle is opened afresh: the handle's own access does
      // not limit it.
      {"read: open below", kKeyRead, kOpenChild, kErrSuccess},
      {"read: delete below", kKeyRead, kDeleteChild, kErrSuccess},
      {"nothing: open below", 0, kOpenChild, kErrSuccess},
  };
  // Each case first rebuilds the same state with a full-access handle: value V and subkey Child
  // present, and New removed. This way an earlier case's set, delete or create cannot change a
  // later one. The result of deleting New is ignored, since New is usually absent.
  for (const Case& c : cases) {
    KeyHandle full = OpenScratchKey();
    ASSERT_EQ(registry().SetValue(full, "V", Value(kRegSz, std::string("x\0", 2))), kErrSuccess);
    KeyHandle child;
    ASSERT_EQ(registry().CreateKey(full, "Child", kKeyAllAccess, &child), kErrSuccess);
    registry().CloseKey(child);
    registry().DeleteKey(full, "New");
    registry().CloseKey(full);

    KeyHandle key;
    // The scratch key is then reopened with only the case's access.
    ASSERT_EQ(registry().OpenKey(kHkeyCurrentUser, scratchKey_, c.access, &key), kErrSuccess) << c.what;
    RegistryValue value;
    std::string name;
    KeyHandle other;
    WinError got = 0;
    switch (c.op) {
      case kQuery: got = registry().QueryValue(key, "V", &value); break;
      case kSet: got = registry().SetValue(key, "V", Value(kRegSz, std::string("y\0", 2))); break;
      case kDeleteValue: got = registry().DeleteValue(key, "V"); break;
      case kEnumKeys: got = registry().EnumKey(key, 0, &name); break;
      case kEnumValues: got = registry().EnumValue(key, 0, &name); break;
      case kCreateChild:
      case kOpenChild:
        got = c.op == kCreateChild ? registry().CreateKey(key, "New", kKeyAllAccess, &other)
                                   : registry().OpenKey(key, "Child", kKeyAllAccess, &other);
        // The child handle is closed only when the open or create succeeded.
        if (got == kErrSuccess) registry().CloseKey(other);
        break;
      case kDeleteChild: got = registry().DeleteKey(key, "Child"); break;
    }
    // The simulated machine must match Windows exactly. On a real machine, a case with its own
    // Wine answer accepts either answer.
    if (world_->IsSimulated() || c.wine == kSameAsWindows) {
      EXPECT_EQ(got, c.expected) << c.what;
    } else {
      EXPECT_TRUE(got == c.expected || got == c.wine) << c.what << ": " << got;
    }
    registry().CloseKey(key);
  }
  // A key that CreateKey opens for reading refuses writes like one OpenKey opened.
  KeyHandle created;
  // A key that did not exist is created even though the handle asks only for read access. That
  // handle then refuses SetValue.
  ASSERT_EQ(registry().CreateKey(kHkeyCurrentUser, scratchKey_ + "\\Made", kKeyRead, &created), kErrSuccess);
  EXPECT_EQ(registry().SetValue(created, "V", Value(kRegDword, std::string(4, '\0'))), kErrAccessDenied);
  registry().CloseKey(created);
}

TEST_F(Registry, PredefinedRootsOpen) {
  // Both roots must have a Software subkey that opens for reading.
  for (KeyHandle root : {kHkeyLocalMachine, kHkeyCurrentUser}) {
    KeyHandle key;
    ASSERT_EQ(registry().OpenKey(root, "Software", kKeyRead, &key), kErrSuccess);
    registry().CloseKey(key);
  }
}

}  // namespace
}  // namespace prunex::platform::conformance
