// CEngFsmEap: the engine mode for runs with an access point over the air through the adapter:
// joining a network by push button or PIN (enrollee), and the registrar modes without a UPnP
// device. It blocks the adapter's upper protocols, scans, orders the candidate access points and
// for each in turn associates and runs the registration protocol through the engine's supplicant,
// until a run succeeds, a final failure occurs or the engine stops it. It reaches the engine only
// through IKrlEngineHost.
//
// Everything runs on the engine thread except the adapter listener, which runs on the adapter
// link's receive thread and only posts.
#pragma once

#include "com/com_ptr.h"
#include "krl_eng_mode.h"
#include "krl_engine_host.h"
#include "no_ref_com_object.h"
#include "pairapi/krl_interfaces.h"

class CEngFsmEap final : public IKrlEngMode {
public:
    explicit CEngFsmEap(IKrlEngineHost* engine);
    ~CEngFsmEap() override;

    HRESULT Start() override;
    bool OnEvent(const KrlEngineEvent& event) override;
    bool Stop() override;

    // The scan entries that are candidates of an enrollee run, best first, and how many of them
    // announce `password_id` (kept apart for tests).
    static ComPtr<IKrlAttrListEnum> OrderCandidates(IKrlAttrListEnum* scan, WORD password_id,
                                                    int* matching);

private:
    using Handler = bool (CEngFsmEap::*)(const KrlEngineEvent& event);

    class AdapterListener final : public NoRefComObject<IKrlAdapterListener> {
    public:
        explicit AdapterListener(IKrlEngineHost* engine) : engine_(engine) {}
        HRESULT OnKrlAdapterEvent(KrlAdapterEvent event) override;

    private:
        IKrlEngineHost* engine_;
    };

    void SetHandler(Handler handler, int event);
    void KillAllTimers();
    void EnterFinal(int result);
    void FinalTimeout(KrlEngineEvents event, const char16_t* trace);
    void NextCandidateAfter(KrlEngineEvents event);
    void FindUpnpDeviceName();

    bool NotInitialized(const KrlEngineEvent& event);
    bool Init(const KrlEngineEvent& event);
    bool Scan(const KrlEngineEvent& event);
    bool Select(const KrlEngineEvent& event);
    bool Associate(const KrlEngineEvent& event);
    bool Final(const KrlEngineEvent& event);

    bool StartScan();
    bool TakeScanList();
    bool OnAssociated();

    IKrlEngineHost* const engine_;
    IKrlAdapter2* adapter_ = nullptr;  // the engine's, no reference of its own
    AdapterListener listener_;
    Handler handler_ = &CEngFsmEap::NotInitialized;
    ComPtr<IKrlAttrListEnum> candidates_;
    ComPtr<IKrlAttrList> current_ap_;
    LONG listener_cookie_ = 0;
    WORD password_id_ = 0;
    bool registrar_run_ = false;
    bool associated_ = false;
    int reassociations_ = 0;
    bool will_succeed_ = false;
    int final_result_ = 0;  // the result Final reports, 0 once reported
};
