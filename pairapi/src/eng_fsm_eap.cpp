/*
 * Drives a run over the air as a state machine: OnEvent passes each engine event to the member
 * that handler_ points to, and SetHandler switches that member and posts the event that starts the
 * new state. The normal path is Init, Scan, Select, Associate, Final. A failed access point leads
 * back to Select, and an exhausted candidate list leads back to Scan, so the cycle goes on until
 * success, a final failure, a run-wide timeout or Stop. Start must come first, since it sets
 * adapter_, the listener and the Init handler; SEvt_Start then sets the run going.
 */
#include "eng_fsm_eap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "krl_attr_items.h"
#include "krl_attr_list_enum.h"
#include "trace_message.h"
#include "vista_or_later.h"

namespace {

constexpr DWORD kScanWait = 3000;          // ms from the scan request to reading the list
constexpr DWORD kPushButtonWalk = 120000;  // ms a push-button run may take
constexpr int kMaxReassociations = 4;

// The nested list of `attr` in `list`, or none.
ComPtr<IKrlAttrList> NestedList(IKrlAttrList* list, KrlAttr attr) {
    // A null list, a missing attribute, another variant type and a failed QueryInterface all end
    // in a null result, so callers need to test only the pointer.
    ComVariant value;
    ComPtr<IKrlAttrList> nested;
    if (list && list->GetItem(attr, value.Ptr()) == S_OK && value.Get().vt == VT_UNKNOWN &&
        value.Get().punkVal) {
        value.Get().punkVal->QueryInterface(IidOf<IKrlAttrList>, nested.PutVoid());
    }
    return nested;
}

// Tests presence apart from value, so that OrderCandidates compares a password ID only when the
// access point really announces one.
bool HasItem(IKrlAttrList* list, KrlAttr attr) {
    LONG index = -1;
    return list && list->FindItemIndex(0, attr, &index) == S_OK;
}

// What the ordering needs to know of one scan entry, read once so that sorting and duplicate
// removal need not query the attribute lists again.
struct Candidate {
    ComPtr<IKrlAttrList> entry;
    bool password_match;
    DWORD rf_band;
    KrlBytes uuid_e;
};

// Writes two lower-case digits per byte, leading zero included: 0x0a gives "0a". Sixteen bytes
// thus give exactly 32 characters, which the fixed offsets in FindUpnpDeviceName rely on.
std::u16string Hex(const BYTE* bytes, size_t count) {
    std::u16string text;
    for (size_t i = 0; i < count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += static_cast<char16_t>(digits[0]);
        text += static_cast<char16_t>(digits[1]);
    }
    return text;
}

}  // namespace

// Media changes are only translated here. Whether one matters depends on associated_ and
// will_succeed_, which belong to the engine thread, so the Associate state decides.
HRESULT CEngFsmEap::AdapterListener::OnKrlAdapterEvent(KrlAdapterEvent event) {
    if (event == KrlAdptEvt_MediaConnect)
        engine_->PostEvent(SEvt_Associated, 0);
    if (event == KrlAdptEvt_MediaDisconnect)
        engine_->PostEvent(SEvt_Disassociated, 0);
    return S_OK;
}

CEngFsmEap::CEngFsmEap(IKrlEngineHost* engine) : engine_(engine), listener_(engine) {}

CEngFsmEap::~CEngFsmEap() = default;

// Both early failures return before the listener is added. listener_cookie_ is then still 0, and
// Stop does not touch adapter_, which may be null.
HRESULT CEngFsmEap::Start() {
    adapter_ = engine_->OwnAdapter();
    if (!adapter_)
        return E_FAIL;
    if (HRESULT started = engine_->StartSupplicant(); FAILED(started))
        return started;
    const KrlEngineMode mode = engine_->Mode();
    password_id_ = mode == KrlEngMode_JoinNetworkPushbutton ? KrlDevicePasswordID_PushButton
                                                            : KrlDevicePasswordID_Default;
    // A range test on the enumerators: it holds only while the registrar modes lie together
    // between these two, so a mode inserted there becomes a registrar run.
    registrar_run_ = mode >= KrlEngMode_JoinNetworkApPin && mode <= KrlEngMode_ConfigureAp;
    adapter_->AddListener(&listener_, &listener_cookie_);
    associated_ = false;
    // Nothing is posted here; Init waits for the engine's SEvt_Start.
    handler_ = &CEngFsmEap::Init;
    return S_OK;
}

