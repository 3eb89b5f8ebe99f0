/*
 * Turns an engine event into its printable name by using the event's number as an index into a
 * constant table, so the table must follow the enum's values from 0 without gaps, and an event
 * added in the middle needs its name at the same place.
 */
#include "engine_event_names.h"

const char* EngineEventName(KrlEngineEvents event) {
    static constexpr const char* kNames[] = {
        "KrlEngEvt_None",
        "KrlEngEvt_FailedInitialize",
        "KrlEngEvt_Starting",
        "KrlEngEvt_ScanningForAps",
        "KrlEngEvt_NoCandidateApsFound",
        "KrlEngEvt_SelectedAp",
        "KrlEngEvt_Associating",
        "KrlEngEvt_AssociationFailed",
        "KrlEngEvt_StartProtocol",
        "KrlEngEvt_ProtocolSuccess",
        "KrlEngEvt_ProtocolFailed",
        "KrlEngEvt_MultipleApsInPbMode",
        "KrlEngEvt_ReceivedCredentials",
        "KrlEngEvt_PushButtonTimeout",
        "KrlEngEvt_SupplicantReceivedMsg",
        "KrlEngEvt_SupplicantSentMsg",
        "KrlEngEvt_ProtocolAttemptFailed",
        "KrlEngEvt_ProtocolFailedResetPin",
        "KrlEngEvt_ApInSetupLockedState",
        "KrlEngEvt_Initializing",
        "KrlEngEvt_FailedDeviceInitialize",
        "KrlEngEvt_ProtocolTimeout",
    };
    const int index = static_cast<int>(event);
    // With 22 names, 0 to 21 are valid; -1 or 22 gives "?".
    return index >= 0 && index < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[index]
                                                                                    : "?";
}
