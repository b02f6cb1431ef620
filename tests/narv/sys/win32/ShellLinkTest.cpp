/*
 * Tests the ShellLink wrapper in two ways. Against the real shell-link class, it saves .lnk files
 * and reads them back with separate IShellLinkW and IPersistFile calls. Against in-process doubles
 * registered under CLSID_ShellLink, it records each call the wrapper makes and scripts the HRESULT
 * each one returns. The ComScope fixtures set up COM for each test, and one test outside them
 * shows that construction then throws. The setter rows check that each method makes exactly one
 * call, returns true only for S_OK, keeps the HRESULT in result() and gives back every reference
 * it took.
 */
#include "narv/sys/win32/ShellLink.h"

#include "FakeShellLink.h"
#include "narv/sys/win32/com/COMException.h"
#include "narv/text/convert/Utf.h"
#include "support/ComScope.h"
#include "support/RegisteredClass.h"
#include "support/TempTree.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <shlguid.h>
#include <shobjidl.h>
#include <string>
#include <vector>

// The platform headers declare a coclass ::ShellLink of their own.
using Link = narv::sys::win32::ShellLink;
using narv::sys::win32::com::COMException;

namespace {

// Converts UTF-8 to UTF-16 and copies the units into a wide string, for the raw shell calls.
std::wstring wide(const std::string& text) {
    const std::u16string units = narv::text::convert::toUtf16(text);
    return std::wstring(units.begin(), units.end());
}

// Reads a zero-terminated wide buffer as char16_t units and converts it to UTF-8.
std::string utf8(const wchar_t* text) {
    return narv::text::convert::toUtf8(reinterpret_cast<const char16_t*>(text));
}

// What the shell reads back from a saved link.
struct ReadLink {
    // iconIndex and showCommand stay -1 when they were not read; showCommand is only read when the
    // file is at least 0x40 bytes long.
    std::string path, arguments, description, directory, icon;
    int iconIndex = -1;
    int showCommand = -1;
};

// Reads the link with a second, separate shell-link object, so nothing depends on the wrapper's
// own state; if that object cannot be made, every field keeps its default.
ReadLink load(const std::string& file) {
    ReadLink result;
    IShellLinkW* link = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    if (link == nullptr) {
        return result;
    }
    IPersistFile* persist = nullptr;
    link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    EXPECT_EQ(persist->Load(wide(file).c_str(), STGM_READ), S_OK);
    // One MAX_PATH buffer is reused; each getter overwrites it, and its contents are converted
    // before the next call.
    wchar_t text[MAX_PATH] = {};
    link->GetPath(text, MAX_PATH, nullptr, 0);
    result.path = utf8(text);
    link->GetArguments(text, MAX_PATH);
    result.arguments = utf8(text);
    link->GetDescription(text, MAX_PATH);
    result.description = utf8(text);
    link->GetWorkingDirectory(text, MAX_PATH);
    result.directory = utf8(text);
    link->GetIconLocation(text, MAX_PATH, &result.iconIndex);
    result.icon = utf8(text);
    // Wine's loader does not restore the show command: it is read from the
    // file's header, a 32-bit value at offset 0x3C.
    const std::string bytes = support::TempTree::read(file);
    // The two bytes at 0x3C and 0x3D are joined low byte first; for example 0x03 and 0x00 give 3.
    if (bytes.size() >= 0x40) {
        result.showCommand = static_cast<unsigned char>(bytes[0x3C]) | static_cast<unsigned char>(bytes[0x3D])
                                                                           << 8;
    }
    persist->Release();
    link->Release();
    return result;
}

// The shell resolves a link's target when it is set: the target exists.
class ShellLinkTest : public support::ComScope {
protected:
    // The target must exist for the shell to accept it, so a two-byte file named tool.exe is
    // written before each test.
    void SetUp() override {
        ComScope::SetUp();
        std::ofstream(std::filesystem::u8path(tree.path("tool.exe"))) << "MZ";
    }
    support::TempTree tree;
};

} // namespace