bool CEngFsmEap::Stop() {
    KillAllTimers();
    engine_->StopSupplicant();
    // A nonzero cookie means the listener is registered. Clearing it keeps a second Stop from
    // removing the listener twice.
    if (listener_cookie_ != 0) {
        adapter_->RemoveListener(listener_cookie_);
        listener_cookie_ = 0;
    }
    return true;
}

// The event is queued, not handled here, so the calling handler finishes before the new state
// runs. Event 0 switches the state without waking it.
void CEngFsmEap::SetHandler(Handler handler, int event) {
    handler_ = handler;
    if (event != 0)
        engine_->PostEvent(event, 0);
}

void CEngFsmEap::KillAllTimers() {
    // Must name each timer this mode arms; one left out could still fire after the run has reached
    // Final or been stopped.
    for (int timer : {SEvt_ApProtocolTimeOut, SEvt_PushbuttonTimeout, SEvt_ProtocolTimeout,
                      SEvt_AssociateTimeout, SEvt_AssociateTimeout2, SEvt_GetScanlist}) {
        engine_->KillTimer(timer);
    }
}

// Every way to Final: no timer of the run stays armed and no protocol runs any more, so the run
// reports `result` and nothing after it.
void CEngFsmEap::EnterFinal(int result) {
    KillAllTimers();
    if (ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant())
        supplicant->StopProtocol();
    // Set before the result is posted, because Final accepts only the event that equals this
    // value.
    final_result_ = result;
    SetHandler(&CEngFsmEap::Final, result);
}

// The two timeouts that cover the whole run are taken before the state handler, so they end the
// run whichever state is current and no state has to handle them.
bool CEngFsmEap::OnEvent(const KrlEngineEvent& event) {
    if (event.first == SEvt_PushbuttonTimeout) {
        FinalTimeout(KrlEngEvt_PushButtonTimeout, u"Protocol failed due to Pushbutton timeout\n");
        return true;
    }
    if (event.first == SEvt_ProtocolTimeout) {
        FinalTimeout(KrlEngEvt_ProtocolTimeout, u"Protocol failed due to Protocol timeout\n");
        return true;
    }
    return (this->*handler_)(event);
}

void CEngFsmEap::FinalTimeout(KrlEngineEvents event, const char16_t* trace) {
    TraceMessage(3, trace);
    // The client hears the specific timeout first; the general KrlEngEvt_ProtocolFailed follows
    // when Final takes the posted failure.
    engine_->FireEvent(event, 0, nullptr);
    EnterFinal(SEvt_ProtocolFailure);
}

bool CEngFsmEap::NotInitialized(const KrlEngineEvent&) {
    TraceMessage(2, u"Event with engine not initialized.\n");
    return false;
}

bool CEngFsmEap::Init(const KrlEngineEvent& event) {
    // Nothing to do yet: Associate hands the PIN to the supplicant at the start of each attempt.
    if (event.first == SEvt_PinEntered)
        return true;
    if (event.first != SEvt_Start)
        return false;
    engine_->FireEvent(KrlEngEvt_Starting, 0, nullptr);
    adapter_->BlockUpperProtocols();
    adapter_->Disassociate();
    ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant();
    if (password_id_ == KrlDevicePasswordID_PushButton) {
        engine_->HandPinToSupplicant();
        // Armed once per run and not stopped between candidates, so the 120000 ms cover all scans
        // and attempts together.
        engine_->SetTimer(SEvt_PushbuttonTimeout, kPushButtonWalk);
    } else if (engine_->Mode() == KrlEngMode_ConfigureAp) {
        supplicant->SetCredentials(engine_->Credentials().Get());
    }
    // A timeout of 0 means that the run has no overall limit. Like the push-button timer, this one
    // keeps counting across candidates.
    if (const DWORD timeout = engine_->ProtocolTimeout(); timeout != 0) {
        engine_->SetTimer(SEvt_ProtocolTimeout, timeout);
    }
    // A description set on the engine takes precedence; the adapter's own capabilities are used
    // only when there is none.
    ComPtr<IKrlAttrList> description = engine_->DeviceInfo();
    if (!description)
        adapter_->GetCapabilities(description.Put());
    supplicant->SetDeviceInfo(description.Get());
    SetHandler(&CEngFsmEap::Scan, SEvt_Init);
    return true;
}

