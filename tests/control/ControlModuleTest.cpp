/*
 * Tests the built control module from the outside: registration, type and version information,
 * class objects, dispatch calls, persistence, drawing and the address files that its calls write.
 * The fixture registers the module into a fresh registry file and works in a temporary current
 * directory, so relative database names land there. Most checks go through a control made by
 * ProgID, and stored rows are then read back with a separate CAddresses on the same file. Where a
 * call opens a dialog, the step that answers it is queued on a ModalDriver before the call.
 */
#include "ControlHarness.h"

#include "platform/automation/IClassFactory.h"
#include "platform/automation/IOleObject.h"
#include "platform/automation/IPersistStreamInit.h"
#include "platform/automation/IPropertyPage.h"
#include "platform/automation/ISpecifyPropertyPages.h"
#include "platform/automation/IViewObject.h"
#include "platform/automation/ModuleEntryPoints.h"
#include "platform/automation/ModuleLoader.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/registry/Registry.h"
#include "store/CAddresses.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace automation;
using namespace control_test;

// The ids are parsed during static initialization and dereferenced without a check, so each text
// must be a well-formed GUID. kUnknownIid stands for a class or interface that the module has to
// refuse.
const Guid kControlClsid = *ParseGuid("{D07CBB06-9455-11CF-8205-0800099F18CA}");
const Guid kPageClsid = *ParseGuid("{D07CBB07-9455-11CF-8205-0800099F18CA}");
const Guid kLibid = *ParseGuid("{D07CBB03-9455-11CF-8205-0800099F18CA}");
const Guid kUnknownIid = *ParseGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}");

class ControlModuleTest : public testing::Test {
  protected:
    void SetUp() override {
        // A registry file left by an earlier run would hide a missing key, so registration starts
        // from none. Removing a file that does not exist is not an error.
        std::filesystem::remove(platform::Registry().File());
        ASSERT_EQ(RegisterModule(), S_OK);
    }
    void TearDown() override { std::filesystem::remove(platform::Registry().File()); }

    // Opens the file separately from the control, so it sees what was really stored. A missing row
    // is reported here and gives an empty record, which lets the caller's comparisons go on
    // without reading an invalid row.
    AddressRecord ReadRow(const std::filesystem::path& file, std::int32_t id) {
        CAddresses store(file.string());
        EXPECT_TRUE(store.OpenOrCreate());
        EXPECT_TRUE(store.SeekID(id)) << "no row " << id << " in " << file;
        return store.IsOpen() && store.SeekID(id) ? store.GetRecord() : AddressRecord{};
    }

    // m_dir must stay declared before m_cwd, which is built from its path. Members are destroyed
    // in reverse order, so m_cwd goes first and the directory after it.
    testing_support::TempDir m_dir;
    testing_support::CurrentDirectory m_cwd{m_dir.Path()};
};