// Every setter and the save must succeed, and each field read back by the independent loader must
// equal what was set, non-ASCII description included.
TEST_F(ShellLinkTest, ASavedLinkReadsBackEverythingThatWasSet) {
    const std::string target = tree.path("tool.exe");
    const std::string icon = tree.path("tool.ico");
    const std::string file = tree.path("Tool.lnk");
    Link link;
    EXPECT_TRUE(link.setPath(target));
    EXPECT_TRUE(link.setArguments("--open \"a b\""));
    EXPECT_TRUE(link.setDescription("Pellora's tool \xC3\xA9"));
    EXPECT_TRUE(link.setWorkingDirectory(tree.root()));
    EXPECT_TRUE(link.setIconLocation(icon, 2));
    EXPECT_TRUE(link.setShowCommand(SW_SHOWMAXIMIZED));
    EXPECT_TRUE(link.save(file, true));
    EXPECT_EQ(link.result(), S_OK);

    const ReadLink read = load(file);
    EXPECT_EQ(read.path, target);
    EXPECT_EQ(read.arguments, "--open \"a b\"");
    EXPECT_EQ(read.description, "Pellora's tool \xC3\xA9");
    EXPECT_EQ(read.directory, tree.root());
    EXPECT_EQ(read.icon, icon);
    EXPECT_EQ(read.iconIndex, 2);
    EXPECT_EQ(read.showCommand, SW_SHOWMAXIMIZED);
}

// result() holds the last call's HRESULT and starts as E_FAIL.
TEST_F(ShellLinkTest, ANewLinkReportsEFailUntilTheFirstCall) {
    Link link;
    EXPECT_EQ(link.result(), E_FAIL);
}

// save does not append ".lnk": the file is written under exactly the given name.
TEST_F(ShellLinkTest, AFileNameWithoutExtensionIsSavedAsItStands) {
    const std::string file = tree.path("shortcut");
    Link link;
    ASSERT_TRUE(link.setPath(tree.path("tool.exe")));
    EXPECT_TRUE(link.save(file, false));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(file)));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(file + ".lnk")));
    EXPECT_EQ(load(file).path, tree.path("tool.exe"));
}

// Empty text for these three setters is accepted and reported as success by the real shell class.
TEST_F(ShellLinkTest, AnEmptyWorkingDirectoryIsSetWithoutCrashing) {
    Link link;
    EXPECT_TRUE(link.setWorkingDirectory(""));
    EXPECT_TRUE(link.setDescription(""));
    EXPECT_TRUE(link.setArguments(""));
}

// Saving into a folder that does not exist returns false, and result() keeps the failing, negative
// HRESULT.
TEST_F(ShellLinkTest, AFailedSaveIsFalseAndKeepsItsCode) {
    Link link;
    ASSERT_TRUE(link.setPath(tree.path("tool.exe")));
    EXPECT_FALSE(link.save(tree.path("missing/folder/Tool.lnk"), false));
    EXPECT_LT(link.result(), 0);
}

// With COM not set up on this thread, the constructor throws, naming the interface it could not
// get, with an hresult of 0.
TEST(ShellLinkWithoutComTest, AThreadOutsideComCannotMakeTheLink) {
    try {
        Link link;
        FAIL() << "a link was made";
    } catch (const COMException& error) {
        EXPECT_STREQ(error.what(), "ShellLink IShellLinkW failed");
        EXPECT_EQ(error.hresult(), 0);
    }
}

namespace {

// The shell-link class stood in for by a double in this process, so that
// the calls and their answers can be seen and scripted.
class FakeShellLinkTest : public support::ComScope {
protected:
    // The link double hands out the file double when asked for IPersistFile.
    void SetUp() override {
        ComScope::SetUp();
        fake.others.push_back({IID_IPersistFile, &file});
    }
    support::FakeShellLink fake;
    support::FakePersistFile file;
};

// One setter case: the call to make on the wrapper, and the record the doubles must log for it.
struct SetterCase {
    const char* name;
    std::function<bool(Link&)> call;
    const char* made; // the call the double saw
};

// Lets gtest print just the row's name instead of the bytes of the std::function.
void PrintTo(const SetterCase& row, std::ostream* out) {
    *out << row.name;
}

class ShellLinkSetterTest : public FakeShellLinkTest, public ::testing::WithParamInterface<SetterCase> {};

} // namespace

// Each row's call is made three times, with the doubles answering S_OK, S_FALSE and
// E_ACCESSDENIED; S_FALSE counts as a success in COM but must still give false. After the wrapper
// is destroyed, each double must be back at one reference, so the wrapper released everything it
// took.
TEST_P(ShellLinkSetterTest, EachSetterIsOneCallTrueOnlyForSOk) {
    const SetterCase& row = GetParam();
    support::RegisteredClass shellClass(CLSID_ShellLink, CLSCTX_INPROC_SERVER, &fake);
    ASSERT_EQ(shellClass.registration, S_OK);
    {
        Link link;
        EXPECT_TRUE(row.call(link));
        EXPECT_EQ(link.result(), S_OK);
        // Both doubles get the same answer, because setters go to the link interface and save goes
        // to the file interface.
        fake.answer = S_FALSE;
        file.answer = S_FALSE;
        EXPECT_FALSE(row.call(link));
        EXPECT_EQ(link.result(), S_FALSE);
        fake.answer = E_ACCESSDENIED;
        file.answer = E_ACCESSDENIED;
        EXPECT_FALSE(row.call(link));
        EXPECT_EQ(link.result(), E_ACCESSDENIED);
    }
    // The two call logs are merged, because each row touches only one double; three identical
    // entries prove exactly one call per use.
    std::vector<std::string> calls = fake.calls;
    calls.insert(calls.end(), file.calls.begin(), file.calls.end());
    EXPECT_EQ(calls, std::vector<std::string>(3, row.made));
    EXPECT_EQ(fake.references, 1) << "the link gave back both of its references";
    EXPECT_EQ(file.references, 1);
}

