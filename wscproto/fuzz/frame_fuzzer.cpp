// Received EAPOL frames: classification and parsing never read outside the frame, and a parsed
// body always lies inside the EAP packet.
#include "eapol_frame.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteSpan frame(data, size);
    const DWORD type = ClassifyEapolFrame(frame);
    CScMessagePtr message = ParseEapolFrame(frame);
    if (message->Type() != type || message->Body().size() > size) {
        std::abort();
    }
    if (!message->Body().empty() && (type < ScMsg_M1 || type > ScMsg_WscDone)) {
        std::abort();
    }
    ScBytes shown;
    message->GetBodyWithPlainSettings(shown);
    return 0;
}
