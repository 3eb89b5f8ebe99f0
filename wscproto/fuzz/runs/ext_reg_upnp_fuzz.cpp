// WLANEvent notifications and action answers from outside into an external-registrar run from
// its start, through the UPnP transport on the scripted fake control point. Input: chunks of
// [kind][length, 2 bytes big-endian][bytes]; an even kind is a WLANEvent value, an odd kind the
// out-argument that the access point's actions answer from then on. The machine handles what
// reaches it before the stop.
#include "supplicant.h"
#include "supplicant_main.h"

#include "upnp/upnp_device.h"
#include "upnp/variant_arguments.h"
#include "upnp_testing/fake_service.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace {

class NullClient : public ISupplicantListener {
public:
    INT OnEvent(SuppEvent, INT, const BYTE*, UINT) override { return 0; }
    bool SendPacket(const BYTE*, UINT, UINT) override { return true; }
};

const BYTE kCredential[] = {0x10, 0x0E, 0x00, 0x06, 0x10, 0x45, 0x00, 0x02, 'N', 'T'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto service =
        upnptest::FakeService::Create(u"urn:wifialliance-org:serviceId:WFAWLANConfig1",
                                      u"urn:schemas-wifialliance-org:service:WFAWLANConfig:1");
    auto device = upnp::Device::Create(
        upnp::DeviceRecord{},
        std::vector<ComPtr<IUPnPService>>{ComPtr<IUPnPService>(service.Get())});
    std::mutex answer_lock;
    std::vector<uint8_t> answer;
    for (const char16_t* action : {u"PutWLANResponse", u"SetSelectedRegistrar"}) {
        service->SetAction(action,
                           [&](const std::vector<ComVariant>&, std::vector<ComVariant>* out) {
                               std::lock_guard<std::mutex> guard(answer_lock);
                               if (!answer.empty())
                                   out->push_back(upnp::MakeByteArray(answer));
                               return S_OK;
                           });
    }

    CSupplicantMain* root = new CSupplicantMain();
    root->AddRef();
    CSupplicant* run = new CSupplicant(root, SuppMode_ExtReg, ScTimerPlan());
    run->AddRef();
    NullClient client;
    run->SetListener(&client);
    EnrolleeInfo info{};
    info.DevicePassword = "12345670";
    info.UpnpDevice = device.Get();
    info.UseUpnp = true;
    run->SetEnrolleeInfo(&info);
    run->SetCredentials(kCredential, sizeof kCredential);
    run->StartProtocol();

    size_t at = 0;
    while (at + 3 <= size) {
        bool event = (data[at] & 1) == 0;
        size_t length = std::min<size_t>((size_t{data[at + 1]} << 8) | data[at + 2], size - at - 3);
        std::vector<uint8_t> bytes(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        if (event) {
            service->FireEvent(u"WLANEvent", upnp::MakeByteArray(bytes));
        } else {
            std::lock_guard<std::mutex> guard(answer_lock);
            answer = bytes;
        }
    }
    run->StopProtocol();
    run->Release();
    root->Release();
    return 0;
}