// Empty text is passed as null for most setters, but setWorkingDirectory passes an empty string.
// The show command is passed through unchanged, even when negative, and save passes its remember
// flag as 1 or 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShellLinkSetterTest,
    ::testing::Values(
        SetterCase{"SetPath", [](Link& l) { return l.setPath("C:\\a.exe"); }, "SetPath(\"C:\\a.exe\")"},
        SetterCase{"SetPathOfEmptyTextPassesNull", [](Link& l) { return l.setPath(""); }, "SetPath((null))"},
        SetterCase{"SetIconLocation", [](Link& l) { return l.setIconLocation("i.ico", -3); },
                   "SetIconLocation(\"i.ico\", -3)"},
        SetterCase{"SetIconLocationOfEmptyTextPassesNull", [](Link& l) { return l.setIconLocation("", 0); },
                   "SetIconLocation((null), 0)"},
        SetterCase{"SetDescription", [](Link& l) { return l.setDescription("d"); }, "SetDescription(\"d\")"},
        SetterCase{"SetDescriptionOfEmptyTextPassesNull", [](Link& l) { return l.setDescription(""); },
                   "SetDescription((null))"},
        SetterCase{"SetShowCommandPassesTheValueUnchanged", [](Link& l) { return l.setShowCommand(-7); },
                   "SetShowCmd(-7)"},
        SetterCase{"SetWorkingDirectory", [](Link& l) { return l.setWorkingDirectory("C:\\w"); },
                   "SetWorkingDirectory(\"C:\\w\")"},
        SetterCase{"SetWorkingDirectoryOfEmptyTextPassesAnEmptyString",
                   [](Link& l) { return l.setWorkingDirectory(""); }, "SetWorkingDirectory(\"\")"},
        SetterCase{"SetArguments", [](Link& l) { return l.setArguments("-x"); }, "SetArguments(\"-x\")"},
        SetterCase{"SetArgumentsOfEmptyTextPassesNull", [](Link& l) { return l.setArguments(""); },
                   "SetArguments((null))"},
        SetterCase{"SaveRemembering", [](Link& l) { return l.save("C:\\x", true); }, "Save(\"C:\\x\", 1)"},
        SetterCase{"SaveWithoutRemembering", [](Link& l) { return l.save("C:\\x.lnk", false); },
                   "Save(\"C:\\x.lnk\", 0)"}),
    [](const ::testing::TestParamInfo<SetterCase>& row) { return std::string(row.param.name); });

// With no IPersistFile on offer, construction throws, and the IShellLinkW already taken is
// released, so the double is back at one reference.
TEST_F(FakeShellLinkTest, AnObjectWithoutAFileInterfaceIsRefusedAndReleased) {
    fake.others.clear();
    support::RegisteredClass shellClass(CLSID_ShellLink, CLSCTX_INPROC_SERVER, &fake);
    ASSERT_EQ(shellClass.registration, S_OK);
    try {
        Link link;
        FAIL() << "a link without a file interface was made";
    } catch (const COMException& error) {
        EXPECT_STREQ(error.what(), "ShellLink IPersistFile failed");
        EXPECT_EQ(error.hresult(), 0);
    }
    EXPECT_EQ(fake.references, 1) << "the shell-link interface taken first was given back";
}

// Constructing a link asks the class once, in-process, for IShellLinkW; the file interface is then
// reached through QueryInterface.
TEST_F(FakeShellLinkTest, TheLinkAsksForTheShellLinkInterfaceInProcess) {
    support::RegisteredClass shellClass(CLSID_ShellLink, CLSCTX_INPROC_SERVER, &fake);
    ASSERT_EQ(shellClass.registration, S_OK);
    { Link link; }
    ASSERT_EQ(shellClass.asked.size(), 1u);
    EXPECT_TRUE(shellClass.asked[0] == IID_IShellLinkW);
    EXPECT_EQ(fake.references, 1);
    EXPECT_EQ(file.references, 1);
}
