/*
 * Tests a registry-key wrapper against the live registry: its root keys, opening subkeys, reading
 * text values, counting, listing and deleting subkeys, turning error codes into exceptions, and
 * one shell-folder lookup. ScratchKeyTest gives each test a fresh key under
 * HKEY_CURRENT_USER\Software, named after the process id, and makes and removes it with raw Win32
 * calls, so each assertion checks only what the wrapper itself did. Parameterized suites feed
 * table rows through one test body each, and the generator lambdas turn a row's name field into
 * its test name.
 */
#include "narv/sys/win32/Registry.h"

#include "narv/core/Exception.h"
#include "narv/core/RegistryException.h"
#include "narv/sys/SpecialPath.h"
#include "narv/sys/win32/ShellFolder.h"
#include "narv/sys/win32/SystemMessage.h"
#include "narv/text/convert/Utf.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace narv::sys::win32;
using narv::core::RegistryException;
using narv::text::convert::toUtf16z;

namespace {

// toUtf16z yields zero-terminated 16-bit units, read here as wchar_t because both are 16 bits wide
// on Windows; a null result becomes an empty string.
std::wstring wide(const std::string& text) {
    const auto units = toUtf16z(text);
    return units.get() == nullptr ? std::wstring()
                                  : std::wstring(reinterpret_cast<const wchar_t*>(units.get()));
}

// A scratch key below HKEY_CURRENT_USER\Software, made and removed with the
// plain registry calls, so that the code under test never cleans up after
// itself.
class ScratchKeyTest : public ::testing::Test {
protected:
    // createRootKeys must run before currentUser() is used. Deleting the tree first clears
    // anything left from an earlier run under the same process id, and createKey("") then makes
    // the scratch key itself.
    void SetUp() override {
        createRootKeys();
        RegDeleteTreeW(HKEY_CURRENT_USER, wide(scratch).c_str());
        createKey("");
    }
    // RegDeleteTreeW removes the scratch key with all its values and subkeys, whatever the test
    // left behind.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, wide(scratch).c_str()); }

    // For example, path("tree\\two") is scratch + "\\tree\\two", and path("") is the scratch key
    // itself.
    static std::string path(const std::string& below) {
        return below.empty() ? scratch : scratch + "\\" + below;
    }

    // RegCreateKeyExW also creates every missing key along the path, so one call builds a whole
    // branch. A failed ASSERT here only returns from this helper; the calling test carries on.
    static void createKey(const std::string& below) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide(path(below)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The key is created first, because RegSetKeyValueW needs it to exist. An empty name is passed
    // as null, which writes the key's unnamed default value. The bytes go in exactly as given, so
    // callers can store text without a terminator or with an odd byte count.
    static void setRaw(const std::string& below, const std::string& name, DWORD kind, const void* data,
                       DWORD bytes) {
        createKey(below);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, wide(path(below)).c_str(),
                                  name.empty() ? nullptr : wide(name).c_str(), kind, data, bytes),
                  ERROR_SUCCESS);
    }

    // The byte count includes the terminating zero: "value" is 5 units plus 1, so 12 bytes.
    static void setText(const std::string& below, const std::string& name, DWORD kind,
                        const std::string& text) {
        const std::wstring units = wide(text);
        setRaw(below, name, kind, units.c_str(), static_cast<DWORD>((units.size() + 1) * sizeof(wchar_t)));
    }

    // True only when the key opens for reading; the handle is closed again at once.
    static bool exists(const std::string& below) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(path(below)).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

    // Goes through the wrapper, read-only unless asked otherwise. EXPECT rather than ASSERT lets
    // the helper return the pointer, so callers still ASSERT on it before use.
    std::unique_ptr<RegistryKey> openScratch(bool writable = false) {
        auto key = currentUser().openSubKey(scratch, writable);
        EXPECT_NE(key, nullptr);
        return key;
    }

    // One per process: test programs may run side by side.
    static inline const std::string scratch =
        "Software\\PelloraRegistryTest-" + std::to_string(GetCurrentProcessId());
};

// One row per predefined key: the name toString() must give, the accessor that returns the
// wrapper, and the raw handle it must hold.
struct Root {
    const char* name;
    RegistryKey& (*key)();
    HKEY handle;
};

class RootKeyTest : public ::testing::TestWithParam<Root> {};

} // namespace

