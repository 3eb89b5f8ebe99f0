// The API root: initialisation of the two library roots, the trace formatter and target, the
// listener, the factories' checks and the adapter enumeration, against the simulated driver.
#include <atomic>
#include <string>

#include "api_fixture.h"
#include "krl_adapter_info.h"
#include "krl_attr_codec.h"
#include "trace_message.h"

namespace {

// A registration-protocol root whose Initialize fails a set number of times; it traces one line
// through its listener on each Initialize.
class CFlakySupplicantMain final : public ISupplicantMain {
public:
    // These counters are static because the root is built through a plain function pointer, so a
    // test has no instance to configure or inspect beforehand. Nothing resets them: the absolute
    // counts checked below hold because a single test uses this root, and a second user would have
    // to reset them first.
    static inline int failures_left = 0;
    static inline int created = 0;
    static inline int initialized = 0;

    // The new object starts with a reference count of one, which belongs to the caller. Its first
    // matching Release therefore destroys it.
    static ISupplicantMain* Create(DWORD) {
        ++created;
        return new CFlakySupplicantMain();
    }

    HRESULT QueryInterface(const GUID&, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return ++references_; }
    // The count is copied to a local first, since the member can no longer be read once the object
    // has deleted itself.
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    // The pointer is kept without taking a reference, so the listener has to stay alive until it
    // is replaced or set to null. With null, Initialize simply traces nothing.
    INT SetListener(ISupplicantMainListener* listener) override {
        listener_ = listener;
        return 0;
    }
    INT SetTraceLevel(INT) override { return 0; }
    bool GetBuildVersion(INT* major, INT* minor, INT* build, INT* revision) override {
        *major = 1, *minor = 2, *build = 3, *revision = 4;
        return true;
    }
    INT GetVersion() override { return 0x1001; }
    // The trace goes out before the outcome is decided, so a failing attempt is heard too, while
    // `initialized` counts successes alone. With failures_left at 1, the first call lowers it to 0
    // and returns 1, and the second returns 0.
    INT Initialize() override {
        if (listener_)
            listener_->OnSupplicantMainTrace(u"Initialize called\n");
        if (failures_left > 0) {
            --failures_left;
            return 1;
        }
        ++initialized;
        return 0;
    }
    INT UnInitialize() override { return 0; }
    INT CreateSupplicant(SuppMode, ISupplicant**) override { return 1; }

private:
    ULONG references_ = 1;
    ISupplicantMainListener* listener_ = nullptr;
};

class KrlMainTest : public ApiFixture {};

TEST_F(KrlMainTest, InitializeRetriesAProtocolLibraryWhoseInitializeFailed) {
    CFlakySupplicantMain::failures_left = 1;
    Start(AdapterSection(kWirelessGuid, "Wireless", "02:00:00:00:00:01"),
          &CFlakySupplicantMain::Create);
    // The library's nonzero result surfaces as KrlError_Failure. The missing "OS: " line shows
    // that the banner is held back until the protocol library has initialised.
    EXPECT_EQ(api_->Initialize(), KrlError_Failure);
    EXPECT_EQ(CFlakySupplicantMain::initialized, 0);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: ERROR: Main Supplicant can not be"));
    EXPECT_FALSE(recorder_->HasTraceStartingWith(u"OS: "));

    EXPECT_EQ(api_->Initialize(), S_OK);
    EXPECT_EQ(CFlakySupplicantMain::created, 1);  // the root stays
    EXPECT_EQ(CFlakySupplicantMain::initialized, 1);
    // The library's own line arrives with a "WSCPROTO: " prefix added on the way. In the banner,
    // GetVersion's 0x1001 is printed in hexadecimal without 0x, and the four build numbers are
    // joined with dots.
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"WSCPROTO: Initialize called"));
    EXPECT_TRUE(
        recorder_->HasTraceStartingWith(u"KrSupplicant Version: 1001, Build Version: 1.2.3.4"));

    // A third call neither initialises the library again nor repeats the banner.
    recorder_->traces.Clear();
    // The recorder had to be emptied first, because the previous call's banner would otherwise
    // still match the "OS: " check.
    EXPECT_EQ(api_->Initialize(), S_OK);
    EXPECT_EQ(CFlakySupplicantMain::initialized, 1);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: KrlMain::Initialize()"));
    EXPECT_FALSE(recorder_->HasTraceStartingWith(u"OS: "));
}

