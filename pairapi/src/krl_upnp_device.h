// CKrlUpnpDevice, the client's handle of one access point's UPnP device, named by its unique
// device name (UDN). The device is searched through the UPnP control point (the class
// UPnPDeviceFinder), first by UDN and then among all devices of the WFA device type, either when
// the object is made with the connect flag or on first use; once found it is kept.
#pragma once

#include <mutex>
#include <string>

#include "com/object_base.h"
#include "pairapi/krl_interfaces.h"
#include "upnp/upnp.h"

class CKrlUpnpDevice final : public ComObject<CKrlUpnpDevice, IKrlUpnpDevice> {
public:
    static constexpr bool kAnswersIdentityQuery = true;
    // The implementation behind a client's IKrlUpnpDevice; null for any other object.
    static CKrlUpnpDevice* FromInterface(IUnknown* device);

    // The WSC service of the device, searching for the device first when it has not been found.
    HRESULT GetService(IUPnPService** service);
    // The device, referenced, searching for it first when it has not been found.
    HRESULT GetDevice(IUPnPDevice** device);
    // Searches for the device: S_OK when found, E_FAIL when no device answers to the name, or the
    // result of creating the device finder.
    HRESULT InitializeDevice();

private:
    friend class ComObject<CKrlUpnpDevice, IKrlUpnpDevice>;
    explicit CKrlUpnpDevice(std::u16string name) : name_(std::move(name)) {}

    HRESULT FindDevice(ComPtr<IUPnPDevice>* found);
    // Runs InitializeDevice when no device has been found yet; under the lock.
    HRESULT EnsureDevice();

    const std::u16string name_;
    std::mutex device_lock_;  // guards device_; held across a search, so searches run one at a time
    ComPtr<IUPnPDevice> device_;
};

// A new device object for `name`; with `connect` the device is searched at once and a failed
// search discards the object. The out-pointer is null on failure.
HRESULT CreateKrlUpnpDevice(BSTR name, bool connect, IKrlUpnpDevice** device);