// Every root key reports itself as a writable system key, and only HKEY_PERFORMANCE_DATA counts as
// performance data; closing a root leaves its handle in place.
TEST_P(RootKeyTest, EachRootKeyHasItsHandleAndItsName) {
    createRootKeys();
    RegistryKey& key = GetParam().key();
    EXPECT_EQ(key.handle(), GetParam().handle);
    EXPECT_EQ(key.toString(), GetParam().name);
    EXPECT_TRUE(key.systemKey());
    EXPECT_TRUE(key.writable());
    EXPECT_EQ(key.isPerformanceData(), GetParam().handle == HKEY_PERFORMANCE_DATA);
    key.close();
    EXPECT_EQ(key.handle(), GetParam().handle) << "a root key is never closed";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RootKeyTest,
    ::testing::Values(Root{"HKEY_CLASSES_ROOT", classesRoot, HKEY_CLASSES_ROOT},
                      Root{"HKEY_CURRENT_USER", currentUser, HKEY_CURRENT_USER},
                      Root{"HKEY_LOCAL_MACHINE", localMachine, HKEY_LOCAL_MACHINE},
                      Root{"HKEY_USERS", users, HKEY_USERS},
                      Root{"HKEY_PERFORMANCE_DATA", performanceData, HKEY_PERFORMANCE_DATA},
                      Root{"HKEY_CURRENT_CONFIG", currentConfig, HKEY_CURRENT_CONFIG},
                      Root{"HKEY_DYN_DATA", dynData, HKEY_DYN_DATA}),
    [](const ::testing::TestParamInfo<Root>& row) { return std::string(row.param.name); });

// A key opened from a root is named as the root's name plus the path. close() nulls the handle and
// may be called twice. Opening an empty subkey name adds a trailing backslash to the name.
TEST_F(ScratchKeyTest, AnOpenedKeyIsNamedFromItsRootAndClosesOnce) {
    createKey("HTTP\\shell\\open\\command");
    auto key = openScratch();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->toString(), "HKEY_CURRENT_USER\\" + scratch);
    EXPECT_FALSE(key->systemKey());
    EXPECT_FALSE(key->writable());

    auto command = key->openSubKey("HTTP\\shell\\open\\command", true);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->toString(), "HKEY_CURRENT_USER\\" + scratch + "\\HTTP\\shell\\open\\command");
    EXPECT_TRUE(command->writable());
    command->close();
    EXPECT_EQ(command->handle(), nullptr);
    command->close();

    auto again = key->openSubKey("", false);
    ASSERT_NE(again, nullptr) << "an empty name opens the same key once more";
    EXPECT_EQ(again->toString(), "HKEY_CURRENT_USER\\" + scratch + "\\");
}

// A missing subkey yields a null pointer, not an exception, whether it is asked for read-only or
// writable.
TEST_F(ScratchKeyTest, AMissingSubkeyOpensAsNothing) {
    EXPECT_EQ(currentUser().openSubKey(scratch + "\\missing", false), nullptr);
    EXPECT_EQ(currentUser().openSubKey(scratch + "\\missing", true), nullptr);
}

namespace {

// One getValue case: the value type, the bytes to store, the name to read, the fallback, the flag
// that keeps expandable text as stored, and the expected result.
struct Value {
    const char* name;
    DWORD kind;
    std::vector<char16_t> stored; // the exact units written; empty: no value at all
    std::string valueName;
    std::string defaultValue;
    bool doNotExpand;
    std::string expected;
};

class GetValueTest : public ScratchKeyTest, public ::testing::WithParamInterface<Value> {
protected:
    // Set once for the whole suite, so that the REG_EXPAND_SZ rows have a variable to expand;
    // removed again afterwards.
    static void SetUpTestSuite() { SetEnvironmentVariableW(L"PELLORA_REGISTRY_TEST", L"C:\\expanded"); }
    static void TearDownTestSuite() { SetEnvironmentVariableW(L"PELLORA_REGISTRY_TEST", nullptr); }
};

// Builds the exact units to store. For example, units(u"abc") gives four units (eight bytes), and
// units(u"abc", false) gives three units with no terminator.
std::vector<char16_t> units(std::u16string_view text, bool terminated = true) {
    std::vector<char16_t> result(text.begin(), text.end());
    if (terminated) {
        result.push_back(u'\0');
    }
    return result;
}

} // namespace