bool CEngFsmEap::Scan(const KrlEngineEvent& event) {
    if (event.first == SEvt_Init)
        return StartScan();
    if (event.first == SEvt_GetScanlist)
        return TakeScanList();
    return false;
}

bool CEngFsmEap::StartScan() {
    candidates_.Reset();
    // An access point chosen by the client becomes a list of one and skips the scan. When its
    // attempt fails, Select finds the list used up and returns here, so the same access point is
    // tried again.
    if (ComPtr<IKrlAttrList> client_ap = engine_->ClientAp()) {
        ComPtr<CKrlAttrListEnum> only = CKrlAttrListEnum::Create();
        if (only)
            only->Add(client_ap.Get());
        candidates_ = ComPtr<IKrlAttrListEnum>(only.Get());
        SetHandler(&CEngFsmEap::Select, SEvt_Init);
        return true;
    }
    engine_->FireEvent(KrlEngEvt_ScanningForAps, 0, nullptr);
    // This only requests a scan. The list is read when SEvt_GetScanlist fires 3000 ms later, while
    // the handler stays on Scan.
    adapter_->RefreshApScanlist();
    engine_->SetTimer(SEvt_GetScanlist, kScanWait);
    return true;
}

bool CEngFsmEap::TakeScanList() {
    ComPtr<IKrlAttrListEnum> scan;
    adapter_->GetApScanlist(VARIANT_TRUE, scan.Put());
    // Stays 0 for registrar runs, which take the scan list unfiltered and in its own order; only
    // enrollee runs are ordered and counted.
    int matching = 0;
    candidates_ =
        registrar_run_ || !scan ? scan : OrderCandidates(scan.Get(), password_id_, &matching);
    LONG count = 0;
    if (candidates_)
        candidates_->GetCount(&count);
    if (count == 0) {
        // The handler is still Scan, so the posted SEvt_Init starts another scan. This repeats
        // until an access point turns up, a run-wide timeout fires or the mode is stopped.
        TraceMessage(2, u"No Candidate Aps found in scan\n");
        engine_->FireEvent(KrlEngEvt_NoCandidateApsFound, 0, nullptr);
        engine_->PostEvent(SEvt_Init, 0);
    } else if (password_id_ == KrlDevicePasswordID_PushButton && matching > 1) {
        // With several access points in push-button mode nothing tells which one the user meant,
        // so the run fails rather than joining the first. One device seen on two bands has already
        // been merged by OrderCandidates.
        TraceMessage(3, u"KrlEngine PB Mode failed multiple APs in PB mode\n");
        engine_->FireEvent(KrlEngEvt_MultipleApsInPbMode, 0, nullptr);
        EnterFinal(SEvt_ProtocolFailure);
    } else {
        SetHandler(&CEngFsmEap::Select, SEvt_Init);
    }
    return true;
}

