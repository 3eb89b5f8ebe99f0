/*
 * Runs one protocol session for a client by tying together a state machine, the network layer and
 * the client's listener. StartProtocol creates the machine, opens the connection with it as
 * listener and then initializes it; StopProtocol takes these apart in reverse. This object is
 * itself the listener that m_netIo calls, and OnEvent and SendPacket pass those calls on to
 * m_listener under m_listenerLock. Frames and link changes from the client are let through only
 * while m_running is set.
 */
#include "supplicant.h"

#include "fsm_sc_config_ap.h"
#include "fsm_sc_enrollee.h"

#include "win32/errors.h"

#include <new>

CSupplicant::CSupplicant(CSupplicantMain* root, SuppMode mode, const ScTimerPlan& timers)
    : m_root(root), m_tracer(root), m_mode(mode), m_timers(timers), m_netIo(root, this, m_protocol) {
    m_protocol.SetTracer(m_tracer);
    ClearEnrolleeInfo(m_device);
}

CSupplicant::~CSupplicant() {
    m_tracer->Trace(SC_TRACE_DETAIL, u"Entering ~Supplicant()");
    if (m_running) StopProtocol();
}

HRESULT CSupplicant::QueryInterface(const GUID&, void**) { return E_NOTIMPL; }

ULONG CSupplicant::AddRef() { return ++m_references; }

ULONG CSupplicant::Release() {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    ULONG count = --m_references;
    if (count == 0) delete this;
    return count;
}

INT CSupplicant::SetListener(ISupplicantListener* listener) {
    m_tracer->Trace(SC_TRACE_DETAIL, u"Entering SetListener()");
    // OnEvent and SendPacket hold the read lock during their calls, so once this returns the
    // former listener is no longer being called and may be released.
    CWriteLockGuard guard(&m_listenerLock, INFINITE);
    m_listener = listener;
    return 0;
}

INT CSupplicant::SetEnrolleeInfo(const EnrolleeInfo* info) {
    m_tracer->Trace(SC_TRACE_DETAIL, u"Entering SetEnrolleeInfo()");
    if (info == nullptr) return 2;
    CopyEnrolleeInfo(m_device, *info);
    return 0;
}

std::unique_ptr<CFsmSc> CSupplicant::MakeStateMachine() {
    switch (m_mode) {
    case SuppMode_Enrollee:
        return std::make_unique<CFsmScEnrollee>(m_tracer, this, m_protocol, m_device, m_netIo, m_timers);
    case SuppMode_ExtReg:
        m_tracer->Trace(SC_TRACE_ERROR, u"StartProtocol(): no state machine for mode %d in this build", m_mode);
        return nullptr;
    default:  // every other value runs as SuppMode_ConfigAp
        return std::make_unique<CFsmScConfigAp>(m_tracer, this, m_protocol, m_device, m_netIo, m_timers);
    }
}

// A run still in progress is stopped first. The machine must exist before the connection, which
// takes it as its listener, and Initialize comes last so that whatever the machine sends from
// there finds the connection in place. When the mode has no machine, no connection is opened and
// m_running stays false.
INT CSupplicant::StartProtocol() {
    m_tracer->Trace(SC_TRACE_DETAIL, u"Entering StartProtocol()");
    if (m_running) StopProtocol();
    try {
        m_stateMachine = MakeStateMachine();
        if (!m_stateMachine) return 0;
        m_netIo.OpenConnection(m_device, m_stateMachine.get());
        m_stateMachine->Initialize();
    } catch (const std::bad_alloc&) {
        m_tracer->Trace(SC_TRACE_ERROR, u"StartProtocol() failed: out of memory");
        // Clears away whatever was built before memory ran out; StopProtocol copes with a missing
        // machine or connection.
        StopProtocol();
        return 0;
    }
    m_running = true;
    return 0;
}

INT CSupplicant::StopProtocol() {
    m_tracer->Trace(SC_TRACE_DETAIL, u"Entering StopProtocol()");
    m_running = false;
    // The connection goes first, so that no frame or link change reaches the machine any more.
    m_netIo.CloseConnection();
    if (m_stateMachine) {
        // The machine is stopped before it is destroyed, and by now no connection holds a pointer
        // to it.
        m_stateMachine->Stop();
        m_stateMachine.reset();
    }
    m_tracer->Trace(SC_TRACE_DETAIL, u"Exiting StopProtocol()");
    return 0;
}

INT CSupplicant::SetCredentials(const BYTE* data, UINT length) {
    // Null data is accepted only with length 0, which empties the stored credentials.
    if (data == nullptr && length != 0) return 2;
    m_device.Credentials.assign(data, data + length);
    return 0;
}

INT CSupplicant::PacketReceived(const BYTE* frame, UINT length) {
    if (m_running) m_netIo.PacketReceived(frame, length);
    return 0;
}

INT CSupplicant::LinkEvent(SuppLink state, const void* data, UINT length) {
    if (m_running) m_netIo.LinkEvent(state, data, length);
    return 0;
}

INT CSupplicant::SetMessageExtension(INT messageType, bool encryptedSettings, const BYTE* data, UINT length) {
    // The sign is tested before the cast, since -1 would otherwise become the message type
    // 0xFFFFFFFF. Result 1 means there is no extension buffer for this type and encryption choice,
    // 2 means null data with a nonzero length.
    ScBytes* extension =
        messageType < 0 ? nullptr : m_device.ExtensionBuffer(static_cast<DWORD>(messageType), encryptedSettings);
    if (extension == nullptr) return 1;
    if (data == nullptr && length != 0) return 2;
    extension->assign(data, data + length);
    return 0;
}

INT CSupplicant::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    // Held through the call so that SetListener cannot swap the listener while it is in use.
    CReadLockGuard guard(&m_listenerLock, INFINITE);
    return m_listener != nullptr ? m_listener->OnEvent(kind, code, data, length) : 0;
}

bool CSupplicant::SendPacket(const BYTE* frame, UINT length, UINT packetId) {
    CReadLockGuard guard(&m_listenerLock, INFINITE);
    if (m_listener != nullptr) m_listener->SendPacket(frame, length, packetId);
    return true;
}