TEST_F(ControlModuleTest, RegistrationMakesTheControlCreatableAndUnregistrationUndoesExactlyIt) {
    platform::Registry().Update([](platform::RegistryTree& tree) {
        // An entry of a class the module does not own; it has to survive both registration and
        // unregistration.
        tree.SetValue("CLSID\\{11111111-2222-3333-4444-555555555555}", "", "Someone else");
    });
    // SetUp has registered once already. The snapshot is compared with the state after one more
    // registration, so repeated runs must neither add nor change an entry.
    ASSERT_EQ(RegisterModule(), S_OK);
    const auto once = platform::Registry().Read();
    ASSERT_EQ(RegisterModule(), S_OK);
    EXPECT_EQ(platform::Registry().Read(), once);

    const std::string key = "CLSID\\" + ToString(kControlClsid);
    EXPECT_EQ(once.GetString(key), "Velmora Control");
    // The module path may be relative or hold dot segments, while the registry is expected to hold
    // the absolute, normalized form.
    EXPECT_EQ(once.GetString(key + "\\InprocServer32"),
              std::filesystem::absolute(VELMORA_MODULE_PATH).lexically_normal().string());
    EXPECT_EQ(once.GetString("CLSID\\" + ToString(kPageClsid)), "Velmora Property Page");
    const auto misc = once.GetString(key + "\\MiscStatus\\1");
    ASSERT_TRUE(misc);
    // The value is stored as decimal text: stoul reads base ten here, so 0x20591 has to appear as
    // 132497. The running object must report the same bits below.
    EXPECT_EQ(std::stoul(*misc), 0x20591u);

    HRESULT created = E_FAIL;
    auto control = CreateControl(&created);
    ASSERT_EQ(created, S_OK);
    auto object = control.As<IOleObject>(IID_IOleObject);
    ASSERT_TRUE(object);
    std::uint32_t status = 0;
    EXPECT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    EXPECT_EQ(status, 0x20591u);
    std::string userType;
    EXPECT_EQ(object->GetUserType(&userType), S_OK);
    EXPECT_EQ(userType, "Velmora Control");
    auto pages = control.As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
    std::vector<Guid> listed;
    ASSERT_EQ(pages->GetPages(&listed), S_OK);
    EXPECT_EQ(listed, std::vector<Guid>{kPageClsid});
    // The control and the two interfaces taken from it are separate references to one object, so
    // all three are dropped before the module is unregistered.
    control.Reset();
    object.Reset();
    pages.Reset();

    ASSERT_EQ(UnregisterModule(), S_OK);
    const auto after = platform::Registry().Read();
    EXPECT_EQ(after.GetString("CLSID\\{11111111-2222-3333-4444-555555555555}"), "Someone else");
    // Both ProgIDs, with and without the version suffix, must go along with the classes, the type
    // library and the two interfaces it describes.
    for (const std::string& gone :
         {key, "CLSID\\" + ToString(kPageClsid), std::string("VELMORA.VelmoraCtrl.1"),
          std::string("VELMORA.VelmoraCtrl"), "TypeLib\\" + ToString(kLibid),
          std::string("Interface\\{D07CBB04-9455-11CF-8205-0800099F18CA}"),
          std::string("Interface\\{D07CBB05-9455-11CF-8205-0800099F18CA}")}) {
        EXPECT_FALSE(after.KeyExists(gone)) << gone;
    }
    std::string error;
    EXPECT_FALSE(CreateControl(&created, &error));
    // With the ProgID gone the lookup itself fails, so the code is the one for an invalid class
    // string and the message has to name the ProgID.
    EXPECT_EQ(created, CO_E_CLASSSTRING);
    EXPECT_NE(error.find("VELMORA.VelmoraCtrl.1"), std::string::npos) << error;
    const TypeLibInfo* lib = nullptr;
    EXPECT_EQ(LoadRegisteredTypeLib(kLibid, 1, 0, &lib), TYPE_E_LIBNOTREGISTERED);
    // Unregistering when nothing is left to remove still counts as success.
    EXPECT_EQ(UnregisterModule(), S_OK);
}

TEST_F(ControlModuleTest, AMalformedRegistryFailsRegistrationAtTheTypeLibraryAndStaysAsItWas) {
    // The last value lacks its closing quote, so the file cannot be parsed. Both operations must
    // report the type library code and leave these bytes alone instead of replacing them with a
    // new registry.
    const std::string broken = "Velmora registry 1\n[CLSID]\n@=\"unterminated\n";
    ASSERT_TRUE(platform::WriteFileAtomically(platform::Registry().File(), broken));
    EXPECT_EQ(RegisterModule(), SELFREG_E_TYPELIB);
    EXPECT_EQ(UnregisterModule(), SELFREG_E_TYPELIB);
    EXPECT_EQ(platform::ReadWholeFile(platform::Registry().File()), broken);
    // Starts as success so that the comparison below also fails if CreateControl leaves the code
    // unset.
    HRESULT created = S_OK;
    EXPECT_FALSE(CreateControl(&created));
    EXPECT_EQ(created, REGDB_E_READREGDB);
}