TEST_F(KrlMainTest, InitializeOpensTheDriverAndTracesTheBanner) {
    StartInitialised(AdapterSection(kWirelessGuid, "Wireless", "02:00:00:00:00:01"));
    EXPECT_EQ(OpenedDevices().front(), u"ZUZORERI");
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"OS: PostVista, Pf:2, Ver:10.0.19045, Sp:0.0\n"));
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KrApi Version: 20000, Build Version: "));
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRIMD_Main: "));
    LONG version = 0;
    EXPECT_EQ(api_->GetModuleVersion(KrlModule_Drvlink, &version), S_OK);
    EXPECT_EQ(version, 0x1001);
    // `version` still holds 0x1001 from the call before, so reading 0 here proves that this call
    // wrote its output.
    EXPECT_EQ(api_->GetModuleVersion(KrlModule_Supplicant, &version), S_OK);
    EXPECT_EQ(version, 0);
}

TEST_F(KrlMainTest, AClientMayCallBackFromATraceLineDeliveredDuringInitialize) {
    Start(AdapterSection(kWirelessGuid, "Wireless", "02:00:00:00:00:01"));
    // The counter is atomic so that the callback may run on a thread other than the test's.
    std::atomic<int> calls{0};
    recorder_->on_trace = [&] {
        LONG version = 0;
        api_->GetModuleVersion(KrlModule_Drvlink, &version);  // takes the lock Initialize holds
        ++calls;
    };
    EXPECT_EQ(api_->Initialize(), S_OK);
    // Without this check the test would also pass if no trace line were delivered at all.
    EXPECT_GT(calls.load(), 0);
    // The callback refers to `calls`, a local of this test. Detaching the listener before the
    // function returns keeps later trace lines, such as those of teardown, from touching a dead
    // variable.
    api_->SetListener(nullptr);
}

TEST_F(KrlMainTest, InitializeWithoutADriverReportsTheLinkFailure) {
    Start("");
    // The driver is taken away after Start but before Initialize, because Initialize is the step
    // that opens it.
    unsetenv("KRL_DRIVER_CONFIG");
    driver::test::Stop();
    EXPECT_EQ(api_->Initialize(), KrlError_ImdInitializeFailed);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Unable to Initialize KRIMDMain\n"));
    ComPtr<IKrlAdapterInfoEnum> infos;
    // After the failed link, enumeration still succeeds and hands out an enumerator. The absence
    // of adapters shows only at the first GetNext.
    EXPECT_EQ(api_->EnumerateAdapters(infos.Put()), S_OK);
    ComPtr<IKrlAdapterInfo> info;
    EXPECT_EQ(infos->GetNext(info.Put()), KrlError_NoMoreObjects);
}

TEST_F(KrlMainTest, TraceLinesArePrefixedFilteredAndCut) {
    Start("");
    struct Case {
        int level;
        std::u16string text;
        std::u16string line;  // empty: dropped
    };
    const std::u16string long_text(5000, u'x');
    // The prefix takes 8 units, leaving 4088 for the text. This text fills the limit exactly and
    // passes uncut. The 5000-unit text keeps its first 4088 units and then gains the 5-unit "
    // ...\n" marker, so the delivered line is 4101 units long.
    const std::u16string exact_text(4096 - 8, u'y');  // with "KRLAPI: " exactly 4096 units
    // Level 0 passes through bare, level 1 gains both the module prefix and "ERROR: ", and level 3
    // the prefix alone. Level 4 is dropped because the module is set to Normal.
    const Case cases[] = {
        {0, u"plain\n", u"plain\n"},
        {1, u"bad\n", u"KRLAPI: ERROR: bad\n"},
        {3, u"note\n", u"KRLAPI: note\n"},
        {4, u"detail\n", u""},
        {3, long_text, u"KRLAPI: " + long_text.substr(0, 4096 - 8) + u" ...\n"},
        {3, exact_text, u"KRLAPI: " + exact_text},
    };
    api_->SetTraceLevel(KrlModule_Main, KrlTraceLevel_Normal);
    for (const Case& c : cases) {
        recorder_->traces.Clear();
        TraceMessage(c.level, u"%s", c.text.c_str());
        const std::vector<std::u16string> lines = recorder_->traces.Items();
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << c.level;
        } else {
            // This check is fatal because the next line indexes the first element.
            ASSERT_EQ(lines.size(), 1u) << c.level;
            EXPECT_EQ(lines[0], c.line);
        }
    }
}

