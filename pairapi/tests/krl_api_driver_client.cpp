// A client process of the setup API against the simulated driver: creates KrlApi by its ProgID
// through the registry, initialises it, enumerates and creates adapters, follows adapter arrival,
// removal and media events, and releases the adapter. The configured Windows version (KRL_WINVER)
// is "xp" or "vista" as the first argument says. Exits 0 when all holds; otherwise prints what
// failed and exits 1.
#include <cstdio>
#include <string>

#include "com/co_create.h"
#include "pairapi/pairapi.h"
#include "pairapi_testing/api_test_support.h"
#include "win32/com_apartment.h"
#include "win32/text.h"

namespace {

// Hands the condition back, so a caller can stop on it (`if (!Check(...)) return false`) or
// collect it with `ok &= Check(...)`. The `&=` form does not short-circuit, so later checks still
// run and print after one has failed.
bool Check(bool condition, const std::string& what) {
    if (!condition)
        std::fprintf(stderr, "krl_api_driver_client: %s\n", what.c_str());
    return condition;
}

// The adapter that the parent test configures with index 4 and the description "VELTRIX Wireless".
// Media events are raised under this name, so it has to match both that configuration and the
// adapter created from `infos[0]`.
const std::u16string kVendorName = u"{00000000-0000-0000-0000-000000000004}";

std::u16string Description(IKrlAdapterInfo* info) {
    ComBstr text;
    info->get_Description(text.Put());
    return std::u16string(text.View());
}

// Walks the enumerator until GetNext answers something other than S_OK and appends what it found
// to `infos`. Run relies on the order checked here: index 0 is the adapter it creates and index 2
// the NDIS 6 one it expects to be refused.
bool ChecksEnumeration(IKrlApi* api, std::vector<ComPtr<IKrlAdapterInfo>>* infos) {
    ComPtr<IKrlAdapterInfoEnum> enumerator;
    if (!Check(api->EnumerateAdapters(enumerator.Put()) == S_OK, "EnumerateAdapters failed")) {
        return false;
    }
    std::vector<std::u16string> order;
    for (ComPtr<IKrlAdapterInfo> info; enumerator->GetNext(info.Put()) == S_OK;) {
        order.push_back(Description(info.Get()));
        infos->push_back(info);
    }
    // The configuration lists Intel, Wired, Other Wireless, VELTRIX and Other NDIS6. The wired one
    // must be missing and the other four come in a different order, so neither an unfiltered nor
    // an unsorted list passes.
    return Check(order == std::vector<std::u16string>{u"VELTRIX Wireless", u"Other Wireless",
                                                      u"Other NDIS6", u"Intel Wireless"},
                 "wireless adapters not kept or not in the maker's order");
}

bool ChecksArrivalAndRemoval(CClientRecorder* recorder) {
    driver::AdapterConfig added;
    added.name = u"{00000000-0000-0000-0000-0000000000AA}";
    added.description = u"Added";
    std::string error;
    bool ok = Check(driver::test::AddAdapter(added, error), "AddAdapter: " + error);
    // Matching on the name as well as the event code keeps an event of another adapter from
    // satisfying the wait.
    ok &= Check(recorder->api_events.WaitForItem([&](const ApiEvent& event) {
        return event.event == KrlApiEvt_AdapterAdded && event.text == added.name;
    }),
                "no KrlApiEvt_AdapterAdded");
    ok &= Check(driver::test::RemoveAdapter(added.name), "RemoveAdapter");
    ok &= Check(recorder->api_events.WaitForItem([&](const ApiEvent& event) {
        return event.event == KrlApiEvt_AdapterRemoved && event.text == added.name;
    }),
                "no KrlApiEvt_AdapterRemoved");
    return ok;
}

// The request log is cleared first, so the masks and events compared below come from this one
// call. The expected masks differ in the lowest bit (0x76 against 0x77), and only the XP branch
// issues an event.
bool ChecksBlocking(IKrlAdapter* adapter, bool vista) {
    driver::test::ClearRequestLog();
    adapter->BlockUpperProtocols();
    if (vista) {
        return Check(RoutingMasks() == std::vector<uint32_t>{0x76} && IssuedEvents().empty(),
                     "Vista blocking: not mask 0x76 without an issued event");
    }
    return Check(
        RoutingMasks() == std::vector<uint32_t>{0x77} && IssuedEvents() == std::vector<uint32_t>{1},
        "XP blocking: not mask 0x77 with issued event 1");
}

bool ChecksMediaEvents(IKrlAdapter* adapter, CClientRecorder* recorder) {
    LONG cookie = 0;
    bool ok = Check(adapter->AddListener(recorder, &cookie) == S_OK, "AddListener failed");
    // Four driver events go in, but the listener must record exactly two. The wait ends at two or
    // more, and the comparison after it then demands those two in that order.
    for (uint32_t event : {3u, 0u, 4u, 5u})
        driver::test::RaiseAdapterEvent(kVendorName, event);
    ok &= Check(recorder->adapter_events.WaitFor(
                    [](const std::vector<KrlAdapterEvent>& events) { return events.size() >= 2; }),
                "media events did not arrive");
    ok &=
        Check(recorder->adapter_events.Items() ==
                  std::vector<KrlAdapterEvent>{KrlAdptEvt_MediaConnect, KrlAdptEvt_AdapterUnbound},
              "wrong client adapter events");
    ok &= Check(adapter->RemoveListener(cookie) == S_OK, "RemoveListener failed");
    return ok;
}

// Takes the caller's own ComPtr, because the requests under test are sent when that reference is
// dropped. The pointer is empty afterwards, so this has to be the last check that uses the
// adapter.
bool ChecksRelease(ComPtr<IKrlAdapter>* adapter) {
    driver::test::ClearRequestLog();
    adapter->Reset();
    const std::vector<uint32_t> masks = RoutingMasks();
    // Order matters: the routing mask is first set to 0x60 and then to 0. Further masks after
    // these two are accepted.
    bool ok = Check(masks.size() >= 2 && masks[0] == 0x60 && masks[1] == 0,
                    "release did not reopen and clear the routing");
    const std::vector<driver::Bytes> announced = OidSets(0xFF240001);
    ok &= Check(announced.size() == 1 && announced[0].size() == 16,
                "release did not clear the announced elements");
    ok &= Check(ControlRequests(driver::IOCTL_GAVEX_CLOSE_ADAPTER).size() == 1,
                "release did not stop the link");
    return ok;
}

bool Run(bool vista) {
    ComPtr<IKrlApi> api;
    CLSID clsid{};
    if (!Check(CLSIDFromProgID(u"Pairapi.KrlApi", &clsid) == S_OK &&
                   CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IidOf<IKrlApi>,
                                    api.PutVoid()) == S_OK,
               "CoCreateInstance failed")) {
        return false;
    }
    ComPtr<CClientRecorder> recorder = CClientRecorder::Create();
    // Trace levels and the listener are set before Initialize, so that lines traced during it can
    // reach the recorder. The prefix checks at the end search what was recorded.
    for (KrlModule module :
         {KrlModule_Main, KrlModule_Supplicant, KrlModule_IMD, KrlModule_Drvlink}) {
        api->SetTraceLevel(module, KrlTraceLevel_Verbose);
    }
    api->SetListener(recorder.Get());
    if (!Check(api->Initialize() == S_OK, "Initialize failed"))
        return false;
    // The parent's configuration offers both device names, so the first one opened shows which
    // branch the Windows version selected.
    const std::vector<std::u16string> devices = OpenedDevices();
    bool ok = Check(!devices.empty() && devices[0] == (vista ? u"ZUZORERI" : u"DRVLINK"),
                    "the driver was not opened under the system's device name");

