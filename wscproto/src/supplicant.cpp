/*
 * Runs one registration at a time for a client: a start builds the state machine for the mode,
 * opens the network front on it and then starts its thread, and a stop undoes this in a fixed
 * order. Frames and link changes are passed on only while a run is active, and events and outgoing
 * frames go back through the listener under a read lock. Device details set beforehand live in one
 * record that the machine is built on.
 */
#include "supplicant.h"

#include "fsm_sc_config_ap.h"
#include "fsm_sc_enrollee.h"
#include "fsm_sc_ext_reg.h"

#include "win32/errors.h"

#include <new>

CSupplicant::CSupplicant(CSupplicantMain* root, SuppMode mode, const ScTimerPlan& timers)
    : root_(root), tracer_(root), mode_(mode), timers_(timers), net_io_(root, this, protocol_) {
    protocol_.SetTracer(tracer_);
    ClearEnrolleeInfo(device_);
}

CSupplicant::~CSupplicant() {
    tracer_->Trace(SC_TRACE_DETAIL, u"Entering ~Supplicant()");
    if (running_)
        StopProtocol();
}

HRESULT CSupplicant::QueryInterface(const GUID&, void**) {
    return E_NOTIMPL;
}

ULONG CSupplicant::AddRef() {
    // The count starts at zero, so the creator must take the first reference.
    return ++references_;
}

ULONG CSupplicant::Release() {
    // The count is kept in a local because the member is gone after delete this.
    ULONG count = --references_;
    if (count == 0)
        delete this;
    return count;
}

INT CSupplicant::SetListener(ISupplicantListener* listener) {
    tracer_->Trace(SC_TRACE_DETAIL, u"Entering SetListener()");
    // Waits for callbacks in progress, so once this returns the former listener is no longer being
    // called.
    CWriteLockGuard guard(&listener_lock_, INFINITE);
    listener_ = listener;
    return 0;
}

INT CSupplicant::SetEnrolleeInfo(const EnrolleeInfo* info) {
    tracer_->Trace(SC_TRACE_DETAIL, u"Entering SetEnrolleeInfo()");
    if (info == nullptr)
        return 2;
    CopyEnrolleeInfo(device_, *info);
    return 0;
}

std::unique_ptr<CFsmSc> CSupplicant::MakeStateMachine() {
    switch (mode_) {
    case SuppMode_Enrollee:
        return std::make_unique<CFsmScEnrollee>(tracer_, this, protocol_, device_, net_io_,
                                                timers_);
    case SuppMode_ExtReg:
        // Its enrollees reach it only through the access point's relay.
        if (!device_.UseUpnp) {
            tracer_->Trace(SC_TRACE_ERROR,
                           u"StartProtocol(): the external registrar needs UseUpnp");
            return nullptr;
        }
        return std::make_unique<CFsmScExtReg>(tracer_, this, protocol_, device_, net_io_, timers_);
    default:  // every other value runs as SuppMode_ConfigAp
        return std::make_unique<CFsmScConfigAp>(tracer_, this, protocol_, device_, net_io_,
                                                timers_);
    }
}

INT CSupplicant::StartProtocol() {
    tracer_->Trace(SC_TRACE_DETAIL, u"Entering StartProtocol()");
    // Starting again while a run is active ends that run first.
    if (running_)
        StopProtocol();
    try {
        state_machine_ = MakeStateMachine();
        if (!state_machine_)
            return E_FAIL;
        // The connection needs the machine to deliver to, so the machine is built first; its
        // thread starts last. Each failure goes through StopProtocol, which also copes with a
        // half-finished start.
        if (!net_io_.OpenConnection(device_, state_machine_.get())) {
            tracer_->Trace(SC_TRACE_ERROR, u"StartProtocol() failed: no connection");
            StopProtocol();
            return E_FAIL;
        }
        if (!state_machine_->Initialize()) {
            tracer_->Trace(SC_TRACE_ERROR, u"StartProtocol() failed: no state machine thread");
            StopProtocol();
            return E_FAIL;
        }
    } catch (const std::bad_alloc&) {
        // Caught here so that the exception does not leave the interface; the client gets an error
        // code instead.
        tracer_->Trace(SC_TRACE_ERROR, u"StartProtocol() failed: out of memory");
        StopProtocol();
        return E_OUTOFMEMORY;
    }
    running_ = true;
    return 0;
}

INT CSupplicant::StopProtocol() {
    tracer_->Trace(SC_TRACE_DETAIL, u"Entering StopProtocol()");
    // Cleared first, so that new PacketReceived and LinkEvent calls are dropped while the run is
    // taken down.
    running_ = false;
    // The connection goes first, so that no frame or link change reaches the machine any more.
    net_io_.CloseConnection();
    if (state_machine_) {
        // The machine is stopped before it is destroyed.
        state_machine_->Stop();
        state_machine_.reset();
    }
    tracer_->Trace(SC_TRACE_DETAIL, u"Exiting StopProtocol()");
    return 0;
}

INT CSupplicant::SetCredentials(const BYTE* data, UINT length) {
    if (data == nullptr && length != 0)
        return 2;
    // Null with a length of zero is allowed and clears the credentials.
    device_.Credentials.assign(data, data + length);
    return 0;
}

INT CSupplicant::PacketReceived(const BYTE* frame, UINT length) {
    if (running_)
        net_io_.PacketReceived(frame, length);
    return 0;
}

INT CSupplicant::LinkEvent(SuppLink state, const void* data, UINT length) {
    if (running_)
        net_io_.LinkEvent(state, data, length);
    return 0;
}

INT CSupplicant::SetMessageExtension(INT messageType, bool encryptedSettings, const BYTE* data,
                                     UINT length) {
    // A negative type would turn into a huge DWORD, so it is ruled out before the cast. Result 1
    // means that there is no buffer for this type and encryption choice, 2 that the data pointer
    // is null with a nonzero length.
    ScBytes* extension = messageType < 0 ? nullptr
                                         : device_.ExtensionBuffer(static_cast<DWORD>(messageType),
                                                                   encryptedSettings);
    if (extension == nullptr)
        return 1;
    if (data == nullptr && length != 0)
        return 2;
    extension->assign(data, data + length);
    return 0;
}

INT CSupplicant::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    CReadLockGuard guard(&listener_lock_, INFINITE);
    // Without a listener an event counts as handled and gives 0, whereas SendPacket reports false
    // because the frame went nowhere.
    return listener_ != nullptr ? listener_->OnEvent(kind, code, data, length) : 0;
}

bool CSupplicant::SendPacket(const BYTE* frame, UINT length, UINT packetId) {
    CReadLockGuard guard(&listener_lock_, INFINITE);
    return listener_ != nullptr && listener_->SendPacket(frame, length, packetId);
}
