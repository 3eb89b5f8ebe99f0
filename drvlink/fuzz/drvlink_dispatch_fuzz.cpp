// Feeds arbitrary driver reads to the adapter-message and plug-and-play dispatchers. The first
// byte picks the dispatcher; every trace level is on so that every formatter runs.
#include <cstddef>
#include <cstdint>

#include "adapter_message_dispatch.h"
#include "drvlink/adapter_link.h"
#include "drvlink/imd_main.h"
#include "imd_tracer.h"
#include "pnp_message_dispatch.h"

namespace {

class FuzzTracer final : public CImdTracer {
public:
    FuzzTracer() { SetTraceLevel(5); }

private:
    void DeliverTrace(const char16_t* line) override { Touch(line, 2); }

public:
    // Reads every byte handed out, so that an out-of-range pointer shows under the sanitizers.
    static void Touch(const void* data, size_t bytes)
    {
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < bytes; ++i) {
            sum = sum + static_cast<const uint8_t*>(data)[i];
        }
        (void)sum;
    }
};

size_t TextBytes(const char16_t* text)
{
    size_t units = 0;
    while (text[units] != 0) {
        ++units;
    }
    return units * 2;
}

class FuzzListener final : public IImdAdapterLinkListener, public IImdMainListener {
public:
    void OnLinkEapolPacket(const uint8_t* frame, unsigned length) override { FuzzTracer::Touch(frame, length); }
    void OnLinkVendorLogData(const uint8_t* data, unsigned length) override { FuzzTracer::Touch(data, length); }
    void OnLinkAdapterEvent(int, const void* data, unsigned length) override { FuzzTracer::Touch(data, length); }
    void OnLinkTrace(const char16_t* line) override { FuzzTracer::Touch(line, TextBytes(line)); }
    void OnLinkIappPacket(const uint8_t* frame, unsigned length) override { FuzzTracer::Touch(frame, length); }
    void OnImdMainEvent(unsigned, const char16_t* name) override
    {
        if (name != nullptr) {
            FuzzTracer::Touch(name, TextBytes(name));
        }
    }
    void OnImdMainTrace(const char16_t* line) override { FuzzTracer::Touch(line, TextBytes(line)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    FuzzTracer tracer;
    FuzzListener listener;
    const uint32_t requested = (data[0] & 1) == 0
                                   ? DispatchAdapterMessage(data + 1, size - 1, tracer, listener)
                                   : (DispatchPnpMessage(data + 1, size - 1, tracer, listener), 0u);
    if (requested != 0 && (requested < kMinReceiveBufferBytes || requested > kMaxReceiveBufferBytes)) {
        __builtin_trap();
    }
    return 0;
}
