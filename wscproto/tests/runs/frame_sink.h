// The run side of a relay that only takes frames: each frame given to PacketReceived is handed
// on, so that one end of a relay (a bridge, a wire) can deliver into the other.
#pragma once

#include "win32/errors.h"
#include "wscproto/ISupplicantMain.h"

#include <functional>

namespace wsctest {

class FrameSink : public ISupplicant {
public:
    explicit FrameSink(std::function<void(const BYTE*, UINT)> deliver) : deliver_(deliver) {}
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    INT SetListener(ISupplicantListener*) override { return 0; }
    INT SetEnrolleeInfo(const EnrolleeInfo*) override { return 0; }
    INT StartProtocol() override { return 0; }
    INT StopProtocol() override { return 0; }
    INT SetCredentials(const BYTE*, UINT) override { return 0; }
    INT PacketReceived(const BYTE* frame, UINT length) override {
        deliver_(frame, length);
        return 0;
    }
    INT LinkEvent(SuppLink, const void*, UINT) override { return 0; }
    INT SetMessageExtension(INT, bool, const BYTE*, UINT) override { return 0; }

private:
    std::function<void(const BYTE*, UINT)> deliver_;
};

}  // namespace wsctest