TEST_F(ControlModuleTest, TypeInformationAndVersionAreReadableAtRunTime) {
    const TypeLibInfo* lib = nullptr;
    std::string error;
    ASSERT_EQ(LoadRegisteredTypeLib(kLibid, 1, 0, &lib, &error), S_OK) << error;
    EXPECT_EQ(lib->name, "VELMORALib");
    EXPECT_EQ(lib->helpText, "Velmora OLE Control module");
    ASSERT_EQ(lib->coclasses.size(), 1u);
    EXPECT_EQ(lib->coclasses[0].clsid, kControlClsid);
    const InterfaceInfo* dispatch = lib->coclasses[0].defaultInterface;
    const InterfaceInfo* events = lib->coclasses[0].eventInterface;
    EXPECT_EQ(ToString(dispatch->iid), "{D07CBB04-9455-11CF-8205-0800099F18CA}");
    EXPECT_EQ(ToString(events->iid), "{D07CBB05-9455-11CF-8205-0800099F18CA}");

    struct Member {
        const InterfaceInfo* in;
        DISPID id;
        const char* name;
        std::vector<std::string> params;
    };
    // Ids, names and parameter order are what a host binds to, so the table spells them out rather
    // than deriving them from the module. The property is listed without parameters, and AboutBox
    // has a negative id.
    const std::vector<Member> members = {
        {dispatch, 1, "DatabasePath", {}},
        {dispatch, 2, "DoMainDialog", {}},
        {dispatch,
         3,
         "AddUser",
         {"Name", "Address", "ConnectType", "VideoFormat", "AudioFormat", "SendAudio",
          "ReceiveAudio", "SendVideo", "ReceiveVideo", "MaxBandwidth", "Notes", "Picture"}},
        {dispatch, -552, "AboutBox", {}},
        {events,
         1,
         "CallUser",
         {"Name", "Address", "ConnectType", "VideoFormat", "AudioFormat", "SendAudio",
          "ReceiveAudio", "SendVideo", "ReceiveVideo", "MaxBandwidth"}},
        {events, 2, "VerifyAddress", {"strAddress", "strType", "bIsValid"}},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.name);
        const MemberInfo* info = m.in->FindMember(m.id);
        // ASSERT_NE ends the test at a missing member, since the lines after it read through the
        // pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, m.name);
        std::vector<std::string> params;
        for (const auto& p : info->params) params.emplace_back(p.name);
        EXPECT_EQ(params, m.params);
    }
    EXPECT_EQ(dispatch->FindMember(1)->kind, MemberKind::Property);
    // Parameter indexes count from zero: 9 is MaxBandwidth, a 16-bit integer as AddUserArgs passes
    // it, and 2 is bIsValid, passed by reference so that the event's receiver can write its answer
    // back.
    EXPECT_EQ(dispatch->FindMember(3)->params[9].type, VT_I2);
    EXPECT_EQ(events->FindMember(2)->params[2].type, VT_BOOL | VT_BYREF);

    auto control = CreateControl();
    ASSERT_TRUE(control);
    const InterfaceInfo* running = nullptr;
    ASSERT_EQ(control->GetTypeInfo(&running), S_OK);
    // The running control must describe itself with the same interface that the registered library
    // names as the default.
    EXPECT_EQ(running->iid, dispatch->iid);

    const VersionInfo* version = nullptr;
    auto* getVersion =
        reinterpret_cast<DllGetVersionInfoFunction*>(ModuleEntry("DllGetVersionInfo"));
    ASSERT_EQ(getVersion(&version), S_OK);
    EXPECT_EQ(std::vector<int>(version->fileVersion, version->fileVersion + 4),
              (std::vector<int>{2, 0, 0, 5}));
    EXPECT_EQ(std::vector<int>(version->productVersion, version->productVersion + 4),
              (std::vector<int>{2, 0, 0, 1}));
    EXPECT_EQ(version->language, 0x0409);
    EXPECT_EQ(version->codePage, 1200);
    std::map<std::string, std::string> strings;
    // Copied into a map so that the order of the fields does not matter. A field that is missing
    // reads as an empty string below and fails its comparison.
    for (const auto& field : version->strings) strings[std::string(field.name)] = field.value;
    EXPECT_EQ(strings["FileVersion"], "2, 0, 0, 5");
    EXPECT_EQ(strings["ProductVersion"], "2, 0, 0, 1");
    EXPECT_EQ(strings["FileDescription"], "Velmora OLE Control Module");
    EXPECT_EQ(strings["ProductName"], "Velmora OLE Control Module");
    EXPECT_EQ(strings["InternalName"], "VELMORA");
    EXPECT_EQ(strings["OriginalFilename"], "VELMORA.OCX");
}