TEST_F(KrlMainTest, ListTextsAreTracedOnlyAtALevelInForce) {
    Start("");
    api_->SetTraceLevel(KrlModule_Main, KrlTraceLevel_Normal);
    EXPECT_TRUE(TraceWanted(3));
    EXPECT_FALSE(TraceWanted(4));
    ComPtr<IKrlAttrList> list;
    ASSERT_EQ(api_->CreateAttrList(list.Put()), S_OK);
    // Level 4 runs before level 3 on purpose: each pass empties the recorder, and the check after
    // the loop needs the line left by level 3.
    for (int level : {4, 3}) {
        recorder_->traces.Clear();
        TraceAttrList(level, u"list:\n %s", list.Get());
        EXPECT_EQ(recorder_->traces.Items().size(), level == 3 ? 1u : 0u) << level;
    }
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: list:\n"));

    ComPtr<CKrlMain> unheard = CKrlMain::Create();  // a target without a listener delivers nothing
    api_.Reset();
    unheard->SetTraceLevel(KrlModule_Main, KrlTraceLevel_Normal);
    EXPECT_FALSE(TraceWanted(0));
}

TEST_F(KrlMainTest, OnlyTheTraceTargetsOwnObjectClearsIt) {
    Start("");
    // A root created while another is the target does not take over, so the fixture's recorder
    // must still hear the next line.
    ComPtr<CKrlMain> second = CKrlMain::Create();
    second.Reset();  // not the target: its departure leaves the target in place
    TraceMessage(0, u"still here\n");
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"still here"));

    // The old root has to go before the next is created, because a root claims the target only
    // when the place is free.
    api_.Reset();  // the target goes; the next root becomes it
    ComPtr<CKrlMain> next = CKrlMain::Create();
    ComPtr<CClientRecorder> next_recorder = CClientRecorder::Create();
    next->SetListener(next_recorder.Get());
    TraceMessage(0, u"to the next\n");
    EXPECT_TRUE(next_recorder->HasTraceStartingWith(u"to the next"));
}

TEST_F(KrlMainTest, SetListenerRefusesASecondListener) {
    Start("");
    ComPtr<CClientRecorder> other = CClientRecorder::Create();
    EXPECT_EQ(api_->SetListener(other.Get()), KrlError_Failure);
    // Clearing with null is the required step between two listeners; the same call that was
    // refused above succeeds after it.
    EXPECT_EQ(api_->SetListener(nullptr), S_OK);
    EXPECT_EQ(api_->SetListener(other.Get()), S_OK);
}

TEST_F(KrlMainTest, CreateEngineChecksTheModeAgainstItsArguments) {
    StartInitialised(AdapterSection(kWirelessGuid, "Wireless", "02:00:00:00:00:01"));
    ComPtr<IKrlAdapter> adapter = CreateFirstAdapter();
    struct Case {
        int mode;
        bool adapter;
        const char16_t* trace;  // null: the mode is accepted
    };
    // No device is passed in any case, so mode 6 fails even with an adapter, and mode 3, which
    // accepts either, fails only because both are missing. Modes 0, 7 and -1 are rejected as modes
    // before their arguments matter.
    const Case cases[] = {
        {0, true, u"KRLAPI: ERROR: Invalid Engine mode:0\n"},
        {7, true, u"KRLAPI: ERROR: Invalid Engine mode:7\n"},
        {-1, true, u"KRLAPI: ERROR: Invalid Engine mode:-1\n"},
        {1, false, u"KRLAPI: ERROR: Engine mode requires a KrlAdapter\n"},
        {2, false, u"KRLAPI: ERROR: Engine mode requires a KrlAdapter\n"},
        {6, true, u"KRLAPI: ERROR: Engine mode requires a KrlUpnpDevice\n"},
        {3, false, u"KRLAPI: ERROR: Engine mode requires a KrlAdapter or KrlUpnpDevice\n"},
        {2, true, nullptr},
        {4, true, nullptr},
    };
    for (const Case& c : cases) {
        recorder_->traces.Clear();
        ComPtr<IKrlEngine> engine;
        const HRESULT result =
            api_->CreateEngine(static_cast<KrlEngineMode>(c.mode),
                               c.adapter ? adapter.Get() : nullptr, nullptr, engine.Put());
        if (c.trace) {
            EXPECT_EQ(result, E_INVALIDARG) << c.mode;
            EXPECT_TRUE(recorder_->HasTraceStartingWith(c.trace)) << c.mode;
        } else {
            EXPECT_EQ(result, S_OK) << c.mode;
            EXPECT_TRUE(engine) << c.mode;
        }
    }
}

