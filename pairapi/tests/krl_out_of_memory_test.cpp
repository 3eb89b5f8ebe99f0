// COM methods that run out of memory answer E_OUTOFMEMORY and leave their object working; a trace
// line nobody receives is never composed, so it allocates nothing.
#include <gtest/gtest.h>

#include <functional>

#include "allocation_testing/failing_allocation.h"
#include "attr_test_support.h"
#include "krl_attr_list.h"
#include "krl_main.h"
#include "trace_message.h"

namespace {

using krltest::FailEachAllocation;

class KrlOutOfMemory : public ::testing::Test {
protected:
    // A list of two items.
    void NewList() {
        list_.Reset();
        ASSERT_EQ(CreateKrlAttrList(list_.Put()), S_OK);
        ASSERT_EQ(list_->AddItem(KrlAttr_SSID, Text(u"home network").Get()), S_OK);
        ASSERT_EQ(list_->AddItem(KrlAttr_NetworkIndex, I2(1).Get()), S_OK);
    }

    // The list holds what SetUp gave it, and can still grow and shrink back.
    void ExpectListIntact() {
        LONG count = -1;
        ASSERT_EQ(list_->GetCount(&count), S_OK);
        EXPECT_EQ(count, 2);
        BSTR text = nullptr;
        ASSERT_EQ(list_->OutputToString(&text), S_OK);
        EXPECT_NE(Narrow(text).find("home network"), std::string::npos);
        SysFreeString(text);
    }

    ComPtr<IKrlAttrList> list_;
};

TEST_F(KrlOutOfMemory, AttributeListMethodsAnswerOutOfMemoryAndKeepTheirItems) {
    NewList();
    const ComVariant ssid = Text(u"another network");
    ComVariant blob;
    ASSERT_EQ(list_->SaveToBlob(blob.Ptr()), S_OK);
    const std::function<long()> methods[] = {
        [&] { return list_->AddItem(KrlAttr_SSID, ssid.Get()); },
        [&] {
            ComVariant saved;
            return list_->SaveToBlob(saved.Ptr());
        },
        [&] {
            BSTR text = nullptr;
            const HRESULT written = list_->OutputToString(&text);
            SysFreeString(text);
            return written;
        },
        [&] {
            ComPtr<IKrlAttrList> other;
            const HRESULT created = CreateKrlAttrList(other.Put());
            return created == S_OK ? other->RestoreFromBlob(blob.Get()) : created;
        },
    };
    for (const auto& method : methods) {
        NewList();
        EXPECT_GT(FailEachAllocation(method, E_OUTOFMEMORY, [&] { ExpectListIntact(); }), 0);
    }
}

TEST_F(KrlOutOfMemory, ApiRootAnswersOutOfMemoryAndStillCreates) {
    ComPtr<CKrlMain> api = CKrlMain::Create();
    ASSERT_TRUE(api);
    const auto creates = [&] {
        ComPtr<IKrlAttrList> created;
        EXPECT_EQ(api->CreateAttrList(created.Put()), S_OK);
        EXPECT_EQ(api->SetTraceLevel(KrlModule_Main, KrlTraceLevel_Off), S_OK);
    };
    // The first level set for a module makes room for it.
    EXPECT_GT(FailEachAllocation(
                  [&] { return api->SetTraceLevel(KrlModule_Drvlink, KrlTraceLevel_Normal); },
                  E_OUTOFMEMORY, creates),
              0);
    EXPECT_GT(FailEachAllocation(
                  [&] {
                      ComPtr<IKrlAttrList> created;
                      return api->CreateAttrList(created.Put());
                  },
                  E_OUTOFMEMORY, creates),
              0);
}

// The API root is the trace target but the client set no listener: no line of any path (the
// process-wide ones, the link's relayed by its adapter, the root link's, the protocol's) is composed.
TEST(KrlTraceWithoutListener, NoLineIsComposed) {
    ComPtr<CKrlMain> api = CKrlMain::Create();
    ASSERT_TRUE(api);
    ASSERT_EQ(api->SetTraceLevel(KrlModule_Main, KrlTraceLevel_Verbose), S_OK);
    const std::function<void()> lines[] = {
        [] { TraceMessage(KrlTraceLevel_Normal, u"%s\n", u"a process-wide line"); },
        [] { TraceMessage(0, u"KRIMD: %s", u"Received a frame\n"); },
        [&] { api->OnImdMainTrace(u"adapter arrived\n"); },
        [&] { api->OnSupplicantMainTrace(u"message validated\n"); },
    };
    for (const std::function<void()>& line : lines) {
        line();  // the kernel layer's one-time set-up of its locks allocates once per process
        krltest::FailingAllocation first(0);
        line();
        EXPECT_FALSE(first.Failed());
    }
}

}  // namespace
