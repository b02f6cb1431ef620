/*
 * Exercises the COM automation helpers against ScriptedDispatch, which records each call and
 * answers through a lambda the test sets, and against the platform's Scripting.Dictionary.
 * Arguments are handed to the callee last first and left VT_EMPTY afterwards. Failures become
 * COMException with the callee's description and status, and unknown names become
 * MissingMemberException. MallocSpy::held() then proves that no string allocated during a call
 * survives it. The collection cases follow one write through a property read, a keyed read of the
 * collection and a write into the element, and check that element then collection are released.
 */
#include "narv/sys/win32/com/Automation.h"

#include "narv/core/Exception.h"
#include "narv/sys/win32/com/Bstr.h"
#include "narv/sys/win32/com/COMException.h"
#include "support/ComScope.h"
#include "support/MultiThreadedScope.h"
#include "support/ScriptedDispatch.h"
#include "support/VariantText.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace narv::sys::win32::com;
using narv::core::MissingMemberException;
using support::MallocSpy;
using support::ScriptedDispatch;
using support::variantText;

namespace {

using Texts = std::vector<std::string>;

// Turns each variant into its variantText form, so whole argument lists compare as vectors of
// strings.
Texts textsOf(const std::vector<NARVVARIANT>& list) {
    Texts texts;
    for (const NARVVARIANT& variant : list) {
        texts.push_back(variantText(variant));
    }
    return texts;
}

// Each test gets a fresh ScriptedDispatch as the callee; its recorded calls start empty.
class AutomationTest : public support::ComScope {
protected:
    ScriptedDispatch object;
};

// Answers a property read with a reference to another object (which the
// caller then owns), a number, or nothing.
ScriptedDispatch::Answer reads(IDispatch* held) {
    // Only property reads answer; any other call succeeds and leaves the result untouched. The
    // AddRef comes before the pointer is handed out, so the caller's later Release balances it,
    // and a null target gives a VT_DISPATCH that holds nothing.
    return [held](const ScriptedDispatch::Call& call, VARIANT* result, EXCEPINFO*) {
        if (call.flags == DISPATCH_PROPERTYGET) {
            if (held != nullptr) {
                held->AddRef();
            }
            result->vt = VT_DISPATCH;
            result->pdispVal = held;
        }
        return S_OK;
    };
}

} // namespace

// toVariants(1, "b", 2.5) builds VT_I4, VT_BSTR and VT_R8, and the callee receives them in
// reverse. Afterwards every source variant is VT_EMPTY and no string is still allocated, so invoke
// took the arguments over and freed them.
TEST_F(AutomationTest, InvokeHandsTheArgumentsLastFirstAndConsumesThem) {
    std::vector<NARVVARIANT> arguments = toVariants(1, "b", 2.5);
    invoke(12, DISPATCH_METHOD, &object, arguments);
    ASSERT_EQ(object.calls.size(), 1u);
    const ScriptedDispatch::Call& call = object.calls[0];
    EXPECT_EQ(call.member, 12);
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
    EXPECT_EQ(call.arguments, (Texts{"VT_R8 2.5", "VT_BSTR \"b\"", "VT_I4 1"}));
    EXPECT_EQ(call.locale, LOCALE_SYSTEM_DEFAULT);
    EXPECT_TRUE(call.nullIdentity);
    EXPECT_EQ(textsOf(arguments), (Texts{"VT_EMPTY", "VT_EMPTY", "VT_EMPTY"}));
    EXPECT_EQ(MallocSpy::held(), 0);
}

