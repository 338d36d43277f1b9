/*
 * Exercises a COM-style automation layer from class ids up to loading a module through the
 * registry. A small interface table, kInterface, is shared by the name lookup, the argument
 * checks, the event sinks and a control built to fail, so its member numbers and parameter types
 * recur in the expected values. Sinks and the control expose their reference counts, which lets
 * the tests show that references are returned even when a handler throws. The loader tests write
 * to the registry file and remove it before and after each test, so none depends on entries left
 * by another.
 */
#include "platform/automation/CEventSinks.h"
#include "platform/automation/COleControl.h"
#include "platform/automation/ControlStream.h"
#include "platform/automation/DispatchSupport.h"
#include "platform/automation/Guid.h"
#include "platform/automation/IClassFactory.h"
#include "platform/automation/ModuleLoader.h"
#include "platform/registry/Registry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace automation;

// Letter case is free on input, but ToString writes capitals, so text that went through both may
// differ from what was read.
TEST(Guid, ParsesOnlyTheStrictBracedForm) {
    const Guid expected{
        0xD07CBB03, 0x9455, 0x11CF, {0x82, 0x05, 0x08, 0x00, 0x09, 0x9F, 0x18, 0xCA}};
    for (const char* text :
         {"{D07CBB03-9455-11CF-8205-0800099F18CA}", "{d07cbb03-9455-11cf-8205-0800099f18ca}",
          "{D07cbB03-9455-11Cf-8205-0800099F18cA}"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(ParseGuid(text), expected);
    }
    EXPECT_EQ(ToString(expected), "{D07CBB03-9455-11CF-8205-0800099F18CA}");
    // Each text breaks the form in one way. The one with 82050 keeps the full length and only
    // shifts a hyphen, and the one with +07CBB03 has a sign that general number parsing would
    // accept, so neither a length check nor a plain hex conversion is enough.
    for (const char* text :
         {"", "D07CBB03-9455-11CF-8205-0800099F18CA", "{D07CBB03-9455-11CF-8205-0800099F18C}",
          "{D07CBB03-9455-11CF-8205-0800099F18CAA}", "{D07CBB03-9455-11CF-8205-0800099F18CA} ",
          " {D07CBB03-9455-11CF-8205-0800099F18CA}", "{D07CBB03-9455-11CF-82050-800099F18CA}",
          "{D07CBB03-9455-11CF-8205-0800099F18CG}", "{D07CBB03+9455-11CF-8205-0800099F18CA}",
          "{+07CBB03-9455-11CF-8205-0800099F18CA}", "(D07CBB03-9455-11CF-8205-0800099F18CA)"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseGuid(text));
    }
}

// The order matters: a parameter's position, counted from zero, is its id in name lookup and its
// index in argument errors.
const ParamInfo kAddParams[] = {{"Name", VT_BSTR}, {"Flag", VT_BOOL}, {"Count", VT_I2}};
// VT_BYREF means the caller passes the address of its own boolean, through which the member
// answers.
const ParamInfo kAskParams[] = {{"Answer", VT_BOOL | VT_BYREF}};
// Tests below refer to these members by number, so renumbering one or changing its parameters
// means changing their expected values too.
const MemberInfo kMembers[] = {
    {1, "Title", MemberKind::Property, VT_BSTR, {}},
    {2, "Add", MemberKind::Method, VT_BOOL, kAddParams},
    {3, "Ask", MemberKind::Method, VT_EMPTY, kAskParams},
    {DISPID_ABOUTBOX, "AboutBox", MemberKind::Method, VT_EMPTY, {}},
};
const InterfaceInfo kInterface{
    {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}}, "_DTest", kMembers};