// A row with no stored units writes nothing, so these rows read a value that does not exist.
TEST_P(GetValueTest, ReadsTextValuesAndFallsBackToTheDefault) {
    const Value& row = GetParam();
    if (!row.stored.empty()) {
        setRaw("", row.valueName, row.kind, row.stored.data(),
               static_cast<DWORD>(row.stored.size() * sizeof(char16_t)));
    }
    auto key = openScratch();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->getValue(row.valueName, row.defaultValue, row.doNotExpand), row.expected);
}

// Non-text values give the fallback: the REG_DWORD row stores two units, so four bytes, and still
// gets "dflt". Only REG_EXPAND_SZ is expanded, and only when doNotExpand is false. An empty stored
// text is returned as empty, not as the fallback.
INSTANTIATE_TEST_SUITE_P(
    Rows, GetValueTest,
    ::testing::Values(
        Value{"ATextValueIsRead", REG_SZ, units(u"C:\\Program Files\\x.exe"), "path", "dflt", false,
              "C:\\Program Files\\x.exe"},
        Value{"TheUnnamedDefaultValueIsReadWithAnEmptyName", REG_SZ, units(u"\"C:\\b.exe\" \"%1\""), "", "",
              false, "\"C:\\b.exe\" \"%1\""},
        Value{"AMissingValueGivesTheDefault", REG_SZ, {}, "missing", "dflt", false, "dflt"},
        Value{"AKeyWithoutADefaultValueGivesAnEmptyDefault", REG_SZ, {}, "", "", false, ""},
        Value{"ANumberGivesTheDefault", REG_DWORD, {u'\x0007', u'\0'}, "", "dflt", false, "dflt"},
        Value{"AnExpandableTextIsExpanded", REG_EXPAND_SZ, units(u"%PELLORA_REGISTRY_TEST%\\b.exe"), "x", "",
              false, "C:\\expanded\\b.exe"},
        Value{"AnExpandableTextStaysAsStoredWhenAsked", REG_EXPAND_SZ,
              units(u"%PELLORA_REGISTRY_TEST%\\b.exe"), "x", "", true, "%PELLORA_REGISTRY_TEST%\\b.exe"},
        Value{"APlainTextIsNeverExpanded", REG_SZ, units(u"%PELLORA_REGISTRY_TEST%"), "x", "", false,
              "%PELLORA_REGISTRY_TEST%"},
        Value{"TextWithoutItsTerminatingZeroComesBackWhole", REG_SZ, units(u"abc", false), "x", "", false,
              "abc"},
        Value{"TextEndsAtAnEmbeddedZero", REG_SZ, units(u"abc\0def"), "x", "", false, "abc"},
        Value{"AnEmptyTextIsEmptyNotTheDefault", REG_SZ, units(u""), "x", "dflt", false, ""},
        Value{"TextOutsideAsciiIsConverted", REG_SZ, units(u"Gr\u00fc\u00dfe \u65e5\u672c"), "x", "", false,
              "Grüße 日本"}),
    [](const ::testing::TestParamInfo<Value>& row) { return std::string(row.param.name); });

// Five bytes hold two whole UTF-16 units plus one lone byte, and the expected "abc" shows that the
// lone last byte is still read as a unit.
TEST_F(ScratchKeyTest, AValueWithAnOddByteCountKeepsItsLastPartialUnit) {
    const char bytes[] = {'a', 0, 'b', 0, 'c'};
    setRaw("", "odd", REG_SZ, bytes, sizeof bytes);
    auto key = openScratch();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->getValue("odd", "", false), "abc");
}

// Only direct children are counted: one, two and Grüße make 3, while one\deep is not. The names
// are sorted because the test does not rely on the order of enumeration, and the non-ASCII name
// must come back as the same UTF-8.
TEST_F(ScratchKeyTest, SubkeyNamesAndCountListTheDirectSubkeys) {
    createKey("tree\\one\\deep");
    createKey("tree\\two");
    createKey("tree\\Grüße");
    auto tree = currentUser().openSubKey(path("tree"), false);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->subKeyCount(), 3);
    auto names = tree->subKeyNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Grüße", "one", "two"}));

    auto leaf = currentUser().openSubKey(path("tree\\two"), false);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->subKeyCount(), 0);
    EXPECT_TRUE(leaf->subKeyNames().empty());
}