TEST_F(ControlModuleTest, ClassObjectsRefuseUnknownClassesAndInterfaces) {
    auto* getClassObject =
        reinterpret_cast<DllGetClassObjectFunction*>(ModuleEntry("DllGetClassObject"));
    auto* canUnload = reinterpret_cast<DllCanUnloadNowFunction*>(ModuleEntry("DllCanUnloadNow"));
    // Starts as a non-null value, so the null check below proves that a refused request clears the
    // caller's pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(&kUnknownIid, &IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(&kControlClsid, &kUnknownIid, &object), E_NOINTERFACE);
    EXPECT_EQ(getClassObject(&kControlClsid, &IID_IClassFactory, nullptr), E_POINTER);

    for (const Guid& clsid : {kControlClsid, kPageClsid}) {
        SCOPED_TRACE(ToString(clsid));
        Ref<IClassFactory> factory;
        ASSERT_EQ(getClassObject(&clsid, &IID_IClassFactory, factory.out()), S_OK);
        Ref<IUnknown> made;
        // Passing an outer object asks for aggregation, which both classes refuse; the factory
        // merely serves as some non-null IUnknown.
        EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IUnknown, made.out()),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(factory->CreateInstance(nullptr, kUnknownIid, made.out()), E_NOINTERFACE);
        EXPECT_FALSE(made);
        // The factory is still held here, so a factory reference alone does not keep the module
        // loaded, and the two refused creations must not have left an object counted.
        EXPECT_EQ(canUnload(), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, made.out()), S_OK);
        // One live object is enough to hold the module; S_FALSE is the answer that it must stay.
        // Releasing the object has to turn it back to S_OK.
        EXPECT_EQ(canUnload(), S_FALSE);
        void* other = reinterpret_cast<void*>(1);
        EXPECT_EQ(made->QueryInterface(kUnknownIid, &other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        made.Reset();
        EXPECT_EQ(canUnload(), S_OK);
        // A server lock holds the module without any object, and each lock needs its matching
        // unlock, or the next class in the loop would start with a module that cannot unload.
        EXPECT_EQ(factory->LockServer(true), S_OK);
        EXPECT_EQ(canUnload(), S_FALSE);
        EXPECT_EQ(factory->LockServer(false), S_OK);
        EXPECT_EQ(canUnload(), S_OK);
    }
}

TEST_F(ControlModuleTest, ThePropertyPageClassMakesTheEmptyGeneralPage) {
    Ref<IPropertyPage> page;
    std::string error;
    ASSERT_EQ(CreateInstance(kPageClsid, IID_IPropertyPage, page.out(), &error), S_OK) << error;
    PropertyPageInfo info;
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(info.title, "General");
    EXPECT_EQ(info.width, 250);
    EXPECT_EQ(info.height, 62);

    testing_support::ModalDriver driver;
    bool shown = false;
    // The step has to be queued before ShowFrame, because shown is checked as soon as that call
    // returns. An ASSERT inside the lambda leaves only the lambda, not the test, so shown is set
    // first.
    driver.Then([&](QWidget* frame) {
        shown = true;
        EXPECT_EQ(frame->windowTitle(), "Velmora Control Properties");
        auto* tabs = frame->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), "General");
        EXPECT_TRUE(tabs->widget(0)->findChildren<QLabel*>().isEmpty()) << "the page is empty";
        testing_support::Click(frame, "ctl1");
    });
    EXPECT_EQ(page->ShowFrame(nullptr), S_OK);
    EXPECT_TRUE(shown);
}