TEST(DispatchSupport, LooksUpMemberAndParameterNamesIgnoringCase) {
    std::vector<DISPID> ids;
    EXPECT_EQ(LookUpIDsOfNames(kInterface, {"aboutbox"}, &ids), S_OK);
    EXPECT_EQ(ids, std::vector<DISPID>{DISPID_ABOUTBOX});
    // The first name selects the member and the rest are its parameters, in whatever order the
    // caller asks. Add has id 2, Count is at position 2 and Name at position 0, which gives 2, 2,
    // 0.
    EXPECT_EQ(LookUpIDsOfNames(kInterface, {"ADD", "count", "NAME"}, &ids), S_OK);
    EXPECT_EQ(ids, (std::vector<DISPID>{2, 2, 0}));
    // One unknown parameter fails the call, but the ids that were found are still filled in and
    // the unknown one is marked.
    EXPECT_EQ(LookUpIDsOfNames(kInterface, {"Add", "Nope"}, &ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids, (std::vector<DISPID>{2, DISPID_UNKNOWN}));
    EXPECT_EQ(LookUpIDsOfNames(kInterface, {"Missing"}, &ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids, std::vector<DISPID>{DISPID_UNKNOWN});
    EXPECT_EQ(LookUpIDsOfNames(kInterface, {}, &ids), E_INVALIDARG);
    EXPECT_EQ(LookUpIDsOfNames(kInterface, {"Add"}, nullptr), E_POINTER);
}

TEST(DispatchSupport, ChecksMemberAccessCountAndTypesBeforeAnyCall) {
    bool answer = false;
    struct Case {
        const char* what;
        DISPID id;
        std::uint16_t flags;
        std::vector<Variant> args;
        HRESULT expected;
        // The zero-based index of the offending argument, compared only when a type mismatch is
        // expected.
        unsigned argError;
    };
    // Rows cover access flags, argument count and argument types in turn. Booleans and integers
    // convert into each other, whereas text is refused for a number and an empty value for text. A
    // by-reference parameter needs a reference that isn't null.
    const std::vector<Case> cases = {
        {"method",
         2,
         DISPATCH_METHOD,
         {Variant::Text("a"), Variant::Bool(true), Variant::Int16(5)},
         S_OK,
         0},
        {"integer as boolean, boolean as integer",
         2,
         DISPATCH_METHOD,
         {Variant::Text("a"), Variant::Int16(7), Variant::Bool(true)},
         S_OK,
         0},
        {"text never a number",
         2,
         DISPATCH_METHOD,
         {Variant::Text("a"), Variant::Bool(true), Variant::Text("5")},
         DISP_E_TYPEMISMATCH,
         2},
        {"empty for text",
         2,
         DISPATCH_METHOD,
         {Variant(), Variant::Bool(true), Variant::Int16(1)},
         DISP_E_TYPEMISMATCH,
         0},
        {"too few", 2, DISPATCH_METHOD, {Variant::Text("a")}, DISP_E_BADPARAMCOUNT, 0},
        {"too many",
         DISPID_ABOUTBOX,
         DISPATCH_METHOD,
         {Variant::Int16(1)},
         DISP_E_BADPARAMCOUNT,
         0},
        {"unknown number", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
        {"method as property put",
         2,
         DISPATCH_PROPERTYPUT,
         {Variant::Bool(true)},
         DISP_E_MEMBERNOTFOUND,
         0},
        {"no access flags", 1, 0, {}, DISP_E_MEMBERNOTFOUND, 0},
        {"property get", 1, DISPATCH_PROPERTYGET, {}, S_OK, 0},
        {"property get as method", 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, S_OK, 0},
        {"property get with argument",
         1,
         DISPATCH_PROPERTYGET,
         {Variant::Text("x")},
         DISP_E_BADPARAMCOUNT,
         0},
        {"property put", 1, DISPATCH_PROPERTYPUT, {Variant::Text("x")}, S_OK, 0},
        {"property put of a boolean",
         1,
         DISPATCH_PROPERTYPUT,
         {Variant::Bool(true)},
         DISP_E_TYPEMISMATCH,
         0},
        {"property put without value", 1, DISPATCH_PROPERTYPUT, {}, DISP_E_BADPARAMCOUNT, 0},
        {"by reference", 3, DISPATCH_METHOD, {Variant::BoolRef(&answer)}, S_OK, 0},
        {"by value for by reference",
         3,
         DISPATCH_METHOD,
         {Variant::Bool(true)},
         DISP_E_TYPEMISMATCH,
         0},
        {"null reference", 3, DISPATCH_METHOD, {Variant::BoolRef(nullptr)}, DISP_E_TYPEMISMATCH, 0},
    };
    // Taken by value because PrepareInvoke may convert the arguments in place and the table is
    // const.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        const MemberInfo* member = nullptr;
        bool put = false;
        // A preset no row expects, so a mismatch at argument 0 passes only if the call really
        // wrote the index.
        unsigned argError = 77;
        EXPECT_EQ(PrepareInvoke(kInterface, c.id, c.flags, c.args, &argError, &member, &put),
                  c.expected);
        if (c.expected == S_OK) {
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(member->id, c.id);
            EXPECT_EQ(put, (c.flags & DISPATCH_PROPERTYPUT) != 0);
        }
        if (c.expected == DISP_E_TYPEMISMATCH) {
            EXPECT_EQ(argError, c.argError);
        }
    }

    // The integer 7 becomes true for Flag, and true becomes -1 for Count, since automation
    // represents true as a 16-bit integer with all bits set. The null passed for the error index
    // shows that callers may leave it out.
    std::vector<Variant> converted = {Variant::Text("a"), Variant::Int16(7), Variant::Bool(true)};
    const MemberInfo* member = nullptr;
    bool put = false;
    ASSERT_EQ(PrepareInvoke(kInterface, 2, DISPATCH_METHOD, converted, nullptr, &member, &put),
              S_OK);
    EXPECT_EQ(converted[1].vt, VT_BOOL);
    EXPECT_TRUE(converted[1].boolVal);
    EXPECT_EQ(converted[2].vt, VT_I2);
    EXPECT_EQ(converted[2].iVal, -1);
}

TEST(ControlStream, KeepsVersionAndExtentAndRefusesForeignOrShortStreams) {
    // The negative height shows that the sign survives the round trip.
    const ControlState state{1, 0, 2540, -1270};
    const std::string stream = WriteControlState(state);
    ControlState read;
    ASSERT_EQ(ReadControlState(stream, 1, &read), S_OK);
    EXPECT_EQ(read.majorVersion, 1);
    EXPECT_EQ(read.minorVersion, 0);
    EXPECT_EQ(read.width, 2540);
    EXPECT_EQ(read.height, -1270);

    // A later minor version with more fields is read as far as this version knows.
    ControlState later{1, 7, 5, 6};
    ASSERT_EQ(ReadControlState(WriteControlState(later) + "extra", 1, &read), S_OK);
    EXPECT_EQ(read.minorVersion, 7);

    // Every proper prefix, the empty one included, must be refused as too short. The nines show
    // that a failed read leaves the caller's state alone.
    for (std::size_t size = 0; size < stream.size(); ++size) {
        SCOPED_TRACE(size);
        ControlState untouched{9, 9, 9, 9};
        EXPECT_EQ(ReadControlState(stream.substr(0, size), 1, &untouched), STG_E_READFAULT);
        EXPECT_EQ(untouched.majorVersion, 9);
    }
    // At full length the wrong first byte is reported as a foreign header, distinct from the read
    // fault of a short stream.
    std::string foreign = stream;
    foreign[0] = 'X';
    EXPECT_EQ(ReadControlState(foreign, 1, &read), STG_E_INVALIDHEADER);
    // Only a minor version may run ahead: major version 2 is refused when 1 is asked for, although
    // minor version 7 was read above.
    EXPECT_EQ(ReadControlState(WriteControlState({2, 0, 1, 1}), 1, &read), STG_E_OLDFORMAT);
    EXPECT_EQ(ReadControlState(stream, 1, nullptr), E_POINTER);
}

// A sink that records the events it receives; unadvises from inside its handler when told.
class RecordingSink final : public IDispatch {
  public:
    HRESULT QueryInterface(const Guid& iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            // A successful query hands out a counted reference, which the receiver has to release.
            AddRef();
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs; }
    // Nothing is deleted at zero, because the tests keep their sinks on the stack and read refs
    // afterwards.
    std::uint32_t Release() override { return --refs; }
    HRESULT GetIDsOfNames(const std::vector<std::string>&, std::vector<DISPID>*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, std::uint16_t, std::vector<Variant>& args, Variant*, ExcepInfo*,
                   unsigned*) override {
        // Recorded before unadvising, so the event that triggers the removal is still counted as
        // received.
        received.push_back(id);
        // Plays a host answering through a by-reference argument, as the Ask member expects.
        if (!args.empty() && args[0].vt == (VT_BOOL | VT_BYREF)) *args[0].pboolVal = true;
        // Removes this sink while Fire is still on the call stack, so the list of sinks changes
        // during delivery.
        if (unadviseFrom) unadviseFrom->Unadvise(cookie);
        return S_OK;
    }
    HRESULT GetTypeInfo(const InterfaceInfo**) override { return E_NOTIMPL; }

    // Starts at one for the test's own hold, so a count of two means that one reference is held
    // elsewhere.
    std::uint32_t refs = 1;
    std::vector<DISPID> received;
    // Not owned; when set, it must outlive the events this sink receives.
    CEventSinks* unadviseFrom = nullptr;
    std::uint32_t cookie = 0;
};

// Offers no interface at all, so Advise has nothing to fire events through. The fixed counts do
// because the object lives on the stack and its count isn't checked.
class NotASink final : public IUnknown {
  public:
    HRESULT QueryInterface(const Guid&, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
};

TEST(CEventSinks, FiresToEveryAttachedSinkAndHoldsReferencesUntilUnadvised) {
    RecordingSink first, second;
    {
        // The inner scope ends the life of sinks before the last check, which shows that its
        // destructor releases a sink that was never unadvised.
        CEventSinks sinks(kInterface.iid);
        ASSERT_EQ(sinks.Advise(&first, &first.cookie), S_OK);
        ASSERT_EQ(sinks.Advise(&second, &second.cookie), S_OK);
        EXPECT_NE(first.cookie, second.cookie);
        EXPECT_EQ(first.refs, 2u);

        bool answer = false;
        std::vector<Variant> args = {Variant::BoolRef(&answer)};
        // From here on second removes itself when its first event arrives. It receives event 2 but
        // not event 1, while first receives both.
        second.unadviseFrom = &sinks;
        sinks.Fire(2, args);
        EXPECT_TRUE(answer);
        sinks.Fire(1, args);
        EXPECT_EQ(first.received, (std::vector<DISPID>{2, 1}));
        EXPECT_EQ(second.received, std::vector<DISPID>{2});
        EXPECT_EQ(second.refs, 1u);

        // The handler has already used up this cookie, so removing it again is an error just like
        // an invented number.
        EXPECT_EQ(sinks.Unadvise(second.cookie), CONNECT_E_NOCONNECTION);
        EXPECT_EQ(sinks.Unadvise(12345), CONNECT_E_NOCONNECTION);
        NotASink stranger;
        std::uint32_t cookie = 0;
        EXPECT_EQ(sinks.Advise(&stranger, &cookie), CONNECT_E_CANNOTCONNECT);
        EXPECT_EQ(sinks.Advise(nullptr, &cookie), E_POINTER);
    }
    // Back to the test's own reference after having been 2 while attached.
    EXPECT_EQ(first.refs, 1u);
}

// A sink whose handler fails by throwing, as a careless host's might.
class ThrowingSink final : public IDispatch {
  public:
    HRESULT QueryInterface(const Guid& iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override { return --refs; }
    HRESULT GetIDsOfNames(const std::vector<std::string>&, std::vector<DISPID>*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID, std::uint16_t, std::vector<Variant>&, Variant*, ExcepInfo*,
                   unsigned*) override {
        // An int isn't derived from std::exception, so a handler for that type alone would let it
        // escape from Fire.
        throw 42;
    }
    HRESULT GetTypeInfo(const InterfaceInfo**) override { return E_NOTIMPL; }

    std::uint32_t refs = 1;
};

TEST(CEventSinks, ASinkThatThrowsStopsNeitherTheOthersNorTheFiringAndLeaksNoReference) {
    ThrowingSink thrower;
    RecordingSink after;
    // Declared after both sinks and so destroyed before them, which matters because its destructor
    // releases references on them.
    CEventSinks sinks(kInterface.iid);
    // The thrower's cookie is overwritten by the next Advise; it isn't needed, since nothing here
    // is unadvised by hand.
    ASSERT_EQ(sinks.Advise(&thrower, &after.cookie), S_OK);
    ASSERT_EQ(sinks.Advise(&after, &after.cookie), S_OK);
    std::vector<Variant> args;
    EXPECT_NO_THROW(sinks.Fire(1, args));
    EXPECT_EQ(after.received, std::vector<DISPID>{1});
    // One reference is the test's and one belongs to the attachment. An extra one taken for the
    // call and not given back after the throw would make this 3.
    EXPECT_EQ(thrower.refs, 2u);
    EXPECT_EQ(after.refs, 2u);
}

// A control whose members fail in every way a member can.
class FailingControl final : public COleControl {
  public:
    explicit FailingControl(ModuleLock& lock)
        : COleControl({kClass0, &kInterface, &kInterface, 0, 1, 0, {}}, lock) {}
    // AddRef followed by Release leaves the count unchanged, and the value Release returns is the
    // current count.
    std::uint32_t References() {
        AddRef();
        return Release();
    }

  protected:
    void InvokeMember(const MemberInfo& member, bool, std::vector<Variant>&,
                      Variant* result) override {
        // Add fails with an exception that carries a message and Ask with a bare int that has
        // none; other members succeed, so the same control can also show a normal call.
        if (member.id == 2) throw std::runtime_error("engine error");
        if (member.id == 3) throw 7;
        *result = Variant::Text("title");
    }
    // Invoke reports this name as the source of an error, which the test below compares.
    std::string UserTypeName() const override { return "Failing Control"; }
    void OnDraw(void*, const Rect&) override {}

  private:
    // Being a static constant, it is usable in the call to the base constructor, which runs before
    // any ordinary member of this class exists.
    static constexpr Guid kClass0{0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
};

TEST(COleControl, EveryExceptionOfAMemberEndsTheCallWithAnErrorAndKeepsTheReferenceCount) {
    ModuleLock lock;
    // Created with new because the control ends itself when its last reference is released, so
    // there is no delete here.
    auto* control = new FailingControl(lock);
    struct Case {
        DISPID member;
        std::vector<Variant> args;
        HRESULT result;
        const char* description;
    };
    bool answer = false;
    std::vector<Case> cases;
    // The arguments have to fit Add's parameters, otherwise the call would end with a type or
    // count error before reaching the member that throws.
    cases.push_back({2,
                     {Variant::Text("n"), Variant::Bool(true), Variant::Int16(1)},
                     DISP_E_EXCEPTION,
                     "engine error"});
    // An empty description means the wording is left open; the check in the loop still requires
    // some text.
    cases.push_back({3, {Variant::BoolRef(&answer)}, DISP_E_EXCEPTION, ""});
    for (auto& c : cases) {
        SCOPED_TRACE(c.member);
        ExcepInfo info;
        Variant result;
        EXPECT_EQ(control->Invoke(c.member, DISPATCH_METHOD, c.args, &result, &info, nullptr),
                  c.result);
        EXPECT_EQ(info.source, "Failing Control");
        if (*c.description) {
            EXPECT_EQ(info.description, c.description);
        }
        EXPECT_FALSE(info.description.empty());
        // Back at one, so neither kind of exception left a reference behind.
        EXPECT_EQ(control->References(), 1u);
    }
    std::vector<Variant> none;
    Variant title;
    // The control still answers an ordinary property get after the failures, and leaving out the
    // error information is allowed.
    EXPECT_EQ(control->Invoke(1, DISPATCH_PROPERTYGET, none, &title, nullptr, nullptr), S_OK);
    EXPECT_EQ(title.bstrVal, "title");
    // A living control keeps its module locked. Releasing the last reference destroys it and frees
    // the lock, so control must not be used after that.
    EXPECT_FALSE(lock.CanUnload());
    control->Release();
    EXPECT_TRUE(lock.CanUnload());
}

const Guid kClass{0xD07CBB06, 0x9455, 0x11CF, {0x82, 0x05, 0x08, 0x00, 0x09, 0x9F, 0x18, 0xCA}};

class ModuleLoaderTest : public testing::Test {
  protected:
    // Removing a file that doesn't exist is no error for this function, so the first test needs no
    // special case.
    void SetUp() override { std::filesystem::remove(platform::Registry().File()); }
    void TearDown() override { std::filesystem::remove(platform::Registry().File()); }

    // Writes the two steps the loader follows: the program id leads to a class id, and the class
    // id leads to the module's path. Calling it again replaces the path, which lets a loop try
    // several modules.
    void RegisterServer(const std::string& path) {
        platform::Registry().Update([&](platform::RegistryTree& tree) {
            tree.SetValue("Test.Class.1\\CLSID", "", ToString(kClass));
            tree.SetValue("CLSID\\" + ToString(kClass) + "\\InprocServer32", "", path);
        });
    }

    // Suits failing lookups only, since it expects the object to stay null.
    HRESULT Create(const std::string& progId, std::string* error) {
        void* object = nullptr;
        const HRESULT result = CreateInstanceByProgID(progId, IID_IUnknown, &object, error);
        EXPECT_EQ(object, nullptr);
        return result;
    }

    testing_support::TempDir m_dir;
};

TEST_F(ModuleLoaderTest, NamesWhatIsMissingOnTheWayToTheClass) {
    std::string error;
    EXPECT_EQ(Create("Test.Class.1", &error), CO_E_CLASSSTRING);
    EXPECT_NE(error.find("\"Test.Class.1\" is not registered"), std::string::npos) << error;
    // An empty program id and one containing a backslash get the same answer as an unregistered
    // one; a backslash separates registry keys.
    EXPECT_EQ(Create("", &error), CO_E_CLASSSTRING);
    EXPECT_EQ(Create("CLSID\\Test", &error), CO_E_CLASSSTRING);

    // The registry is now filled in step by step, so each lookup gets further than the last: first
    // a program id with unreadable class text, then a valid class without a server entry, then
    // servers that fail to load.
    platform::Registry().Update([](platform::RegistryTree& tree) {
        tree.SetValue("Test.Class.1\\CLSID", "", "{not a class}");
    });
    EXPECT_EQ(Create("Test.Class.1", &error), CO_E_CLASSSTRING);
    EXPECT_NE(error.find("malformed"), std::string::npos) << error;

    platform::Registry().Update([](platform::RegistryTree& tree) {
        tree.SetValue("Test.Class.1\\CLSID", "", ToString(kClass));
    });
    EXPECT_EQ(Create("Test.Class.1", &error), REGDB_E_CLASSNOTREG);
    EXPECT_NE(error.find(ToString(kClass)), std::string::npos) << error;

    struct Case {
        std::string path;
        HRESULT expected;
        std::string message;
    };
    // A folder counts as missing just as an absent file does. The plain module gets furthest: it
    // loads but has no entry point to ask for the class.
    const Case cases[] = {
        {(m_dir / "gone.so").string(), HRESULT_MOD_NOT_FOUND, "is missing"},
        {m_dir.Path().string(), HRESULT_MOD_NOT_FOUND, "is missing"},
        {m_dir.WriteFile("text.so", "not a library\n").string(), HRESULT_BAD_EXE_FORMAT,
         "is not a loadable library"},
        {PLAIN_MODULE_PATH, HRESULT_PROC_NOT_FOUND, "no entry point DllGetClassObject"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RegisterServer(c.path);
        EXPECT_EQ(Create("Test.Class.1", &error), c.expected);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }

    const TypeLibInfo* info = nullptr;
    // Only the class has been registered, not a type library, so this lookup fails separately and
    // leaves the output null.
    EXPECT_EQ(LoadRegisteredTypeLib(kClass, 1, 0, &info, &error), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(info, nullptr);
}

// A module someone else could have written would run their code as this user: it is refused,
// as is one in a folder they may write, or reached through a link into one.
TEST_F(ModuleLoaderTest, RefusesAModuleOthersCouldHaveWritten) {
    using perms = std::filesystem::perms;
    // Copies the module under a new name, creating the folder if needed, and sets owner-only
    // permissions explicitly, so each case starts the same whatever the mode of the source file.
    const auto copy = [this](const std::string& name) {
        const std::filesystem::path to = m_dir / name;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(PLAIN_MODULE_PATH, to);
        std::filesystem::permissions(to, perms::owner_read | perms::owner_write);
        return to;
    };
    const std::filesystem::path writable = copy("writable.so");
    std::filesystem::permissions(writable, perms::others_write, std::filesystem::perm_options::add);
    const std::filesystem::path inShared = copy("shared/module.so");
    // The module inside keeps its owner-only mode; here the folder alone is the reason for
    // refusal.
    std::filesystem::permissions(m_dir / "shared", perms::all);
    // The link sits outside the shared folder, so the case passes only if the folder of its target
    // is examined.
    const std::filesystem::path link = m_dir / "link.so";
    std::filesystem::create_symlink(inShared, link);
    const std::filesystem::path trusted = copy("trusted.so");

    struct Case {
        std::filesystem::path path;
        HRESULT expected;
        std::string message;
    };
    // The message names what has to be changed: the file itself in the first case, the folder in
    // the next two. The last copy passes the permission checks and fails only at the entry point,
    // which shows that the refusals come from the permissions and not from the module.
    const Case cases[] = {
        {writable, E_ACCESSDENIED, "chmod go-w " + writable.string()},
        {inShared, E_ACCESSDENIED, "chmod go-w " + (m_dir / "shared").string()},
        {link, E_ACCESSDENIED, "chmod go-w " + (m_dir / "shared").string()},
        {trusted, HRESULT_PROC_NOT_FOUND, "no entry point DllGetClassObject"},
    };
    std::string error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RegisterServer(c.path.string());
        EXPECT_EQ(Create("Test.Class.1", &error), c.expected);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::filesystem::permissions(m_dir / "shared", perms::owner_all);

    // Changing a file's owner needs root, so the rest is skipped for other users; the cases above
    // have already run by then.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
    const std::filesystem::path foreign = copy("foreign.so");
    // The mode is still owner-only, so ownership alone must cause the refusal.
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    RegisterServer(foreign.string());
    EXPECT_EQ(Create("Test.Class.1", &error), E_ACCESSDENIED);
    EXPECT_NE(error.find("belongs to another user (uid 65534)"), std::string::npos) << error;
}

TEST_F(ModuleLoaderTest, AMalformedRegistryIsAnErrorNotAnEmptyOne) {
    // The registry's folder may not exist yet, and copy_file doesn't create it. The copy also
    // needs the target to be absent, which SetUp has seen to.
    std::filesystem::create_directories(platform::Registry().File().parent_path());
    std::filesystem::copy_file(m_dir.WriteFile("broken", "Velmora registry 1\n@=\"x\"\n"),
                               platform::Registry().File());
    std::string error;
    // An empty registry would give CO_E_CLASSSTRING for this program id, so the different code
    // shows that the unreadable file was noticed. The message also has to point to the line at
    // fault.
    EXPECT_EQ(Create("Test.Class.1", &error), REGDB_E_READREGDB);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

}  // namespace
