// CEngFsmEap: the engine mode for runs with an access point over the air through the adapter:
// joining a network by push button or PIN (enrollee), and the registrar modes without a UPnP
// device. It blocks the adapter's upper protocols, scans, orders the candidate access points and
// for each in turn associates and runs the registration protocol through the engine's supplicant,
// until a run succeeds, a final failure occurs or the engine stops it.
//
// Everything runs on the engine thread except the adapter listener, which runs on the adapter
// link's receive thread and only posts.
#pragma once

#include "com/com_ptr.h"
#include "krl_eng_mode.h"
#include "no_ref_com_object.h"
#include "pairapi/krl_interfaces.h"

class CKrlAdapter;
class CKrlEngine;

class CEngFsmEap final : public IKrlEngMode {
public:
    explicit CEngFsmEap(CKrlEngine* engine);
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
        explicit AdapterListener(CKrlEngine* engine) : engine_(engine) {}
        HRESULT OnKrlAdapterEvent(KrlAdapterEvent event) override;

    private:
        CKrlEngine* engine_;
    };

    void SetHandler(Handler handler, int event);
    void KillAllTimers();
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

    CKrlEngine* const engine_;
    CKrlAdapter* adapter_object_ = nullptr;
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
};