TEST_F(ControlModuleTest, TheDispatchInterfaceRefusesWrongMembersCountsAndTypes) {
    auto control = CreateControl();
    ASSERT_TRUE(control);
    std::vector<DISPID> ids;
    EXPECT_EQ(control->GetIDsOfNames({"adduser", "maxbandwidth"}, &ids), S_OK);
    // The first name is the member and the second one of its parameters, whose id is its
    // zero-based position: AddUser is 3 and MaxBandwidth is 9. Lower-case spellings must match
    // too.
    EXPECT_EQ(ids, (std::vector<DISPID>{3, 9}));
    EXPECT_EQ(control->GetIDsOfNames({"PlaceCall"}, &ids), DISP_E_UNKNOWNNAME);

    auto addUser = AddUserArgs("Ann Smith", "10.0.0.1");
    // Each variant changes one thing in a valid call: eleven arguments instead of twelve, a number
    // as Name, or text as MaxBandwidth. The expected code can then only come from that change.
    auto shortAddUser = addUser;
    shortAddUser.pop_back();
    auto badName = addUser;
    badName[0] = Variant::Int16(5);
    auto textBandwidth = addUser;
    textBandwidth[9] = Variant::Text("384");
    struct Case {
        const char* what;
        DISPID id;
        std::uint16_t flags;
        std::vector<Variant> args;
        HRESULT expected;
    };
    const std::vector<Case> cases = {
        {"unknown member", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {"method as property",
         2,
         DISPATCH_PROPERTYPUT,
         {Variant::Bool(true)},
         DISP_E_MEMBERNOTFOUND},
        {"too few arguments", 3, DISPATCH_METHOD, shortAddUser, DISP_E_BADPARAMCOUNT},
        {"argument to a method without",
         2,
         DISPATCH_METHOD,
         {Variant::Bool(true)},
         DISP_E_BADPARAMCOUNT},
        {"number for a text", 3, DISPATCH_METHOD, badName, DISP_E_TYPEMISMATCH},
        {"text for a number", 3, DISPATCH_METHOD, textBandwidth, DISP_E_TYPEMISMATCH},
        {"boolean for the path",
         1,
         DISPATCH_PROPERTYPUT,
         {Variant::Bool(true)},
         DISP_E_TYPEMISMATCH},
        {"empty for the path", 1, DISPATCH_PROPERTYPUT, {Variant()}, DISP_E_TYPEMISMATCH},
    };
    // Each case is copied because Invoke takes its arguments by non-const reference and the table
    // is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        Variant result;
        EXPECT_EQ(control->Invoke(c.id, c.flags, c.args, &result, nullptr, nullptr), c.expected);
    }
    // Nothing was written by the refused calls.
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    // A book without rows gives 1 as its next id, so a row slipped in by a refused call would
    // raise the number.
    EXPECT_EQ(store.GetNextFreeID(), 1);
}

