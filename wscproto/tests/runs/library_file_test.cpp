// libwscproto.so as a file: what it exports, the version it reports, and the packet ids of its
// first frames.
#include "peer_testing/child_process.h"
#include "run_recorder.h"

#include "wscproto/ISupplicantMain.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

namespace wsctest {
namespace {

// The whole list is compared, so an additional exported symbol fails the test just as a missing
// one does.
TEST(LibraryFile, ExportsOnlyCreateSupplicantMain) {
    std::string symbols;
    ASSERT_EQ(krltest::RunCommand({"nm", "-D", "--defined-only", WSCPROTO_LIBRARY_PATH}, &symbols),
              0);
    std::istringstream lines(symbols);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // nm prints address, type and name, so the name follows the last space: "0000000000001139
        // T CreateSupplicantMain" yields "CreateSupplicantMain".
        names.push_back(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(names, std::vector<std::string>{"CreateSupplicantMain"});
}

TEST(LibraryFile, BuildVersionIsThePackageVersion) {
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    // Starting at -1 makes a part that GetBuildVersion leaves unwritten show up in the comparison.
    int major = -1, minor = -1, build = -1, revision = -1;
    EXPECT_TRUE(root->GetBuildVersion(&major, &minor, &build, &revision));
    EXPECT_EQ((std::vector<int>{major, minor, build, revision}),
              (std::vector<int>{KRL_VERSION_MAJOR, KRL_VERSION_MINOR, KRL_VERSION_PATCH,
                                KRL_VERSION_TWEAK}));
    root->Release();
}

// Collects the packet ids given to SendPacket. The mutex lets frames arrive on another thread than
// the one blocked in WaitFor.
class PacketIds : public ISupplicantListener {
public:
    INT OnEvent(SuppEvent, INT, const BYTE*, UINT) override { return 0; }
    bool SendPacket(const BYTE*, UINT, UINT packetId) override {
        std::lock_guard lock(mutex_);
        ids_.push_back(packetId);
        changed_.notify_all();
        return false;  // the library does not look at it
    }
    // Gives up after 10 seconds and returns whatever has arrived, so a missing frame becomes a
    // failed comparison instead of a hang.
    std::vector<UINT> WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ids_.size() >= count; });
        return ids_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<UINT> ids_;
};

// The only test of this program that sends frames: the library's first frame carries id 1.
TEST(LibraryFile, FirstFramesCarryPacketIdsFromOne) {
    ISupplicantMain* root = CreateSupplicantMain(0x1001);
    ISupplicant* supplicant = nullptr;
    root->CreateSupplicant(SuppMode_Enrollee, &supplicant);
    PacketIds listener;
    supplicant->SetListener(&listener);
    supplicant->StartProtocol();
    supplicant->LinkEvent(SuppLink_Up, nullptr, 0);
    // Taking the link down and up again is expected to bring a second frame, numbered 2 rather
    // than starting over at 1.
    supplicant->LinkEvent(SuppLink_Down, nullptr, 0);
    supplicant->LinkEvent(SuppLink_Up, nullptr, 0);
    EXPECT_EQ(listener.WaitFor(2), (std::vector<UINT>{1, 2}));
    // The listener is a local object, so the protocol is stopped and the supplicant released while
    // it still exists.
    supplicant->StopProtocol();
    supplicant->Release();
    root->Release();
}

}  // namespace
}  // namespace wsctest