TEST_F(KrlMainTest, CreateSupplicantNamesOnlyTypesItKnows) {
    StartInitialised(AdapterSection(kWirelessGuid, "Wireless", "02:00:00:00:00:01"));
    ComPtr<IKrlAdapter> adapter = CreateFirstAdapter();
    ComPtr<IKrlSupplicant> supplicant;
    // A type it does not know is not named, and is made as a registrar (whose run refuses to use
    // the access point's settings).
    for (int type : {-1, -100000, 6, 1000}) {
        recorder_->traces.Clear();
        EXPECT_EQ(api_->CreateSupplicant(adapter.Get(), nullptr,
                                         static_cast<KrlSupplicantType>(type), supplicant.Put()),
                  S_OK)
            << type;
        EXPECT_TRUE(supplicant) << type;
        EXPECT_FALSE(recorder_->HasTraceStartingWith(u"KRLAPI: Creating Supplicant Type")) << type;
        // Only a registrar refuses an empty PIN.
        EXPECT_EQ(supplicant ? supplicant->SetPin(nullptr) : S_OK, E_INVALIDARG) << type;
    }
    recorder_->traces.Clear();
    // Both adapter and device are null. The type is still traced, which shows that naming it comes
    // before the arguments are refused.
    EXPECT_EQ(api_->CreateSupplicant(nullptr, nullptr, KrlSuppType_Enrollee, supplicant.Put()),
              E_INVALIDARG);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(
        u"KRLAPI: Creating Supplicant Type: KrlSuppType_Enrollee\n"));
    EXPECT_EQ(api_->CreateSupplicant(nullptr, nullptr, KrlSuppType_Registrar_SetApCredentials,
                                     supplicant.Put()),
              E_INVALIDARG);
}