TEST_F(ControlModuleTest, AddUserNumbersAfterTheHighestIdAndStoresTheMediaColumns) {
    auto control = CreateControl();
    ASSERT_TRUE(control);
    EXPECT_TRUE(Call(control.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    const AddressRecord first = ReadRow("address.mdb", 1);
    EXPECT_EQ(first.Name, "Ann Smith");
    EXPECT_EQ(first.Address, "10.0.0.1");
    EXPECT_EQ(first.ConnectType, "TCP/IP");
    EXPECT_EQ(first.Notes, "notes");
    EXPECT_EQ(first.Picture, "");
    EXPECT_FALSE(first.Dynamic);
    // The call gives audio first (send true, receive false), then video (send true, receive
    // false); the table keeps them by name.
    EXPECT_TRUE(first.SendAudio);
    EXPECT_FALSE(first.RecvAudio);
    EXPECT_TRUE(first.SendVideo);
    EXPECT_FALSE(first.RecvVideo);
    EXPECT_EQ(first.Bandwidth, "384");

    auto audioOnly = AddUserArgs("Bob Jones", "555-0100", "Modem");
    // Indexes 5 to 8 are send audio, receive audio, send video and receive video. False, true,
    // false, false differs from the first call's pattern, so columns that were swapped or fixed
    // would show.
    audioOnly[5] = Variant::Bool(false);
    audioOnly[6] = Variant::Bool(true);
    audioOnly[7] = Variant::Bool(false);
    audioOnly[8] = Variant::Bool(false);
    audioOnly[9] = Variant::Int16(-1);
    {
        // The inner scope closes this second store before the control adds its next row.
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
        store.NewRecord();
        // Leaves a gap after row 1. The next row must be 42, one past the highest id, and not 2,
        // the first free number, or 3, as counting the rows would give.
        store.SetID(41);
        store.SetName("Forty-one");
        store.SetAddress("10.0.0.41");
        store.SetConnectType("TCP/IP");
        store.SaveRecord();
    }
    EXPECT_TRUE(Call(control.get(), "AddUser", audioOnly).boolVal);
    const AddressRecord next = ReadRow("address.mdb", 42);
    EXPECT_EQ(next.Name, "Bob Jones");
    EXPECT_FALSE(next.SendAudio);
    EXPECT_TRUE(next.RecvAudio);
    EXPECT_FALSE(next.SendVideo);
    EXPECT_FALSE(next.RecvVideo);
    // The column holds text, and the 16-bit value must keep its sign: -1 is stored as "-1" and not
    // as 65535.
    EXPECT_EQ(next.Bandwidth, "-1");
}

TEST_F(ControlModuleTest, AStoreFailureInAddUserEndsTheCallWithItsMessage) {
    auto control = CreateControl();
    ASSERT_TRUE(control);
    ExcepInfo info;
    EXPECT_EQ(
        TryCall(control.get(), "AddUser", AddUserArgs(std::string(51, 'x'), "10.0.0.1"), &info),
        DISP_E_EXCEPTION);
    EXPECT_NE(info.description.find("Name"), std::string::npos) << info.description;
    EXPECT_EQ(info.source, "Velmora Control");
    // The control goes on working.
    EXPECT_TRUE(Call(control.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    // The good call gets row 1, so the failed one neither kept a row nor used up an id.
    EXPECT_EQ(ReadRow("address.mdb", 1).Name, "Ann Smith");
}

TEST_F(ControlModuleTest, AnUnusableDatabaseLeavesAControlWithoutStoreWhoseAboutBoxStillWorks) {
    const std::string garbage(4096, '\x5A');
    m_dir.WriteFile("address.mdb", garbage);
    testing_support::ModalDriver driver;
    QString storeMessage;
    driver.Then([&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        // The text is kept outside the lambda, so the test can tell when the message came: still
        // empty after creation, filled after DoMainDialog.
        storeMessage = message->text();
        message->accept();
    });
    HRESULT created = E_FAIL;
    auto control = CreateControl(&created);
    ASSERT_EQ(created, S_OK);
    EXPECT_TRUE(storeMessage.isEmpty()) << "the book is opened only when first needed";
    // No step is left after the store's message: a sheet opening would fail the test.
    EXPECT_TRUE(Call(control.get(), "DoMainDialog").boolVal);
    EXPECT_FALSE(storeMessage.isEmpty()) << "the store tells why it could not open";
    // After the failed open the call returns false instead of raising an exception, and it must
    // not show a second message, as no step is queued for one.
    EXPECT_FALSE(Call(control.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    // The unreadable file must keep its bytes; opening it may not replace it with a new, empty
    // book.
    EXPECT_EQ(m_dir.ReadFile("address.mdb"), garbage);

    bool aboutShown = false;
    // Queued only now, after the calls on the missing store, so the step is there for the about
    // box alone.
    driver.Then([&](QWidget* about) {
        aboutShown = true;
        EXPECT_EQ(about->windowTitle(), "About Velmora Control");
        QStringList texts;
        for (auto* label : about->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains("Velmora Control, Version 1.0"))
            << texts.join('|').toStdString();
        testing_support::Click(about, "ctl1");
    });
    Call(control.get(), "AboutBox");
    EXPECT_TRUE(aboutShown);
}

TEST_F(ControlModuleTest, DatabasePathMarksModifiedAndIsNotPersisted) {
    auto control = CreateControl();
    ASSERT_TRUE(control);
    auto persist = control.As<IPersistStreamInit>(IID_IPersistStreamInit);
    ASSERT_TRUE(persist);
    EXPECT_EQ(Call(control.get(), "DatabasePath").bstrVal, "");
    // S_FALSE means unchanged and S_OK modified. Both are success codes, so the test compares the
    // exact value instead of using Succeeded.
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    Call(control.get(), "DatabasePath", {Variant::Text("elsewhere.mdb")});
    EXPECT_EQ(persist->IsDirty(), S_OK);
    EXPECT_EQ(Call(control.get(), "DatabasePath").bstrVal, "elsewhere.mdb");
    auto object = control.As<IOleObject>(IID_IOleObject);
    // The extent is state that does persist. It gives the reload below something to find, next to
    // the path that must come back empty.
    ASSERT_EQ(object->SetExtent(DVASPECT_CONTENT, 3000, 1500), S_OK);

    std::string stream;
    // The second argument asks Save to clear the modified mark, which the next line checks.
    ASSERT_EQ(persist->Save(&stream, true), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    auto reloaded = CreateControl();
    auto reloadedPersist = reloaded.As<IPersistStreamInit>(IID_IPersistStreamInit);
    ASSERT_EQ(reloadedPersist->Load(stream), S_OK);
    EXPECT_EQ(Call(reloaded.get(), "DatabasePath").bstrVal, "");
    std::int32_t width = 0, height = 0;
    reloaded.As<IOleObject>(IID_IOleObject)->GetExtent(DVASPECT_CONTENT, &width, &height);
    EXPECT_EQ(width, 3000);
    EXPECT_EQ(height, 1500);

    // Each proper prefix of the stream, from the empty one to the one short of its last byte, must
    // be refused, so a cut-off stream can never load as a smaller valid one.
    for (std::size_t size = 0; size < stream.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(Failed(reloadedPersist->Load(stream.substr(0, size))));
    }
    std::string newerMajor = stream;
    // Only the byte at offset 4 changes and the start stays intact, so the stream is recognized
    // but refused for its format. Foreign leading bytes give the invalid header code instead.
    newerMajor[4] = 2;
    EXPECT_EQ(reloadedPersist->Load(newerMajor), STG_E_OLDFORMAT);
    EXPECT_EQ(reloadedPersist->Load("PK\x03\x04 a zip file, not a control"), STG_E_INVALIDHEADER);
}

TEST_F(ControlModuleTest, AHostThatNamesItsBookFirstNeverTouchesTheCurrentFolder) {
    const testing_support::TempDir elsewhere;
    auto control = CreateControl();
    ASSERT_TRUE(control);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "address.mdb")) << "made before it was needed";
    Call(control.get(), "DatabasePath", {Variant::Text((elsewhere / "book.mdb").string())});
    EXPECT_TRUE(Call(control.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    EXPECT_EQ(ReadRow(elsewhere / "book.mdb", 1).Name, "Ann Smith");
    // The whole directory is checked, not just address.mdb, so other files left there would count
    // too. This must run before the second control, which does write here.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));

    // Without a DatabasePath, the first member that needs the store opens the default file.
    auto plain = CreateControl();
    EXPECT_TRUE(Call(plain.get(), "AddUser", AddUserArgs("Bob Jones", "10.0.0.2")).boolVal);
    EXPECT_EQ(ReadRow(m_dir / "address.mdb", 1).Name, "Bob Jones");
}

TEST_F(ControlModuleTest, DatabasePathSelectsTheFileAndEachInstanceKeepsItsOwnStore) {
    auto first = CreateControl();
    auto second = CreateControl();
    ASSERT_TRUE(first && second);
    // One path is relative and resolves against the temporary directory, the other is absolute;
    // both controls are set up before either one writes.
    Call(first.get(), "DatabasePath", {Variant::Text("first.mdb")});
    Call(second.get(), "DatabasePath", {Variant::Text((m_dir / "second.mdb").string())});
    EXPECT_TRUE(Call(first.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    EXPECT_TRUE(Call(second.get(), "AddUser", AddUserArgs("Bob Jones", "10.0.0.2")).boolVal);
    EXPECT_TRUE(Call(second.get(), "AddUser", AddUserArgs("Carol White", "10.0.0.3")).boolVal);
    // Releasing the first control between two calls on the second shows that its end does not
    // close the other's store.
    first.Reset();
    EXPECT_TRUE(Call(second.get(), "AddUser", AddUserArgs("Dan Brown", "10.0.0.4")).boolVal);
    second.Reset();

    EXPECT_EQ(ReadRow(m_dir / "first.mdb", 1).Name, "Ann Smith");
    // Bob, Carol and Dan went to the second file as rows 1, 2 and 3, so Dan is found at 3 only if
    // the numbering ran on without a break.
    EXPECT_EQ(ReadRow(m_dir / "second.mdb", 3).Name, "Dan Brown");
    CAddresses defaultFile("");
    ASSERT_TRUE(defaultFile.OpenOrCreate());
    // OpenOrCreate makes the file if it is absent, so the check looks at the next id rather than
    // at whether the file exists.
    EXPECT_EQ(defaultFile.GetNextFreeID(), 1) << "nothing went to address.mdb";
    CAddresses firstFile((m_dir / "first.mdb").string());
    ASSERT_TRUE(firstFile.OpenOrCreate());
    EXPECT_EQ(firstFile.GetNextFreeID(), 2);
}

TEST_F(ControlModuleTest, ADatabasePathThatCannotBeOpenedIsReportedAndLeavesNoStore) {
    auto control = CreateControl();
    ASSERT_TRUE(control);
    const std::string garbage(4096, '\x5A');
    m_dir.WriteFile("broken.mdb", garbage);
    // Setting the path succeeds even though the file is unusable; the failure first shows at the
    // AddUser call that needs the store.
    Call(control.get(), "DatabasePath", {Variant::Text("broken.mdb")});

    testing_support::ModalDriver driver;
    bool reported = false;
    driver.Then([&](QWidget* box) {
        // reported turns true only for a message box, but accept is called either way so that the
        // dialog closes and AddUser can return.
        reported = qobject_cast<QMessageBox*>(box) != nullptr;
        static_cast<QDialog*>(box)->accept();
    });
    EXPECT_FALSE(Call(control.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    EXPECT_TRUE(reported);
    // Asking again for the same file does not repeat the message; no sheet opens.
    EXPECT_TRUE(Call(control.get(), "DoMainDialog").boolVal);
    // No step is queued for these two calls, and the unusable file stays selected, so AddUser
    // keeps answering false until the path changes.
    EXPECT_FALSE(Call(control.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    EXPECT_EQ(m_dir.ReadFile("broken.mdb"), garbage);

    // Another file brings the store back.
    Call(control.get(), "DatabasePath", {Variant::Text("good.mdb")});
    EXPECT_TRUE(Call(control.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    EXPECT_EQ(ReadRow(m_dir / "good.mdb", 1).Name, "Ann Smith");
}

TEST_F(ControlModuleTest, DrawsAWhiteFieldWithAnInscribedEllipse) {
    auto control = CreateControl();
    auto view = control.As<IViewObject>(IID_IViewObject);
    ASSERT_TRUE(view);
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The painter's scope ends before the pixels are read, so its drawing on the image is
        // finished by then.
        QPainter painter(&image);
        // Black, white, red and blue tell the untouched surface, the field, the brush and the pen
        // apart. Draw has to fill the field white itself and still use the caller's red brush and
        // blue pen for the ellipse.
        painter.setPen(QPen(Qt::blue, 1));
        painter.setBrush(Qt::red);
        ASSERT_EQ(view->Draw(DVASPECT_CONTENT, &painter, {10, 10, 110, 70}), S_OK);
        EXPECT_EQ(view->Draw(DVASPECT_CONTENT, nullptr, {0, 0, 1, 1}), E_POINTER);
    }
    struct Pixel {
        int x, y;
        QColor color;
    };
    // The bounds run from 10,10 to 110,70, so the ellipse has its centre at 60,40 and radii of 50
    // and 30. The point 11,11 lies 49 and 29 away, and (49/50)² + (29/30)² is about 1.9, more than
    // 1 and so outside the ellipse.
    const Pixel pixels[] = {
        {5, 5, Qt::black},   {115, 75, Qt::black},  // outside the bounds
        {11, 11, Qt::white}, {108, 68, Qt::white},  // the bounds' corners, outside the ellipse
        {60, 40, Qt::red},                          // inside, the brush
        {60, 10, Qt::blue},  {10, 40, Qt::blue},    // on the ellipse, the pen
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.color);
    }
}

}  // namespace
