// Feeds arbitrary driver reads to the adapter-message and plug-and-play dispatchers and to the
// reader of OID query answers. The first byte picks the reader (and, for OID answers, the room); every trace level is on so that every formatter runs. Everything
// handed to the listeners is read back, so a pointer or length outside the read shows under the
// sanitizers.
#include <cstddef>
#include <cstdint>

#include "adapter_message_dispatch.h"
#include "drvlink/adapter_link.h"
#include "drvlink/imd_main.h"
#include "imd_tracer.h"
#include "oid_answer.h"
#include "pnp_message_dispatch.h"

namespace {

void Touch(const void* data, size_t bytes) {
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        sum = sum + static_cast<const uint8_t*>(data)[i];
    }
}

void TouchText(const char16_t* text) {
    size_t units = 0;
    while (text[units] != 0) {
        ++units;
    }
    Touch(text, units * 2);
}

class FuzzTracer final : public CImdTracer {
public:
    FuzzTracer() { SetTraceLevel(5); }

private:
    void DeliverTrace(const char16_t* line) override { TouchText(line); }
};

class FuzzListener final : public IImdAdapterLinkListener, public IImdMainListener {
public:
    void OnLinkEapolPacket(const uint8_t* frame, unsigned length) override { Touch(frame, length); }
    void OnLinkVendorLogData(const uint8_t* data, unsigned length) override { Touch(data, length); }
    void OnLinkAdapterEvent(int, const void* data, unsigned length) override {
        Touch(data, length);
    }
    void OnLinkTrace(const char16_t* line) override { TouchText(line); }
    void OnLinkIappPacket(const uint8_t* frame, unsigned length) override { Touch(frame, length); }
    void OnImdMainEvent(unsigned, const char16_t* name) override {
        if (name != nullptr) {
            TouchText(name);
        }
    }
    void OnImdMainTrace(const char16_t* line) override { TouchText(line); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    FuzzTracer tracer;
    FuzzListener listener;
    const uint8_t* read = data + 1;
    const size_t bytes = size - 1;
    switch (data[0] % 3) {
    case 0:
        break;
    case 1:
        DispatchPnpMessage(read, bytes, tracer, listener);
        return 0;
    default: {
        const unsigned room = data[0];
        const OidQueryOutcome outcome =
            ReadOidQueryAnswer(driver::ByteView(read, bytes), room, tracer);
        Touch(outcome.data.data(), outcome.data.size());
        if (outcome.data.size() > room) {
            __builtin_trap();  // more data than the caller has room for
        }
        return 0;
    }
    }
    const uint32_t requested = DispatchAdapterMessage(read, bytes, tracer, listener);
    if (requested != 0 &&
        (requested < kMinReceiveBufferBytes || requested > kMaxReceiveBufferBytes)) {
        __builtin_trap();  // a receive-buffer size outside the bounds got through
    }
    return 0;
}