// Only a property write with at least one argument passes DISPID_PROPERTYPUT as its single named
// argument. A write with none, a method call and a property read pass no names, and every row
// passes its argument count unchanged.
TEST_F(AutomationTest, OnlyAPropertyWriteWithArgumentsNamesThePutValue) {
    struct Row {
        const char* name;
        WORD flags;
        int arguments;
        std::vector<DISPID> named;
    };
    const Row rows[] = {
        {"a property write with one argument", DISPATCH_PROPERTYPUT, 1, {DISPID_PROPERTYPUT}},
        {"a property write with two arguments", DISPATCH_PROPERTYPUT, 2, {DISPID_PROPERTYPUT}},
        {"a property write without arguments", DISPATCH_PROPERTYPUT, 0, {}},
        {"a method call with arguments", DISPATCH_METHOD, 2, {}},
        {"a property read with an argument", DISPATCH_PROPERTYGET, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The log is cleared per row, so index 0 is always this row's call.
        object.calls.clear();
        std::vector<NARVVARIANT> arguments;
        for (int i = 0; i < row.arguments; ++i) {
            // Plain integers 0, 1, … hold no strings, so only the naming and the count are under
            // test.
            arguments.emplace_back(i, VT_I4);
        }
        invoke(3, row.flags, &object, arguments);
        ASSERT_EQ(object.calls.size(), 1u);
        EXPECT_EQ(object.calls[0].arguments.size(), static_cast<std::size_t>(row.arguments));
        EXPECT_EQ(object.calls[0].named, row.named);
    }
}

// The callee allocates a BSTR result, and the returned NARVVARIANT owns it: the spy counts one
// block while the variant is in scope and none once it leaves.
TEST_F(AutomationTest, TheResultBelongsToTheCaller) {
    object.answer = [](const ScriptedDispatch::Call&, VARIANT* result, EXCEPINFO*) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(L"answer");
        return S_OK;
    };
    {
        const NARVVARIANT result = invoke(1, DISPATCH_PROPERTYGET, &object);
        EXPECT_EQ(variantText(result), "VT_BSTR \"answer\"");
        EXPECT_EQ(MallocSpy::held(), 1);
    }
    EXPECT_EQ(MallocSpy::held(), 0);
}

namespace {

// One failure scenario: the callee's scripted answer, plus the message and HRESULT the raised
// COMException must carry.
struct FailureCase {
    const char* name;
    ScriptedDispatch::Answer answer;
    std::string message;
    HRESULT status;
};

// Lets gtest print a row by its name in failure output.
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class InvokeFailureTest : public AutomationTest, public ::testing::WithParamInterface<FailureCase> {};

// One row installs this as pfnDeferredFillIn. Its description exists only if invoke calls it
// before building the message.
HRESULT STDMETHODCALLTYPE fillInLater(EXCEPINFO* exception) {
    exception->bstrDescription = SysAllocString(L"Filled in later");
    return S_OK;
}

} // namespace

// Every row makes the call fail. The argument must still be consumed, and whatever the callee
// allocated in EXCEPINFO or in the result must be freed.
TEST_P(InvokeFailureTest, RaisesTheCalleesDescriptionAndStatusAndFreesEverything) {
    const FailureCase& row = GetParam();
    object.answer = row.answer;
    std::vector<NARVVARIANT> arguments = toVariants("argument");
    try {
        invoke(5, DISPATCH_METHOD, &object, arguments);
        FAIL() << "no exception";
    } catch (const COMException& e) {
        EXPECT_EQ(e.message(), row.message);
        EXPECT_EQ(e.hresult(), row.status);
    }
    EXPECT_EQ(textsOf(arguments), Texts{"VT_EMPTY"});
    EXPECT_EQ(MallocSpy::held(), 0) << "a string of the call was left behind";
}

