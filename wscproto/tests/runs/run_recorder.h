// Test side of a run: records the events a run reports and the trace lines of the library, and
// lets a test wait for the run's result.
#pragma once

#include "wscproto/ISupplicantMain.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace wsctest {

struct RecordedEvent {
    SuppEvent kind;
    INT code;
    std::vector<uint8_t> data;
};

class RunRecorder {
public:
    // Called on the run's state-machine thread for every event, after it was recorded; a test
    // may hold the machine there. Set before the run starts.
    using Hook = std::function<void(const RecordedEvent&)>;
    void SetHook(Hook hook) { hook_ = std::move(hook); }

    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length);

    // The code of the first result, or 0 when none arrived within the limit.
    INT WaitForResult(std::chrono::milliseconds limit);
    // Waits until an event of the kind and code has been recorded.
    bool WaitForEvent(SuppEvent kind, INT code, std::chrono::milliseconds limit);
    std::vector<RecordedEvent> Events() const;
    std::vector<INT> Results() const;
    // Message types reported with the kind, in order.
    std::vector<INT> Messages(SuppEvent kind) const;
    // The data of the last SuppEvent_CredentialsRaw, empty when none arrived.
    std::vector<uint8_t> Credentials() const;

private:
    bool HasEvent(SuppEvent kind, INT code) const;

    Hook hook_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RecordedEvent> events_;
};

// A run's client that records the run's events and sends no frames (a UPnP run has none).
class RecordingClient : public ISupplicantListener {
public:
    explicit RecordingClient(RunRecorder& recorder) : recorder_(recorder) {}
    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override {
        return recorder_.OnEvent(kind, code, data, length);
    }
    bool SendPacket(const BYTE*, UINT, UINT) override { return true; }

private:
    RunRecorder& recorder_;
};

// Collects every trace line of a root.
class TraceCapture : public ISupplicantMainListener {
public:
    void OnSupplicantMainTrace(const WCHAR* line) override;
    std::vector<std::u16string> Lines() const;
    // Waits until a line holding the text has arrived.
    bool WaitForLine(const std::u16string& text, std::chrono::milliseconds limit);
    // All lines joined, as UTF-8.
    std::string Text() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::u16string> lines_;
};

// The bytes of every packet-dump line of a trace, joined, so that a secret split over two lines
// is still found.
std::string DumpedBytes(const std::string& trace);

// One TLV appended to a run of them.
void PutTlv(std::vector<uint8_t>& out, uint16_t type, std::span<const uint8_t> value);
// One TLV whose value is the text's bytes.
void PutText(std::vector<uint8_t>& out, uint16_t type, const std::string& text);

// The value of the first attribute of `type` in a run of TLVs; false when there is none or a
// length runs past the end.
bool FindAttribute(const std::vector<uint8_t>& tlvs, uint16_t type, std::vector<uint8_t>* value);

}  // namespace wsctest
