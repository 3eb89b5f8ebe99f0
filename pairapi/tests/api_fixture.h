// A setup API root in the test's own process against the simulated driver: the driver starts from
// the test's configuration, the root traces everything to a recorder.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "adapter_listener.h"
#include "krl_adapter.h"
#include "krl_main.h"
#include "pairapi_testing/api_test_support.h"

struct InternalCall {
    bool packet;  // OnPacketReceived, else OnAdapterEvent
    int event;
    std::vector<BYTE> bytes;
};

// A module-internal adapter listener, as a supplicant is.
class CInternalRecorder final : public IAdapterListener {
public:
    INT OnPacketReceived(const BYTE* frame, UINT length) override {
        calls.Add({true, 0, std::vector<BYTE>(frame, frame + length)});
        return 0;
    }
    INT OnAdapterEvent(int event, const void* data, UINT length) override {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        calls.Add(
            {false, event, bytes ? std::vector<BYTE>(bytes, bytes + length) : std::vector<BYTE>()});
        return 0;
    }

    Recorded<InternalCall> calls;
};

inline const std::string kWirelessGuid = "6B29FC40-CA47-1067-B31D-00DD010662DA";
inline const std::u16string kWirelessName = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// One wireless adapter of the maker's driver: identification, the setup OID in the supported
// list, the driver's NDIS version, and the announced elements accepted.
inline std::string VendorAdapterSection() {
    return AdapterSection(kWirelessGuid, "Veltrix Wireless", "02:00:00:00:00:01") +
           "oid 0xFF00001D hex:EC17\n"
           "oid 0x00010101 hex:0101010014010100010024FF\n"
           "oid 0x00010110 u32:0x0501\n"
           "oid 0xFF240001 hex:00\n";
}

class ApiFixture : public ::testing::Test {
protected:
    // Starts the driver and an initialised root (device name ZUZORERI: the default system is
    // later than Vista).
    void Start(const std::string& adapters,
               CKrlMain::SupplicantMainFactory factory = &CreateSupplicantMain) {
        driver_.emplace("device ZUZORERI\n" + adapters);
        api_ = CKrlMain::Create(factory);
        ASSERT_TRUE(api_);
        for (KrlModule module :
             {KrlModule_Main, KrlModule_Supplicant, KrlModule_IMD, KrlModule_Drvlink}) {
            api_->SetTraceLevel(module, KrlTraceLevel_Verbose);
        }
        ASSERT_EQ(api_->SetListener(recorder_.Get()), S_OK);
    }

    void StartInitialised(const std::string& adapters) {
        Start(adapters);
        ASSERT_EQ(api_->Initialize(), S_OK);
    }

    ComPtr<IKrlAdapter> CreateFirstAdapter() {
        ComPtr<IKrlAdapter> adapter;
        EXPECT_EQ(api_->CreateAdapter(nullptr, adapter.Put()), S_OK);
        return adapter;
    }

    // An initialised root and the adapter object of the configuration's first adapter.
    void StartWithAdapter(const std::string& adapters = VendorAdapterSection()) {
        StartInitialised(adapters);
        adapter_ = CreateFirstAdapter();
        ASSERT_TRUE(adapter_);
        ASSERT_EQ(adapter_->QueryInterface(IidOf<IKrlAdapter2>, adapter2_.PutVoid()), S_OK);
        object_ = CKrlAdapter::FromInterface(adapter_.Get());
        ASSERT_NE(object_, nullptr);
    }

    void TearDown() override {
        adapter2_.Reset();
        adapter_.Reset();
        api_.Reset();
        driver_.reset();
    }

    std::optional<ScopedSimDriver> driver_;
    ComPtr<CClientRecorder> recorder_ = CClientRecorder::Create();
    ComPtr<CKrlMain> api_;
    ComPtr<IKrlAdapter> adapter_;
    ComPtr<IKrlAdapter2> adapter2_;
    CKrlAdapter* object_ = nullptr;  // behind adapter_
};