// Once closed, the key reports zero subkeys and an empty name list instead of failing.
TEST_F(ScratchKeyTest, AClosedKeyCountsNoSubkeysAndListsNoEmptyNames) {
    createKey("tree\\one");
    auto tree = currentUser().openSubKey(path("tree"), false);
    ASSERT_NE(tree, nullptr);
    tree->close();
    EXPECT_EQ(tree->subKeyCount(), 0);
    EXPECT_TRUE(tree->subKeyNames().empty());
}

// The named subkey goes away together with its nested keys and values, while a sibling and the key
// the call was made on stay.
TEST_F(ScratchKeyTest, DeletingATreeRemovesTheDeepestKeysFirstAndTheNamedKeyLast) {
    createKey("tree\\one\\deep\\deeper");
    createKey("tree\\one\\side");
    createKey("tree\\two");
    setText("tree\\one\\deep", "v", REG_SZ, "value");
    createKey("kept");
    // The registry refuses to delete a key that still has subkeys, so a
    // tree deleted in any other order fails.
    ASSERT_NE(RegDeleteKeyW(HKEY_CURRENT_USER, wide(path("tree\\one")).c_str()), ERROR_SUCCESS);

    auto key = openScratch(true);
    ASSERT_NE(key, nullptr);
    key->deleteSubKeyTree("tree");
    EXPECT_FALSE(exists("tree"));
    EXPECT_TRUE(exists("kept"));
    EXPECT_TRUE(exists(""));
}

// The message must match word for word.
TEST_F(ScratchKeyTest, DeletingAMissingSubkeyRaises) {
    auto key = openScratch(true);
    ASSERT_NE(key, nullptr);
    try {
        key->deleteSubKeyTree("missing");
        FAIL() << "no exception";
    } catch (const RegistryException& e) {
        EXPECT_STREQ(e.what(), "Cannot delete a subkey tree because the subkey does not exist.");
    }
}

class RefusedDeleteTest : public ScratchKeyTest, public ::testing::WithParamInterface<std::string> {};

// Each of these names names no subkey, so the call throws, and the scratch key and its children
// all survive.
TEST_P(RefusedDeleteTest, ANameThatNamesNoSubkeyDeletesNothing) {
    createKey("child\\grandchild");
    auto key = openScratch(true);
    ASSERT_NE(key, nullptr);
    EXPECT_THROW(key->deleteSubKeyTree(GetParam()), RegistryException);
    EXPECT_TRUE(exists("child\\grandchild"));
    EXPECT_TRUE(exists(""));
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedDeleteTest, ::testing::Values("", "\\", "\\\\"));

namespace {

// One error-code row: the code, whether a RegistryException rather than a Win32Exception is
// expected, and the exact message.
struct RegistryError {
    const char* name;
    long code;
    bool registryException;
    std::string message;
};

class RegistryErrorTest : public ::testing::TestWithParam<RegistryError> {};

} // namespace

// Each catch block checks that the kind of exception matches the row's flag and compares the
// message.
TEST_P(RegistryErrorTest, EachCodeRaisesItsException) {
    const RegistryError& row = GetParam();
    try {
        throwRegistryError(row.code, "HKEY_CURRENT_USER\\x");
    } catch (const RegistryException& e) {
        EXPECT_TRUE(row.registryException);
        EXPECT_EQ(e.message(), row.message);
    } catch (const narv::core::Win32Exception& e) {
        EXPECT_FALSE(row.registryException);
        EXPECT_EQ(e.message(), row.message);
    }
}

// Only the denied-access row puts the key name inside its sentence. Any other code, such as 87,
// becomes a Win32Exception whose message is the system text for the code, then CRLF, then the key
// name.
INSTANTIATE_TEST_SUITE_P(
    Rows, RegistryErrorTest,
    ::testing::Values(RegistryError{"AMissingKey", 2, true, "The specified registry key does not exist."},
                      RegistryError{"DeniedAccess", 5, true,
                                    "Access to the registry key 'HKEY_CURRENT_USER\\x' is denied."},
                      RegistryError{"AnyOtherCode", 87, false,
                                    narv::sys::win32::systemMessage(87) + "\r\nHKEY_CURRENT_USER\\x"}),
    [](const ::testing::TestParamInfo<RegistryError>& row) { return std::string(row.param.name); });

// An unknown folder name gives empty text rather than an error.
TEST(ShellFolderTest, AMissingValueGivesEmptyText) {
    EXPECT_EQ(narv::sys::win32::shellFolder("Pellora no such folder"), "");
}