// Filters, orders and merges the entries into a new list. The count covers only the password
// matches, which stand at its front; entries without a match stay behind them as fallbacks.
ComPtr<IKrlAttrListEnum> CEngFsmEap::OrderCandidates(IKrlAttrListEnum* scan, WORD password_id,
                                                     int* matching) {
    TraceMessage(3, u"Prioritize APs for simpleconfig protocol\n");
    std::vector<Candidate> candidates;
    ComPtr<IKrlAttrList> entry;
    while (scan->GetNext(entry.Put()) == S_OK && entry) {
        ComPtr<IKrlAttrList> ies = NestedList(entry.Get(), KrlAttr_SimpleConfigIEs);
        if (!ies) {
            TraceMessage(1, u"Sc Ies not found in AP scaninfo\n");
            continue;
        }
        // Only an access point that says a registrar has been selected is ready to take an
        // enrollee; the rest are dropped, not just ranked lower.
        if (!TrueItem(ies.Get(), KrlAttr_SelectedRegistrar))
            continue;
        const bool match = HasItem(ies.Get(), KrlAttr_DevicePasswordID) &&
                           NumberItem(ies.Get(), KrlAttr_DevicePasswordID) == password_id;
        KrlBytes uuid = BytesItem(ies.Get(), KrlAttr_UUID_E);
        // Brings each UUID to 16 bytes, zero-filling a short one and cutting a long one, so that
        // the comparison below sees equal lengths.
        uuid.resize(16);
        candidates.push_back({entry, match, NumberItem(entry.Get(), KrlAttr_RFBand), uuid});
    }
    // Later entries first, those announcing the mode's password before the others.
    std::reverse(candidates.begin(), candidates.end());
    // The partition must be stable to keep the reversed order within both groups. For a scan A, B,
    // C, D in which A and C match, reversing gives D, C, B, A and the partition gives C, A, D, B.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const Candidate& candidate) { return candidate.password_match; });
    int n = static_cast<int>(std::count_if(candidates.begin(), candidates.end(),
                                           [](const Candidate& c) { return c.password_match; }));
    // One access point announcing push button on two bands with one UUID counts once.
    for (int round = n - 1; password_id == KrlDevicePasswordID_PushButton && round > 0; --round) {
        // The matches fill the first n places and there are at most n - 1 passes, so both entries
        // compared are matches. With two matches on different bands and one UUID, the single pass
        // removes the second and n drops from 2 to 1. The first pair that differs in device or
        // shares a band ends the merging.
        if (candidates[0].rf_band == candidates[1].rf_band ||
            candidates[0].uuid_e != candidates[1].uuid_e) {
            break;
        }
        candidates.erase(candidates.begin() + 1);
        --n;
    }
    *matching = n;
    ComPtr<CKrlAttrListEnum> ordered = CKrlAttrListEnum::Create();
    if (!ordered)
        return {};
    for (const Candidate& candidate : candidates) {
        ordered->Add(candidate.entry.Get());
        if (HasItem(candidate.entry.Get(), KrlAttr_SSID)) {
            TraceMessage(3, u"AP selected for protocol: %s\n",
                         TextItem(candidate.entry.Get(), KrlAttr_SSID).c_str());
        }
    }
    return ComPtr<IKrlAttrListEnum>(ordered.Get());
}

bool CEngFsmEap::Select(const KrlEngineEvent& event) {
    // Each SEvt_Init moves one entry on; the position is kept by candidates_ itself, so a failed
    // attempt only has to post the event again.
    if (event.first != SEvt_Init)
        return false;
    will_succeed_ = false;
    adapter_->Disassociate();
    // Stays false until OnAssociated, so a late disconnect event from the Disassociate above is
    // not counted as a failure of the next attempt.
    associated_ = false;
    current_ap_.Reset();
    if (!candidates_ || candidates_->GetNext(current_ap_.Put()) != S_OK || !current_ap_) {
        // The list is used up: scan again instead of ending the run, since access points may
        // appear or change state meanwhile.
        current_ap_.Reset();
        SetHandler(&CEngFsmEap::Scan, SEvt_Init);
        return true;
    }
    ComBstr ssid(TextItem(current_ap_.Get(), KrlAttr_SSID));
    engine_->FireEvent(KrlEngEvt_SelectedAp, 0, ssid.Get());
    if (registrar_run_) {
        ComPtr<IKrlAttrList> ies = NestedList(current_ap_.Get(), KrlAttr_SimpleConfigIEs);
        // A locked access point refuses setup by a registrar, so no attempt is made. If the client
        // chose it there is no alternative and the run fails; otherwise the next candidate
        // follows.
        if (ies && TrueItem(ies.Get(), KrlAttr_APSetupLocked)) {
            TraceMessage(3, u"KrlEngine, AP is in setup locked state\n");
            engine_->FireEvent(KrlEngEvt_ApInSetupLockedState, 0, nullptr);
            if (engine_->ClientAp()) {
                EnterFinal(SEvt_ProtocolFailure);
            } else {
                engine_->FireEvent(KrlEngEvt_ProtocolAttemptFailed, 0, nullptr);
                SetHandler(&CEngFsmEap::Select, SEvt_Init);
            }
            return true;
        }
    }
    SetHandler(&CEngFsmEap::Associate, SEvt_Init);
    return true;
}

