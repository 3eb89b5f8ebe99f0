// The adapter link's one listener behind its reader/writer lock. Every call is forwarded under
// the lock for reading when a listener is registered; registering takes it for writing, so it
// waits for a running call to return.
#pragma once

#include "drvlink/adapter_link.h"
#include "runtime/reader_writer_lock.h"

class CLinkListenerRelay final : public IImdAdapterLinkListener {
public:
    void Set(IImdAdapterLinkListener* listener);

    void OnLinkEapolPacket(const uint8_t* frame, unsigned length) override;
    void OnLinkVendorLogData(const uint8_t* data, unsigned length) override;
    void OnLinkAdapterEvent(int event, const void* data, unsigned length) override;
    void OnLinkTrace(const char16_t* line) override;
    void OnLinkIappPacket(const uint8_t* frame, unsigned length) override;

private:
    template <typename Call>
    void Forward(Call call);

    CPReaderWriterLock lock_;                      // guards listener_
    IImdAdapterLinkListener* listener_ = nullptr;  // read by the link's threads
};
