// Whole sequences of EAP frames from an access point into one run of SC_FUZZ_MODE (the enrollee
// or the access-point configuration), from its start: every state the frames reach must take
// them or refuse them without reading outside them.
//
// Input: records of {16-bit big-endian length, frame}; a record cut short ends the input. Each
// frame's addresses are set to ours and the access point's, so that the transport takes it. After
// the last frame the link goes down, and the run's timers are short, so every run ends with a
// result soon after its frames; the iteration waits for it, since stopping a run drops what its
// queue still holds. The frames are handled long before the first timer runs out.
#include "enrollee_setup.h"
#include "supplicant.h"
#include "supplicant_main.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#ifndef SC_FUZZ_MODE
#error "SC_FUZZ_MODE names the run's mode"
#endif

namespace {

constexpr BYTE kOwnMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0E};
constexpr BYTE kApMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0A};
constexpr ScTimerPlan kTimers{.retransmit = 10, .state = 20, .overall = 40};
constexpr auto kResultWait = std::chrono::seconds(2);

// Reads what the run hands out and wakes the iteration at the run's result.
class Sink final : public ISupplicantListener {
public:
    INT OnEvent(SuppEvent kind, INT, const BYTE* data, UINT length) override {
        Touch(data, length);
        if (kind == SuppEvent_ProtocolResult) {
            std::lock_guard lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        }
        return 0;
    }
    bool SendPacket(const BYTE* frame, UINT length, UINT) override {
        Touch(frame, length);
        return true;
    }
    void WaitForResult() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kResultWait, [&] { return ended_; });
    }

private:
    static void Touch(const BYTE* data, UINT length) {
        volatile BYTE sum = 0;
        for (UINT i = 0; data != nullptr && i < length; ++i)
            sum = sum + data[i];
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
};

CSupplicantMain& Root() {
    static CSupplicantMain* root = [] {
        auto* made = new CSupplicantMain();  // lives for the process
        made->AddRef();
        return made;
    }();
    return *root;
}

std::vector<std::vector<BYTE>> Frames(const uint8_t* data, size_t size) {
    std::vector<std::vector<BYTE>> frames;
    for (size_t offset = 0; offset + 2 <= size;) {
        const size_t length = static_cast<size_t>(data[offset] << 8 | data[offset + 1]);
        offset += 2;
        if (length > size - offset)
            break;
        std::vector<BYTE> frame(data + offset, data + offset + length);
        if (frame.size() >= 12) {
            std::memcpy(frame.data(), kOwnMac, 6);
            std::memcpy(frame.data() + 6, kApMac, 6);
        }
        frames.push_back(std::move(frame));
        offset += length;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::vector<BYTE>> frames = Frames(data, size);
    const EnrolleeInfo info = SC_FUZZ_MODE == SuppMode_Enrollee
                                  ? wsctest::MakeEnrolleeInfo(kOwnMac, kApMac, "12345670")
                                  : wsctest::MakeRegistrarInfo(kOwnMac, kApMac, "12345670");
    Sink sink;
    auto* run = new CSupplicant(&Root(), SC_FUZZ_MODE, kTimers);
    run->AddRef();
    run->SetListener(&sink);
    run->SetEnrolleeInfo(&info);
    run->StartProtocol();
    run->LinkEvent(SuppLink_Up, nullptr, 0);
    for (const std::vector<BYTE>& frame : frames)
        run->PacketReceived(frame.data(), static_cast<UINT>(frame.size()));
    run->LinkEvent(SuppLink_Down, nullptr, 0);
    sink.WaitForResult();
    run->StopProtocol();
    run->Release();
    return 0;
}