bool CEngFsmEap::Associate(const KrlEngineEvent& event) {
    ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant();
    switch (event.first) {
    case SEvt_Init: {
        engine_->FireEvent(KrlEngEvt_Associating, 0, nullptr);
        engine_->HandPinToSupplicant();
        // The supplicant gets its access point and features and is started before the adapter
        // associates, so that it is already listening when the first protocol message arrives.
        supplicant->SetAp(current_ap_.Get());
        supplicant->SetFeatureValue(KrlSuppFeatureType_LegacyAssociate, 0);
        supplicant->SetFeatureValue(KrlSuppFeatureType_WpsEapolStart, 0);
        supplicant->StartProtocol();
        reassociations_ = 0;
        adapter_->Associate(current_ap_.Get());
        engine_->SetTimer(SEvt_AssociateTimeout, engine_->ApAssociateTimeout());
        return true;
    }
    case SEvt_Associated:
        return OnAssociated();
    case SEvt_ProtocolSuccess:
        // Final receives the success as a newly posted event, after the timers and the protocol
        // have been stopped.
        EnterFinal(SEvt_ProtocolSuccess);
        return true;
    case SEvt_AssociateTimeout:
        // The first timeout may be answered by one more attempt with both legacy features on. That
        // attempt runs on SEvt_AssociateTimeout2, so its expiry goes on to the next candidate and
        // cannot start the fallback again.
        if (reassociations_ == 0 && engine_->LegacyAssociateFallback()) {
            supplicant->StopProtocol();
            supplicant->SetFeatureValue(KrlSuppFeatureType_LegacyAssociate, 1);
            supplicant->SetFeatureValue(KrlSuppFeatureType_WpsEapolStart, 1);
            supplicant->StartProtocol();
            adapter_->Associate(current_ap_.Get());
            engine_->SetTimer(SEvt_AssociateTimeout2, engine_->ApAssociateTimeout());
            return true;
        }
        [[fallthrough]];
    case SEvt_AssociateTimeout2:
        TraceMessage(3, u"KrlEngine Associate Timeout\n");
        NextCandidateAfter(KrlEngEvt_AssociationFailed);
        return true;
    case SEvt_ProtocolFailure:
    case SEvt_ApProtocolTimeOut:
        TraceMessage(3, u"KrlEngine ProtocolAttemptFailed\n");
        NextCandidateAfter(KrlEngEvt_ProtocolAttemptFailed);
        return true;
    case SEvt_Disassociated:
        // A disconnect counts only after this attempt was associated and before success was
        // announced.
        if (associated_ && !will_succeed_) {
            TraceMessage(3, u"KrlEngine Disassociated, try next AP\n");
            associated_ = false;
            NextCandidateAfter(KrlEngEvt_ProtocolAttemptFailed);
        }
        return true;
    case SEvt_ProtocolWillSucceed:
        TraceMessage(3, u"KrlEngine Protocol Will Succeed, ignoring disassociates\n");
        // The link may drop as the protocol closes; from here that no longer costs the attempt.
        // Select clears the flag for the next one.
        will_succeed_ = true;
        return true;
    default:
        return false;
    }
}

// The attempt with the current access point failed: stop its run and take the next candidate.
void CEngFsmEap::NextCandidateAfter(KrlEngineEvents event) {
    // Only the timers of this attempt are stopped. The push-button and overall protocol timers
    // must go on, or each new candidate would extend the run.
    for (int timer : {SEvt_ApProtocolTimeOut, SEvt_AssociateTimeout, SEvt_AssociateTimeout2})
        engine_->KillTimer(timer);
    if (ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant())
        supplicant->StopProtocol();
    engine_->FireEvent(event, 0, nullptr);
    SetHandler(&CEngFsmEap::Select, SEvt_Init);
}