// A full EXCEPINFO gives just its description. A bare E_FAIL gives an empty message, and a
// deferred fill-in's text is used once filled in. A result set along with a failure status is
// freed and not reported. The last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Rows, InvokeFailureTest,
    ::testing::Values(FailureCase{"ADescribedFailureRaisesExactlyTheDescription",
                                  [](const ScriptedDispatch::Call&, VARIANT*, EXCEPINFO* exception) {
                                      exception->bstrDescription =
                                          SysAllocString(L"Object doesn't support this action");
                                      // Source and help file are allocated too; the held() check
                                      // shows invoke frees them even though the message uses only
                                      // the description.
                                      exception->bstrSource = SysAllocString(L"Source");
                                      exception->bstrHelpFile = SysAllocString(L"help.chm");
                                      return DISP_E_EXCEPTION;
                                  },
                                  "Object doesn't support this action", DISP_E_EXCEPTION},
                      FailureCase{"AFailureWithoutDescriptionRaisesAnEmptyMessage",
                                  [](const ScriptedDispatch::Call&, VARIANT*, EXCEPINFO*) { return E_FAIL; },
                                  "", E_FAIL},
                      FailureCase{"ADeferredDescriptionIsFilledInBeforeItIsRead",
                                  [](const ScriptedDispatch::Call&, VARIANT*, EXCEPINFO* exception) {
                                      exception->pfnDeferredFillIn = fillInLater;
                                      return DISP_E_EXCEPTION;
                                  },
                                  "Filled in later", DISP_E_EXCEPTION},
                      FailureCase{"AResultGivenWithTheFailureIsDropped",
                                  [](const ScriptedDispatch::Call&, VARIANT* result, EXCEPINFO*) {
                                      result->vt = VT_BSTR;
                                      result->bstrVal = SysAllocString(L"half done");
                                      return DISP_E_TYPEMISMATCH;
                                  },
                                  "", DISP_E_TYPEMISMATCH}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// A callee may leave strings in EXCEPINFO even when it returns S_OK; invoke must free them as
// well.
TEST_F(AutomationTest, StringsLeftByASuccessfulCallAreFreed) {
    object.answer = [](const ScriptedDispatch::Call&, VARIANT*, EXCEPINFO* exception) {
        exception->bstrSource = SysAllocString(L"Source");
        return S_OK;
    };
    invoke(1, DISPATCH_METHOD, &object);
    EXPECT_EQ(MallocSpy::held(), 0);
}

// Every entry point raises COMException with E_POINTER on a null object. The argument vector still
// holds both strings afterwards; the two setProperty entries never touch it.
TEST_F(AutomationTest, NoObjectRaisesAndLeavesTheArgumentsAlone) {
    const std::vector<std::function<void(std::vector<NARVVARIANT>&)>> calls = {
        [](std::vector<NARVVARIANT>& arguments) { invoke(1, DISPATCH_METHOD, nullptr, arguments); },
        [](std::vector<NARVVARIANT>& arguments) {
            invokeByName("Name", DISPATCH_METHOD, nullptr, arguments);
        },
        [](std::vector<NARVVARIANT>&) { setProperty(nullptr, "Name", "value"); },
        [](std::vector<NARVVARIANT>&) { setProperty(nullptr, "Name", "key", "value"); },
    };
    for (const auto& call : calls) {
        std::vector<NARVVARIANT> arguments = toVariants("a", "b");
        try {
            call(arguments);
            ADD_FAILURE() << "no exception";
        } catch (const COMException& e) {
            EXPECT_EQ(e.hresult(), E_POINTER);
        }
        EXPECT_EQ(textsOf(arguments), (Texts{"VT_BSTR \"a\"", "VT_BSTR \"b\""}));
    }
}

// invokeByName first asks the object for the name's DISPID, which namesAsked records, then invokes
// that member, 104 here. The temporary argument list is consumed, and the spy confirms its string
// was freed.
TEST_F(AutomationTest, ACallByNameGoesToTheMemberTheObjectNames) {
    object.members = {{L"Navigate", 104}};
    invokeByName("Navigate", DISPATCH_METHOD, &object, toVariants("about:blank"));
    EXPECT_EQ(object.namesAsked, std::vector<std::wstring>{L"Navigate"});
    ASSERT_EQ(object.calls.size(), 1u);
    EXPECT_EQ(object.calls[0].member, 104);
    EXPECT_EQ(object.calls[0].arguments, Texts{"VT_BSTR \"about:blank\""});
    EXPECT_EQ(MallocSpy::held(), 0);
}

TEST_F(AutomationTest, AnUnknownNameRaisesWithoutCallingAndLeavesTheArgumentsAlone) {
    // An object may also resolve a name to "no member" and call that a success.
    object.members = {{L"Vanished", DISPID_UNKNOWN}};
    // "Missing" is unknown to the object, while "Vanished" resolves to DISPID_UNKNOWN with
    // success. Both must raise before any Invoke and leave both arguments as built.
    for (const char* name : {"Missing", "Vanished"}) {
        SCOPED_TRACE(name);
        std::vector<NARVVARIANT> arguments = toVariants("a", 2);
        try {
            invokeByName(name, DISPATCH_METHOD, &object, arguments);
            ADD_FAILURE() << "no exception";
        } catch (const MissingMemberException& e) {
            // Without type information the type name is empty.
            EXPECT_EQ(e.message(), "Member '." + std::string(name) + "' not found.");
        }
        EXPECT_EQ(textsOf(arguments), (Texts{"VT_BSTR \"a\"", "VT_I4 2"}));
    }
    // Across both names, not one call reached Invoke.
    EXPECT_TRUE(object.calls.empty());
}

namespace {

// One way of writing the Text property, with the argument texts and named DISPIDs the callee
// should then receive.
struct PropertyCase {
    const char* name;
    std::function<void(IDispatch*)> write;
    Texts arguments;
    std::vector<DISPID> named;
};

void PrintTo(const PropertyCase& row, std::ostream* out) {
    *out << row.name;
}

class SetPropertyTest : public AutomationTest, public ::testing::WithParamInterface<PropertyCase> {};

} // namespace

// The name lookup maps Text to 7, and each row's write must cause exactly one DISPATCH_PROPERTYPUT
// on it.
TEST_P(SetPropertyTest, WritesTheNamedPropertyOnce) {
    const PropertyCase& row = GetParam();
    object.members = {{L"Text", 7}};
    row.write(&object);
    ASSERT_EQ(object.calls.size(), 1u);
    EXPECT_EQ(object.calls[0].member, 7);
    EXPECT_EQ(object.calls[0].flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(object.calls[0].arguments, row.arguments);
    EXPECT_EQ(object.calls[0].named, row.named);
    EXPECT_EQ(MallocSpy::held(), 0);
}

// A string becomes a BSTR, and true becomes VT_BOOL -1, the variant true value. With no value, the
// write goes out with neither arguments nor a named put. A char16_t value is left out, so that
// write also goes out empty.
INSTANTIATE_TEST_SUITE_P(Rows, SetPropertyTest,
                         ::testing::Values(PropertyCase{"OneTextValueIsOneStringArgument",
                                                        [](IDispatch* d) { setProperty(d, "Text", "hello"); },
                                                        Texts{"VT_BSTR \"hello\""},
                                                        {DISPID_PROPERTYPUT}},
                                           PropertyCase{"ABooleanIsAVariantBoolean",
                                                        [](IDispatch* d) { setProperty(d, "Text", true); },
                                                        Texts{"VT_BOOL -1"},
                                                        {DISPID_PROPERTYPUT}},
                                           PropertyCase{"NoValueWritesWithoutArguments",
                                                        [](IDispatch* d) { setProperty(d, "Text"); },
                                                        Texts{},
                                                        {}},
                                           PropertyCase{"AValueOfAnUnknownTypeIsLeftOut",
                                                        [](IDispatch* d) { setProperty(d, "Text", u'x'); },
                                                        Texts{},
                                                        {}}),
                         [](const ::testing::TestParamInfo<PropertyCase>& row) {
                             return std::string(row.param.name);
                         });

namespace {

// What a property read gives; failure: the read answers E_FAIL.
enum class Holds { object, nothing, number, text, failure };

// The property "Items" holds a collection; its default member at a key
// holds an element, whose default member takes the written values.
struct CollectionCase {
    const char* name;
    Holds property;
    Holds element;
    HRESULT writeResult;
    // Expected numbers of calls reaching the collection and the element; zero means the chain
    // stopped before that object.
    std::size_t collectionCalls;
    std::size_t elementCalls;
};

void PrintTo(const CollectionCase& row, std::ostream* out) {
    *out << row.name;
}

// Turns a Holds value into a callee answer. Anything but a read succeeds quietly. A read yields
// the target with a reference added, leaves the result as it was, gives the number 3, gives an
// allocated string, or fails with E_FAIL.
ScriptedDispatch::Answer holding(Holds holds, IDispatch* target) {
    return [holds, target](const ScriptedDispatch::Call& call, VARIANT* result, EXCEPINFO* exception) {
        if (call.flags != DISPATCH_PROPERTYGET) {
            return S_OK;
        }
        switch (holds) {
        case Holds::object:
            return reads(target)(call, result, exception);
        case Holds::nothing:
            break;
        case Holds::number:
            result->vt = VT_I4;
            result->lVal = 3;
            break;
        case Holds::text:
            result->vt = VT_BSTR;
            // The string is really allocated, so the helper has to free it when it finds no object
            // there.
            result->bstrVal = SysAllocString(L"not an object");
            break;
        case Holds::failure:
            return E_FAIL;
        }
        return S_OK;
    };
}

// Writes a key and two values as the row scripts the objects, and checks
// the reads, the write and that the element and then the collection were
// given back.
void writeIntoTheElement(const CollectionCase& row) {
    // object names Items as DISPID 9; reading it yields collection, and a keyed read of collection
    // yields element.
    ScriptedDispatch object;
    ScriptedDispatch collection;
    ScriptedDispatch element;
    // collection and element append themselves here when released, so the order of releases can be
    // checked.
    std::vector<const ScriptedDispatch*> releases;
    object.members = {{L"Items", 9}};
    object.answer = holding(row.property, &collection);
    collection.answer = holding(row.element, &element);
    const HRESULT writeResult = row.writeResult;
    // The element's answer serves its write and returns the row's status.
    element.answer = [writeResult](const ScriptedDispatch::Call&, VARIANT*, EXCEPINFO*) {
        return writeResult;
    };
    collection.releases = &releases;
    element.releases = &releases;

    // Only a successful write after a successful element read finishes without raising. A failed
    // write or a failed element read raises COMException. A property or element that is not an
    // object ends quietly.
    if (SUCCEEDED(row.writeResult) && row.element != Holds::failure) {
        // The key goes to the collection's read, and the two values "new value" and 4 go to the
        // element's write.
        setProperty(&object, "Items", "key", "new value", 4);
    } else {
        EXPECT_THROW(setProperty(&object, "Items", "key", "new value", 4), COMException);
    }

    ASSERT_EQ(object.calls.size(), 1u);
    EXPECT_EQ(object.calls[0].member, 9);
    EXPECT_EQ(object.calls[0].flags, DISPATCH_PROPERTYGET);
    EXPECT_TRUE(object.calls[0].arguments.empty());
    ASSERT_EQ(collection.calls.size(), row.collectionCalls);
    if (row.collectionCalls > 0) {
        EXPECT_EQ(collection.calls[0].member, DISPID_VALUE);
        EXPECT_EQ(collection.calls[0].flags, DISPATCH_PROPERTYGET);
        EXPECT_EQ(collection.calls[0].arguments, Texts{"VT_BSTR \"key\""});
    }
    ASSERT_EQ(element.calls.size(), row.elementCalls);
    if (row.elementCalls > 0) {
        EXPECT_EQ(element.calls[0].member, DISPID_VALUE);
        EXPECT_EQ(element.calls[0].flags, DISPATCH_PROPERTYPUT);
        // The values arrive last first, 4 before "new value", and DISPID_PROPERTYPUT names the put
        // value.
        EXPECT_EQ(element.calls[0].arguments, (Texts{"VT_I4 4", "VT_BSTR \"new value\""}));
        EXPECT_EQ(element.calls[0].named, std::vector<DISPID>{DISPID_PROPERTYPUT});
    }
    // Each object starts with one reference of its own; ending at one means every reference the
    // reads handed out was released.
    EXPECT_EQ(collection.references, 1);
    EXPECT_EQ(element.references, 1);
    // Only objects actually handed out are released, the element before the collection. With a
    // property holding nothing, nothing is released; with an element that is not an object, only
    // the collection is.
    std::vector<const ScriptedDispatch*> order;
    if (row.collectionCalls > 0 && row.element == Holds::object) {
        order.push_back(&element);
    }
    if (row.collectionCalls > 0) {
        order.push_back(&collection);
    }
    EXPECT_EQ(releases, order);
}

// Columns: what the property holds, what the element read gives, the element write's status, then
// the expected collection and element call counts. For example, AFailedWriteStillReleasesBoth
// makes the element answer E_FAIL: setProperty raises, yet it releases element then collection.
const CollectionCase collectionRows[] = {
    {"AKeyAndValuesAreWrittenIntoTheElement", Holds::object, Holds::object, S_OK, 1, 1},
    {"AFailedWriteStillReleasesBoth", Holds::object, Holds::object, E_FAIL, 1, 1},
    {"APropertyThatHoldsNothingEndsAfterTheRead", Holds::nothing, Holds::object, S_OK, 0, 0},
    {"APropertyThatHoldsANumberEndsAfterTheRead", Holds::number, Holds::object, S_OK, 0, 0},
    {"AnElementThatIsNothingEndsAfterItsRead", Holds::object, Holds::nothing, S_OK, 1, 0},
    {"AnElementThatIsTextEndsAfterItsRead", Holds::object, Holds::text, S_OK, 1, 0},
    {"AFailedReadOfTheElementRaisesAndReleasesTheCollection", Holds::object, Holds::failure, S_OK, 1, 0},
};

class SetElementPropertyTest : public AutomationTest, public ::testing::WithParamInterface<CollectionCase> {};

// The same on a thread that had joined a multi-threaded apartment first:
// COM works while the variants leave what they hold alone, so the element
// and the collection are given back whatever the variants do.
class SetElementPropertyOutsideTest : public support::MultiThreadedScope,
                                      public ::testing::WithParamInterface<CollectionCase> {};

} // namespace

TEST_P(SetElementPropertyTest, WritesIntoTheElementAndReleasesElementThenCollection) {
    writeIntoTheElement(GetParam());
    // Inside a ComScope, the spy also proves that neither the argument strings nor a text result
    // outlive the call.
    EXPECT_EQ(MallocSpy::held(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetElementPropertyTest, ::testing::ValuesIn(collectionRows),
                         [](const ::testing::TestParamInfo<CollectionCase>& row) {
                             return std::string(row.param.name);
                         });

// The arguments' strings are not looked at here: their variants keep them.
TEST_P(SetElementPropertyOutsideTest, WritesIntoTheElementAndReleasesElementThenCollection) {
    writeIntoTheElement(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, SetElementPropertyOutsideTest, ::testing::ValuesIn(collectionRows),
                         [](const ::testing::TestParamInfo<CollectionCase>& row) {
                             return std::string(row.param.name);
                         });

// During the first action references is 2, the test's AddRef plus the object's own, so the release
// comes after the action. A throwing action still ends at 1, and a null object still runs the
// action.
TEST_F(AutomationTest, RunThenReleaseReleasesAfterTheActionHoweverItEnds) {
    object.AddRef();
    runThenRelease(&object, [this] { EXPECT_EQ(object.references, 2) << "released before the action"; });
    EXPECT_EQ(object.references, 1);

    object.AddRef();
    EXPECT_THROW(runThenRelease(&object, [] { throw std::runtime_error("action failed"); }),
                 std::runtime_error);
    EXPECT_EQ(object.references, 1);

    bool ran = false;
    runThenRelease(nullptr, [&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(AutomationTest, RunThenClearGivesUpTheVariantAfterTheActionHoweverItEnds) {
    NARVVARIANT handed("handed over", VT_BSTR);
    // runThenClear takes the variant by move, leaving the local VT_EMPTY. The string stays
    // allocated while the action runs and is freed after it, also when the action throws.
    runThenClear(std::move(handed), [] { EXPECT_EQ(MallocSpy::held(), 1) << "cleared before the action"; });
    EXPECT_EQ(handed.vt, VT_EMPTY);
    EXPECT_EQ(MallocSpy::held(), 0);

    EXPECT_THROW(
        runThenClear(NARVVARIANT("again", VT_BSTR), [] { throw std::runtime_error("action failed"); }),
        std::runtime_error);
    EXPECT_EQ(MallocSpy::held(), 0);
}

// The platform's own automation object, driven by name.
class DictionaryTest : public support::ComScope {
protected:
    // The dictionary is created from its ProgID. A failed ASSERT here skips the test body, and
    // TearDown releases only what was created.
    void SetUp() override {
        ComScope::SetUp();
        CLSID id;
        ASSERT_EQ(CLSIDFromProgID(L"Scripting.Dictionary", &id), S_OK);
        ASSERT_EQ(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&dictionary)),
                  S_OK);
    }
    void TearDown() override {
        if (dictionary != nullptr) {
            dictionary->Release();
        }
        ComScope::TearDown();
    }

    IDispatch* dictionary = nullptr;
};

// A round trip by name: Add stores the pair, then Item and Count read it back; toString gives the
// text form, so Count reads as "1".
TEST_F(DictionaryTest, MethodsAndPropertiesWorkByName) {
    invokeByName("Add", DISPATCH_METHOD, dictionary, toVariants("key", "value"));
    EXPECT_EQ(invokeByName("Item", DISPATCH_PROPERTYGET, dictionary, toVariants("key")).toString(), "value");
    EXPECT_EQ(invokeByName("Count", DISPATCH_PROPERTYGET, dictionary).toString(), "1");
    invokeByName("RemoveAll", DISPATCH_METHOD, dictionary); // the compare mode is set while empty
    // CompareMode written through setProperty reads back as 1.
    setProperty(dictionary, "CompareMode", 1);
    EXPECT_EQ(invokeByName("CompareMode", DISPATCH_PROPERTYGET, dictionary).toString(), "1");
}

TEST_F(DictionaryTest, AnUnknownMemberIsReportedWithTheDictionarysTypeName) {
    // The type name comes from the object's type information, IDictionary here, and an empty name
    // misses just like an unknown one.
    for (const std::string name : {"Nope", ""}) {
        try {
            invokeByName(name, DISPATCH_METHOD, dictionary, toVariants(1));
            ADD_FAILURE() << "no exception";
        } catch (const MissingMemberException& e) {
            EXPECT_EQ(e.message(), "Member 'IDictionary." + name + "' not found.");
        }
    }
}

// A second Add with an existing key is refused with DISP_E_EXCEPTION, which becomes the
// COMException's status.
TEST_F(DictionaryTest, ARefusedCallRaisesItsStatus) {
    invokeByName("Add", DISPATCH_METHOD, dictionary, toVariants("key", 1));
    try {
        invokeByName("Add", DISPATCH_METHOD, dictionary, toVariants("key", 2));
        FAIL() << "no exception";
    } catch (const COMException& e) {
        EXPECT_EQ(e.hresult(), DISP_E_EXCEPTION);
    }
}