    std::vector<ComPtr<IKrlAdapterInfo>> infos;
    ok &= ChecksEnumeration(api.Get(), &infos);
    ok &= ChecksArrivalAndRemoval(recorder.Get());
    // The code below indexes `infos[2]` and `infos[0]`. A wrong count has already been reported by
    // the order check.
    if (infos.size() != 4)
        return false;

    // A refusal must also leave the out pointer empty, not just return E_FAIL.
    ComPtr<IKrlAdapter> refused;
    ok &= Check(api->CreateAdapter(infos[2].Get(), refused.Put()) == E_FAIL && !refused,
                "an NDIS 6 adapter was created");
    ComPtr<IKrlAdapter> adapter;
    if (!Check(api->CreateAdapter(infos[0].Get(), adapter.Put()) == S_OK, "CreateAdapter failed")) {
        return false;
    }
    ok &= ChecksBlocking(adapter.Get(), vista);
    ok &= ChecksMediaEvents(adapter.Get(), recorder.Get());
    ok &= ChecksRelease(&adapter);

    for (const char16_t* prefix : {u"KRLAPI: ", u"KRIMD_Main: ", u"KRIMD: ", u"OS: ",
                                   u"KrApi Version: ", u"KrSupplicant Version: "}) {
        ok &= Check(recorder->HasTraceStartingWith(prefix),
                    "no trace line beginning \"" + Utf16ToUtf8(prefix) + "\"");
    }
    // Locals are destroyed in reverse order, so `recorder` lets go of its object before `api`
    // does. The listener is withdrawn while both are still held.
    api->SetListener(nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Check(argc == 2, "usage: krl_api_driver_client xp|vista"))
        return 1;
    if (!Check(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)), "CoInitializeEx failed")) {
        return 1;
    }
    // An argument other than "vista" runs the XP expectations. It has to agree with the KRL_WINVER
    // the parent sets: 6.0.6000 goes with vista, 5.1.2600 with xp.
    const bool ok = Run(std::string(argv[1]) == "vista");
    // Run keeps its COM pointers in its own scope, so they are released before COM is shut down
    // here.
    CoUninitialize();
    return ok ? 0 : 1;
}