bool CEngFsmEap::OnAssociated() {
    if (!associated_) {
        engine_->KillTimer(SEvt_AssociateTimeout);
        engine_->KillTimer(SEvt_AssociateTimeout2);
        engine_->FireEvent(KrlEngEvt_StartProtocol, 0, nullptr);
        // The time limit for this access point starts with the association, not with the request
        // for it, so slow association does not use up protocol time.
        engine_->SetTimer(SEvt_ApProtocolTimeOut, engine_->ApProtocolTimeout());
        associated_ = true;
        ComPtr<IKrlAttrList> connection;
        // The connection is queried only when the trace level wants it, as it serves nothing else.
        if (TraceWanted(3) && SUCCEEDED(adapter_->GetConnectionInfo(connection.Put())) &&
            connection) {
            TraceAttrList(3, u"Associated with AP:\n %s", connection.Get());
        }
        return true;
    }
    if (IsVistaOrLater()) {
        TraceMessage(3, u"Reassociate event ignored with ndis6\n");
        return true;
    }
    // The count starts at 0 for each attempt: repeats 1, 2 and 3 are tolerated and the fourth
    // gives up this access point.
    if (++reassociations_ >= kMaxReassociations) {
        TraceMessage(3, u"AP exceeded reassociate count, try next AP\n");
        NextCandidateAfter(KrlEngEvt_ProtocolAttemptFailed);
    }
    return true;
}

bool CEngFsmEap::Final(const KrlEngineEvent& event) {
    // Only the result Final was entered for, once: a result of the stopped protocol still queued
    // is not reported after it.
    if (event.first != final_result_)
        return false;
    final_result_ = 0;
    ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant();
    if (event.first == SEvt_ProtocolSuccess) {
        TraceMessage(3, u"KrlEngine ProtocolSuccess\n");
        FindUpnpDeviceName();
        // The results are stored in the engine before the success event fires, so a client that
        // reads them from within the event finds them complete.
        engine_->SetProtocolAp(current_ap_.Get());
        ComPtr<IKrlAttrList> discovery;
        if (supplicant)
            supplicant->GetDiscoveryMessage(discovery.Put());
        engine_->SetDiscoveryMessage(discovery.Get());
        engine_->FireEvent(KrlEngEvt_ProtocolSuccess, 0, nullptr);
    } else {
        TraceMessage(3, u"KrlEngine ProtocolFailed\n");
        engine_->FireEvent(KrlEngEvt_ProtocolFailed, 0, nullptr);
    }
    // Done after success and failure alike, so the PIN does not outlast the run.
    engine_->ForgetSupplicantPin();
    return true;
}

void CEngFsmEap::FindUpnpDeviceName() {
    ComPtr<IKrlAttrList> source;
    // A registrar run takes the UUID from the discovery message exchanged in the protocol; an
    // enrollee run takes it from what the access point announced in the scan.
    if (registrar_run_) {
        if (ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant()) {
            supplicant->GetDiscoveryMessage(source.Put());
        }
    } else {
        source = NestedList(current_ap_.Get(), KrlAttr_SimpleConfigIEs);
    }
    const KrlBytes uuid = BytesItem(source.Get(), KrlAttr_UUID_E);
    if (uuid.size() < 16) {
        TraceMessage(1, u"KrlEngine unable to find upnp device name\n");
        return;
    }
    const std::u16string hex = Hex(uuid.data(), 16);
    // Groups of 8, 4, 4, 4 and 12 digits: the bytes 00 to 0f give
    // uuid:00010203-0405-0607-0809-0a0b0c0d0e0f.
    const std::u16string name = u"uuid:" + hex.substr(0, 8) + u"-" + hex.substr(8, 4) + u"-" +
                                hex.substr(12, 4) + u"-" + hex.substr(16, 4) + u"-" +
                                hex.substr(20);
    engine_->SetUpnpDeviceName(name);
    TraceMessage(3, u"KrlEngine found upnp device name: %s\n", name.c_str());
}
