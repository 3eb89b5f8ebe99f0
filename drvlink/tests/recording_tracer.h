// Test doubles for the dispatchers: a tracer and listeners that record what reaches them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drvlink/adapter_link.h"
#include "drvlink/imd_main.h"
#include "imd_tracer.h"
#include "listener_call.h"

class RecordingTracer final : public CImdTracer {
public:
    explicit RecordingTracer(int level) { SetTraceLevel(level); }

    std::vector<std::u16string> lines;

private:
    // Stores a copy of the text, so a test can compare it after the dispatcher has returned.
    void DeliverTrace(const char16_t* line) override { lines.emplace_back(line); }
};

// Calls that carry no event code are recorded with -1 in its place, so expected calls in a test
// must use -1 as well.
class RecordingLinkListener final : public IImdAdapterLinkListener {
public:
    std::vector<ListenerCall> calls;

    void OnLinkEapolPacket(const uint8_t* frame, unsigned length) override {
        Record("eapol", -1, frame, length);
    }
    void OnLinkVendorLogData(const uint8_t* data, unsigned length) override {
        Record("vendor", -1, data, length);
    }
    void OnLinkAdapterEvent(int event, const void* data, unsigned length) override {
        Record("event", event, static_cast<const uint8_t*>(data), length);
    }
    void OnLinkTrace(const char16_t* line) override {
        calls.emplace_back("trace", -1, std::vector<uint8_t>{}, line);
    }
    void OnLinkIappPacket(const uint8_t* frame, unsigned length) override {
        Record("iapp", -1, frame, length);
    }

private:
    // Copies the bytes from data up to data + length, so the record does not depend on the
    // caller's buffer afterwards. A length of 0 gives an empty vector.
    void Record(const char* operation, int event, const uint8_t* data, unsigned length) {
        calls.emplace_back(operation, event, std::vector<uint8_t>(data, data + length));
    }
};

class RecordingMainListener final : public IImdMainListener {
public:
    std::vector<ListenerCall> calls;

    // A null name is recorded as empty text with the last field true; an empty name gives the same
    // text with false. Without that field the two would compare equal.
    void OnImdMainEvent(unsigned event, const char16_t* name) override {
        calls.emplace_back("pnp", static_cast<int>(event), std::vector<uint8_t>{},
                           name != nullptr ? name : u"", name == nullptr);
    }
    void OnImdMainTrace(const char16_t* line) override {
        calls.emplace_back("trace", -1, std::vector<uint8_t>{}, line);
    }
};
