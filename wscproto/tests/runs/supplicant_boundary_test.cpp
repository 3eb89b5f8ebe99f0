// The library file's boundary as the setup API uses it: the export, the root, the run objects,
// their reference rules and their trace.
#include "run_recorder.h"

#include "wscproto/ISupplicantMain.h"
#include "wscproto/enrollee_info.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wsctest {
namespace {

constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001u);

std::vector<std::u16string> LinesWith(const TraceCapture& trace, const std::u16string& text) {
    std::vector<std::u16string> found;
    for (const std::u16string& line : trace.Lines()) {
        if (line.find(text) != std::u16string::npos) found.push_back(line);
    }
    return found;
}

TEST(SupplicantBoundary, RequestedVersionDecidesWhetherARootIsMade) {
    EXPECT_EQ(CreateSupplicantMain(0x1000), nullptr);
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetVersion(), 0x1001);
    EXPECT_EQ(root->Initialize(), 0);
    EXPECT_EQ(root->Release(), 0u);
}

TEST(SupplicantBoundary, QueryInterfaceAnswersNotImplementedAndWritesNothing) {
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    ISupplicant* supplicant = nullptr;
    ASSERT_EQ(root->CreateSupplicant(SuppMode_Enrollee, &supplicant), 0);
    // The identifier is never looked at: any 16 bytes do.
    alignas(8) const unsigned char anyInterface[16] = {};
    const GUID& iid = *reinterpret_cast<const GUID*>(anyInterface);
    void* untouched = &untouched;
    EXPECT_EQ(root->QueryInterface(iid, &untouched), kNotImplemented);
    EXPECT_EQ(supplicant->QueryInterface(iid, &untouched), kNotImplemented);
    EXPECT_EQ(untouched, &untouched);
    supplicant->Release();
    root->Release();
}

TEST(SupplicantBoundary, CreateSupplicantWithoutOutPointerAnswersTwo) {
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    EXPECT_EQ(root->CreateSupplicant(SuppMode_Enrollee, nullptr), 2);
    root->Release();
}

TEST(SupplicantBoundary, RootOutlivesItsRunObjects) {
    TraceCapture trace;
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    root->SetListener(&trace);
    root->SetTraceLevel(5);
    ISupplicant* supplicant = nullptr;
    root->CreateSupplicant(SuppMode_Enrollee, &supplicant);
    EXPECT_EQ(root->Release(), 1u);
    EXPECT_TRUE(LinesWith(trace, u"~CSupplicantMain").empty());
    EXPECT_EQ(supplicant->Release(), 0u);
    EXPECT_EQ(LinesWith(trace, u"~CSupplicantMain").size(), 1u);
}

// The client uninitialises the root before it goes, while its run objects may still hold the
// root: from then on no trace line reaches the client's sink.
TEST(SupplicantBoundary, UnInitializeDetachesTheTraceSink) {
    TraceCapture trace;
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    root->SetListener(&trace);
    root->SetTraceLevel(5);
    ISupplicant* supplicant = nullptr;
    root->CreateSupplicant(SuppMode_Enrollee, &supplicant);
    EXPECT_EQ(root->UnInitialize(), 0);
    root->Release();
    size_t before = trace.Lines().size();
    supplicant->StopProtocol();
    supplicant->Release();
    EXPECT_EQ(trace.Lines().size(), before);
}

TEST(SupplicantBoundary, StopOnAnIdleRunOnlyTracesItsTwoLines) {
    TraceCapture trace;
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    root->SetTraceLevel(5);
    ISupplicant* supplicant = nullptr;
    root->CreateSupplicant(SuppMode_Enrollee, &supplicant);
    root->SetListener(&trace);
    EXPECT_EQ(supplicant->StopProtocol(), 0);
    EXPECT_EQ(trace.Lines(), (std::vector<std::u16string>{u"Entering StopProtocol()\n", u"Exiting StopProtocol()\n"}));
    root->SetListener(nullptr);
    supplicant->Release();
    root->Release();
}

TEST(SupplicantBoundary, StartOnARunningObjectStopsTheOldRunFirst) {
    TraceCapture trace;
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    root->SetListener(&trace);
    root->SetTraceLevel(5);
    ISupplicant* supplicant = nullptr;
    root->CreateSupplicant(SuppMode_Enrollee, &supplicant);
    EXPECT_EQ(supplicant->StartProtocol(), 0);
    EXPECT_EQ(supplicant->StartProtocol(), 0);
    std::vector<std::u16string> lines = trace.Lines();
    auto second = std::find(std::find(lines.begin(), lines.end(), u"Entering StartProtocol()\n") + 1, lines.end(),
                            u"Entering StartProtocol()\n");
    ASSERT_NE(second, lines.end());
    auto destroyed = std::find(second, lines.end(), u"Destroyed Eap Connection\n");
    auto exited = std::find(second, lines.end(), u"Exiting FSM::Run()\n");
    auto created = std::find(second, lines.end(), u"Created Eap Connection\n");
    EXPECT_LT(destroyed, created);
    EXPECT_LT(exited, created);
    supplicant->Release();
    root->Release();
}

TEST(SupplicantBoundary, MessageExtensionTakesOnlyMessageTypesM1ToM8) {
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    ISupplicant* supplicant = nullptr;
    root->CreateSupplicant(SuppMode_Enrollee, &supplicant);
    const BYTE extension[] = {0x10, 0x49, 0x00, 0x00};
    EXPECT_EQ(supplicant->SetMessageExtension(13, false, extension, sizeof(extension)), 1);
    EXPECT_EQ(supplicant->SetMessageExtension(3, true, extension, sizeof(extension)), 1);
    EXPECT_EQ(supplicant->SetMessageExtension(8, true, extension, sizeof(extension)), 0);
    EXPECT_EQ(supplicant->SetMessageExtension(8, true, nullptr, 0), 0);
    supplicant->Release();
    root->Release();
}

}  // namespace
}  // namespace wsctest
