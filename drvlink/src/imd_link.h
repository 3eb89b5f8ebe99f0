// The root object of drvlink: the driver's device, adapter enumeration, adapter links, and a
// plug-and-play thread that reports adapter arrival and removal to the listeners.
//
// Threads: client threads call the operations (Initialize and UnInitialize one at a time); the
// plug-and-play thread (Run) reads the root handle and calls the listeners, holding a reference
// on the root while it runs. The trace level is an atomic; the listeners have their own lock.
#pragma once

#include <string>

#include "drvlink/imd_main.h"
#include "imd_tracer.h"
#include "main_listener_list.h"
#include "ref_managed.h"
#include "runtime/kernel_objects.h"
#include "runtime/os_thread.h"
#include "win32/types.h"

class CImdLink final : public CRefManaged<IImdMain>, public IRunnable, private CImdTracer {
public:
    CImdLink();

    int GetVersion() override;
    bool GetBuildVersion(int* major, int* minor, int* build, int* revision) override;
    void SetTraceLevel(int level, int driverLevel) override;
    void RegisterListener(IImdMainListener* listener) override;
    bool UnregisterListener(IImdMainListener* listener) override;
    bool Initialize(const char16_t* deviceName, bool enableEvents) override;
    void UnInitialize() override;
    IAdapterInfoIter* EnumAdapters() override;
    IImdAdapterLink* CreateAdapterLink(IAdapterInfo* info) override;
    void Configure(int first, int second) override;

    DWORD Run() override;  // plug-and-play thread

private:
    ~CImdLink() override;

    void DeliverTrace(const char16_t* line) override;

    void Stop(bool threadMayRun);
    void SendConfigure();
    void SetRouting(uint32_t mask);
    void ReadPnpMessages();

    bool initialized_ = false;
    bool events_enabled_ = false;
    std::u16string device_name_;
    int driver_trace_level_ = 0;  // stored only
    int configure_first_ = -1;
    int configure_second_ = -1;
    CMainListenerList listeners_;
    HANDLE device_ = INVALID_HANDLE_VALUE;  // the root handle
    COSThread pnp_thread_;
    runtime::CManualResetEvent pnp_io_event_{false};
    runtime::CManualResetEvent stop_event_{false};
};
