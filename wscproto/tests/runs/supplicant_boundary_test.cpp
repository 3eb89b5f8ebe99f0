// The library file's boundary as the setup API uses it: the export, the root, the run objects,
// their reference rules and their trace.
#include "enrollee_setup.h"
#include "run_recorder.h"

#include "wscproto/ISupplicantMain.h"
#include "wscproto/enrollee_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace wsctest {
namespace {

constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001u);

std::vector<std::u16string> LinesWith(const TraceCapture& trace, const std::u16string& text) {
    std::vector<std::u16string> found;
    for (const std::u16string& line : trace.Lines()) {
        if (line.find(text) != std::u16string::npos)
            found.push_back(line);
    }
    return found;
}

TEST(SupplicantMainExport, RequestedVersionDecidesWhetherARootIsMade) {
    EXPECT_EQ(CreateSupplicantMain(0x1000), nullptr);
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetVersion(), 0x1001);
    EXPECT_EQ(root->Initialize(), 0);
    EXPECT_EQ(root->Release(), 0u);
}

// A root tracing at level 5 into `trace`, and one enrollee run object. A test that releases
// either itself sets its pointer to null.
class SupplicantBoundary : public ::testing::Test {
protected:
    void SetUp() override {
        root = CreateSupplicantMain(0x1001);
        ASSERT_NE(root, nullptr);
        root->SetListener(&trace);
        root->SetTraceLevel(5);
        ASSERT_EQ(root->CreateSupplicant(SuppMode_Enrollee, &supplicant), 0);
    }
    void TearDown() override {
        if (supplicant != nullptr)
            supplicant->Release();
        if (root != nullptr)
            root->Release();
    }

    TraceCapture trace;
    ISupplicantMain* root = nullptr;
    ISupplicant* supplicant = nullptr;
};

TEST_F(SupplicantBoundary, QueryInterfaceAnswersNotImplementedAndWritesNothing) {
    // The identifier is never looked at: any 16 bytes do.
    alignas(8) const unsigned char anyInterface[16] = {};
    const GUID& iid = *reinterpret_cast<const GUID*>(anyInterface);
    void* untouched = &untouched;
    EXPECT_EQ(root->QueryInterface(iid, &untouched), kNotImplemented);
    EXPECT_EQ(supplicant->QueryInterface(iid, &untouched), kNotImplemented);
    EXPECT_EQ(untouched, &untouched);
}

TEST_F(SupplicantBoundary, CreateSupplicantWithoutOutPointerAnswersTwo) {
    EXPECT_EQ(root->CreateSupplicant(SuppMode_Enrollee, nullptr), 2);
}

TEST_F(SupplicantBoundary, RootOutlivesItsRunObjects) {
    EXPECT_EQ(std::exchange(root, nullptr)->Release(), 1u);
    EXPECT_TRUE(LinesWith(trace, u"~CSupplicantMain").empty());
    EXPECT_EQ(std::exchange(supplicant, nullptr)->Release(), 0u);
    EXPECT_EQ(LinesWith(trace, u"~CSupplicantMain").size(), 1u);
}

// The client uninitialises the root before it goes, while its run objects may still hold the
// root: from then on no trace line reaches the client's sink.
TEST_F(SupplicantBoundary, UnInitializeDetachesTheTraceSink) {
    EXPECT_EQ(root->UnInitialize(), 0);
    std::exchange(root, nullptr)->Release();
    size_t before = trace.Lines().size();
    supplicant->StopProtocol();
    std::exchange(supplicant, nullptr)->Release();
    EXPECT_EQ(trace.Lines().size(), before);
}

TEST_F(SupplicantBoundary, StopOnAnIdleRunOnlyTracesItsTwoLines) {
    size_t before = trace.Lines().size();
    EXPECT_EQ(supplicant->StopProtocol(), 0);
    std::vector<std::u16string> lines = trace.Lines();
    EXPECT_EQ(
        std::vector<std::u16string>(lines.begin() + static_cast<ptrdiff_t>(before), lines.end()),
        (std::vector<std::u16string>{u"Entering StopProtocol()\n", u"Exiting StopProtocol()\n"}));
}

TEST_F(SupplicantBoundary, StartOnARunningObjectStopsTheOldRunFirst) {
    EXPECT_EQ(supplicant->StartProtocol(), 0);
    EXPECT_EQ(supplicant->StartProtocol(), 0);
    std::vector<std::u16string> lines = trace.Lines();
    auto second =
        std::find(std::find(lines.begin(), lines.end(), u"Entering StartProtocol()\n") + 1,
                  lines.end(), u"Entering StartProtocol()\n");
    ASSERT_NE(second, lines.end());
    auto destroyed = std::find(second, lines.end(), u"Destroyed Eap Connection\n");
    auto exited = std::find(second, lines.end(), u"Exiting FSM::Run()\n");
    auto created = std::find(second, lines.end(), u"Created Eap Connection\n");
    EXPECT_LT(destroyed, created);
    EXPECT_LT(exited, created);
}

// A start that leaves nothing running says so: a mode without a state machine in this build, a
// transport that cannot be opened.
TEST_F(SupplicantBoundary, StartWhereNothingCanRunAnswersFailure) {
    constexpr BYTE kOwn[6] = {0x02, 0, 0, 0, 0, 0x0E}, kAp[6] = {0x02, 0, 0, 0, 0, 0x0A};
    EnrolleeInfo upnp = MakeEnrolleeInfo(kOwn, kAp, "12345670");
    upnp.UseUpnp = true;
    ASSERT_EQ(supplicant->SetEnrolleeInfo(&upnp), 0);
    EXPECT_LT(supplicant->StartProtocol(), 0);
    EXPECT_EQ(LinesWith(trace, u"Exiting FSM::Run()").size(), 0u);  // no machine thread ran

    ISupplicant* external = nullptr;
    ASSERT_EQ(root->CreateSupplicant(SuppMode_ExtReg, &external), 0);
    EXPECT_LT(external->StartProtocol(), 0);
    external->Release();

    // The same run object starts once its record names a transport it has.
    EnrolleeInfo eap = MakeEnrolleeInfo(kOwn, kAp, "12345670");
    ASSERT_EQ(supplicant->SetEnrolleeInfo(&eap), 0);
    EXPECT_EQ(supplicant->StartProtocol(), 0);
}

TEST_F(SupplicantBoundary, MessageExtensionTakesOnlyMessageTypesM1ToM8) {
    const BYTE extension[] = {0x10, 0x49, 0x00, 0x00};
    EXPECT_EQ(supplicant->SetMessageExtension(13, false, extension, sizeof(extension)), 1);
    EXPECT_EQ(supplicant->SetMessageExtension(3, true, extension, sizeof(extension)), 1);
    EXPECT_EQ(supplicant->SetMessageExtension(8, true, extension, sizeof(extension)), 0);
    EXPECT_EQ(supplicant->SetMessageExtension(8, true, nullptr, 0), 0);
}

}  // namespace
}  // namespace wsctest