TEST_F(KrlMainTest, LegacyAssociationIsTheOnlyFeature) {
    Start("");
    LONG value = -1;
    EXPECT_EQ(api_->GetFeatureValue(KrlFeatureType_LegacyAssociate, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(api_->SetFeatureValue(KrlFeatureType_LegacyAssociate, 5), S_OK);
    EXPECT_EQ(api_->GetFeatureValue(KrlFeatureType_LegacyAssociate, &value), S_OK);
    // The 5 stored above reads back as 1: the feature is kept as a flag, not as a number.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(api_->SetFeatureValue(KrlFeatureType_None, 1), E_FAIL);
    EXPECT_EQ(api_->GetFeatureValue(KrlFeatureType_None, &value), E_FAIL);
}

// Taking the getter as a member pointer lets one helper read any string property. The text is
// copied out because the BSTR is freed on return. The getter's result is ignored, so a failure
// shows up as a mismatched text.
std::u16string Text(IKrlAdapterInfo* info, HRESULT (IKrlAdapterInfo::*read)(BSTR*)) {
    ComBstr text;
    (info->*read)(text.Put());
    return std::u16string(text.View());
}

TEST_F(KrlMainTest, EnumerationKeepsWirelessAdaptersInTheMakersOrder) {
    // A line appended after a section applies to that section: "wireless no" removes the second
    // adapter and "ndis_version" marks the fourth. The three that remain come back in the reverse
    // of their configured order, so the sorting is visible.
    StartInitialised(
        AdapterSection("00000000-0000-0000-0000-000000000001", "intel(R) Wireless",
                       "02:00:00:00:00:01") +
        AdapterSection("00000000-0000-0000-0000-000000000002", "Wired Card", "02:00:00:00:00:02") +
        "wireless no\n" +
        AdapterSection("00000000-0000-0000-0000-000000000003", "Other Wireless",
                       "02:00:00:00:00:03") +
        AdapterSection("00000000-0000-0000-0000-000000000004", "VeltriX 11n", "02:00:00:00:00:04") +
        "ndis_version 0x0600\n");
    ComPtr<IKrlAdapterInfoEnum> infos;
    ASSERT_EQ(api_->EnumerateAdapters(infos.Put()), S_OK);
    ComPtr<IKrlAdapterInfoEnum2> infos2;
    ASSERT_EQ(infos.As(&infos2), S_OK);
    LONG count = 0;
    EXPECT_EQ(infos2->GetCount(&count), S_OK);
    EXPECT_EQ(count, 3);

    std::vector<ComPtr<IKrlAdapterInfo>> order;
    // The vector's copy holds its own reference, so each adapter info survives when `info` is
    // reused for the next one. Getting all three also shows that GetCount did not move the
    // position.
    for (ComPtr<IKrlAdapterInfo> info; infos->GetNext(info.Put()) == S_OK;)
        order.push_back(info);
    ComPtr<IKrlAdapterInfo> none;
    EXPECT_EQ(infos->GetNext(none.Put()), KrlError_NoMoreObjects);
    EXPECT_FALSE(none);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(Text(order[0].Get(), &IKrlAdapterInfo::get_Description), u"VeltriX 11n");
    EXPECT_EQ(Text(order[1].Get(), &IKrlAdapterInfo::get_Description), u"Other Wireless");
    EXPECT_EQ(Text(order[2].Get(), &IKrlAdapterInfo::get_Description), u"intel(R) Wireless");
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Count adapters enumerated: 3\n"));

    ComPtr<IKrlAdapterInfo2> first;
    ASSERT_EQ(order[0].As(&first), S_OK);
    ComBstr guid;
    EXPECT_EQ(first->get_GuidString(guid.Put()), S_OK);
    EXPECT_EQ(guid.View(), u"{00000000-0000-0000-0000-000000000004}");
    LONG ndis = 0;
    EXPECT_EQ(first->get_DriverNdisVersion(&ndis), S_OK);
    EXPECT_EQ(ndis, 0x600);
    KrlDeviceType type = KrlDeviceType_Unknown;
    EXPECT_EQ(first->get_DeviceType(&type), S_OK);
    EXPECT_EQ(type, KrlDeviceType_WiFi);
    ComVariant mac;
    EXPECT_EQ(first->get_MacAddress(mac.Ptr()), S_OK);
    KrlBytes mac_bytes;
    SafeArrayToBytes(mac.Get(), &mac_bytes);
    EXPECT_EQ(mac_bytes, (KrlBytes{2, 0, 0, 0, 0, 4}));

    // An NDIS 6 driver gives no adapter object; NDIS 5.1 does.
    ComPtr<IKrlAdapter> adapter;
    EXPECT_EQ(api_->CreateAdapter(order[0].Get(), adapter.Put()), E_FAIL);
    EXPECT_FALSE(adapter);
    // This adapter's section sets no NDIS version, so it runs with the simulated driver's default.
    EXPECT_EQ(api_->CreateAdapter(order[1].Get(), adapter.Put()), S_OK);
    EXPECT_TRUE(adapter);
}

TEST_F(KrlMainTest, CreateAdapterWithoutWirelessAdaptersFindsNone) {
    StartInitialised(AdapterSection(kWirelessGuid, "Wired", "02:00:00:00:00:01") + "wireless no\n");
    ComPtr<IKrlAdapter> adapter;
    // No adapter info is given, so the call must look for an adapter itself. The one configured is
    // not wireless, and the search ends with the same code as an exhausted enumeration.
    EXPECT_EQ(api_->CreateAdapter(nullptr, adapter.Put()), KrlError_NoMoreObjects);
}

TEST_F(KrlMainTest, AdapterArrivalAndRemovalReachTheListener) {
    StartInitialised(AdapterSection(kWirelessGuid, "Wireless", "02:00:00:00:00:01"));
    driver::AdapterConfig added;
    added.name = u"{00000000-0000-0000-0000-0000000000AA}";
    added.description = u"Added";
    std::string error;
    ASSERT_TRUE(driver::test::AddAdapter(added, error)) << error;
    // Arrival is reported asynchronously, so the test waits for the event instead of reading the
    // list at once. Matching the name as well as the kind keeps an event about another adapter
    // from satisfying the wait.
    EXPECT_TRUE(recorder_->api_events.WaitForItem([&](const ApiEvent& event) {
        return event.event == KrlApiEvt_AdapterAdded && event.text == added.name;
    }));
    ASSERT_TRUE(driver::test::RemoveAdapter(added.name));
    EXPECT_TRUE(recorder_->api_events.WaitForItem([&](const ApiEvent& event) {
        return event.event == KrlApiEvt_AdapterRemoved && event.text == added.name;
    }));
    EXPECT_TRUE(recorder_->HasTraceStartingWith(
        u"KRLAPI: Gavex Event Adapter Removed: {00000000-0000-0000-0000-0000000000AA}\n"));
}

}  // namespace
