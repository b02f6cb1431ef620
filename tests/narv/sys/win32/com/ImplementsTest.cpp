/*
 * Tests the reference counting and QueryInterface that the Implements base gives a class, using a
 * stream whose own stream calls all refuse. The fixture makes a new ProbeStream for each test,
 * holding one reference. TearDown gives that reference up unless a test has set the pointer to
 * null, and then requires that the destructor ran exactly once. count() reads the current count by
 * adding and releasing one reference, so it leaves the count as it was. The stream also carries
 * the late-binding members, yet it refuses the IDispatch identity.
 */
#include "narv/sys/win32/com/Implements.h"

#include <gtest/gtest.h>
#include <oaidl.h>
#include <string>

using namespace narv::sys::win32::com;

namespace {

// The smallest stream on the base: every stream method refuses, and the
// destructor counts its runs.
class ProbeStream : public Implements<IStream> {
public:
    // The counter is held by reference, so its value is still readable after the object is gone.
    explicit ProbeStream(int& destroyed) : destroyed_(destroyed) {}

    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Private, so the object can't live on the stack or be deleted from outside; it goes only
    // through the base, whose destructor is virtual, as the override shows.
    ~ProbeStream() override { ++destroyed_; }

    int& destroyed_;
};

// Each test holds the first reference and gives it up at the end.
class ImplementsTest : public ::testing::Test {
protected:
    // Release must return 0 here, because every test gives back any extra reference it takes.
    void TearDown() override {
        if (stream != nullptr) {
            EXPECT_EQ(stream->Release(), 0u);
        }
        // This also holds when a test has already set the pointer to null and given up the last
        // reference through another face.
        EXPECT_EQ(destroyed, 1);
    }

    // The count, seen through one more AddRef and Release.
    ULONG count() {
        stream->AddRef();
        // Release returns the count after its own decrement, so on a new object AddRef gives 2 and
        // this gives 1.
        return stream->Release();
    }

    int destroyed = 0;
    // destroyed is declared first, so it is initialized before the constructor binds a reference
    // to it.
    ProbeStream* stream = new ProbeStream(destroyed);
};

// Flips the lowest bit of the last byte, so a match has to compare every byte of the identity.
IID withLastByteChanged(IID id) {
    id.Data4[7] ^= 1;
    return id;
}

// One row of the QueryInterface table: the identity asked for and whether it must be answered.
struct IdentityCase {
    const char* name;
    IID asked;
    bool answered;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const IdentityCase& row, std::ostream* out) {
    *out << row.name;
}

class QueryInterfaceTest : public ImplementsTest, public ::testing::WithParamInterface<IdentityCase> {};

} // namespace

// A new object's count is 1: AddRef raises it to 2, Release takes it back to 1, and nothing is
// destroyed.
TEST_F(ImplementsTest, ANewObjectHoldsOneReference) {
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
}

TEST_P(QueryInterfaceTest, AnswersTheStreamIdentitiesWithOnePointerAndRefusesTheRest) {
    const IdentityCase& row = GetParam();
    void* face = reinterpret_cast<void*>(1); // must be overwritten either way
    const HRESULT result = stream->QueryInterface(row.asked, &face);
    if (row.answered) {
        EXPECT_EQ(result, S_OK);
        // All three answered identities, IUnknown included, give the same IStream pointer.
        EXPECT_EQ(face, static_cast<IStream*>(stream));
        // A successful answer takes one reference, so count() sees 2.
        EXPECT_EQ(count(), 2u);
        // Gives that reference back, so TearDown's Release still reaches 0.
        static_cast<IUnknown*>(face)->Release();
    } else {
        EXPECT_EQ(result, E_NOINTERFACE);
        // A refusal still writes null over the preset value and takes no reference.
        EXPECT_EQ(face, nullptr);
        EXPECT_EQ(count(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QueryInterfaceTest,
    ::testing::Values(
        IdentityCase{"IUnknownIsAnswered", IID_IUnknown, true},
        IdentityCase{"IStreamIsAnswered", IID_IStream, true},
        IdentityCase{"ISequentialStreamIsAnswered", IID_ISequentialStream, true},
        IdentityCase{"IDispatchIsRefused", IID_IDispatch, false},
        IdentityCase{"IPersistStreamIsRefused", IID_IPersistStream, false},
        IdentityCase{"AnIdentityOneByteAwayFromIStreamIsRefused", withLastByteChanged(IID_IStream), false},
        IdentityCase{"AnIdentityOneByteAwayFromIUnknownIsRefused", withLastByteChanged(IID_IUnknown), false}),
    [](const ::testing::TestParamInfo<IdentityCase>& row) { return std::string(row.param.name); });

TEST_F(ImplementsTest, QueryInterfaceWithoutAPlaceForThePointerIsRefused) {
    // A null place for the pointer gives E_POINTER before any reference is taken.
    EXPECT_EQ(stream->QueryInterface(IID_IStream, nullptr), E_POINTER);
    EXPECT_EQ(count(), 1u);
}

// The fixture's reference is given up through IStream, and the last one through IUnknown.
TEST_F(ImplementsTest, TheLastReleaseDestroysTheObjectOnceWhicheverFaceGivesItUp) {
    IUnknown* unknown = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(stream->Release(), 1u);
    // Null tells TearDown to skip its Release, while it still checks the single destruction.
    stream = nullptr;
    EXPECT_EQ(destroyed, 0);
    // This last release, made through the IUnknown face, destroys the object.
    EXPECT_EQ(unknown->Release(), 0u);
}

// Each member refuses. GetTypeInfoCount writes 0, GetTypeInfo writes null, GetIDsOfNames writes
// nothing, and Invoke leaves the result empty. Null out pointers are accepted.
TEST_F(ImplementsTest, TheLateBindingMembersRefuseAndWriteOnlyTheirEmptyAnswers) {
    // Preset to 7 so that the written 0 can be seen.
    UINT infoCount = 7;
    EXPECT_EQ(stream->GetTypeInfoCount(&infoCount), E_NOTIMPL);
    EXPECT_EQ(infoCount, 0u);
    EXPECT_EQ(stream->GetTypeInfoCount(nullptr), E_NOTIMPL);

    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(stream->GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, &info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(stream->GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, nullptr), E_NOTIMPL);

    wchar_t name[] = L"Read";
    LPOLESTR names[] = {name};
    // Preset to 42 so that the check shows the id was left alone.
    DISPID id = 42;
    EXPECT_EQ(stream->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id), E_NOTIMPL);
    EXPECT_EQ(id, 42);

    DISPPARAMS none = {};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(
        stream->Invoke(0, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
        DISP_E_UNKNOWNNAME);
    EXPECT_EQ(result.vt, VT_EMPTY);
    // Invoke gives the same refusal even when every pointer is null.
    EXPECT_EQ(stream->Invoke(DISPID_UNKNOWN, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNNAME);
}
