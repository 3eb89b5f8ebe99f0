// Adapter information records and their iterator, as IImdMain::EnumAdapters hands them out.
// Texts and the MAC address belong to the record and stay valid while a reference is held.
#pragma once

#include <cstdint>

#include "drvlink/ref_manage.h"

// GetDeviceType results.
enum ImdDeviceType : int {
    ImdDeviceType_WiFi = 1,
    ImdDeviceType_NonWiFi = 2,
};

class DRVLINK_INTERFACE IAdapterInfo : public IRefManage {
public:
    virtual const char16_t* GetName() = 0;  // holds the adapter's GUID in braces
    virtual const char16_t* GetDescription() = 0;
    virtual const char16_t* GetSymbolicName() = 0;
    virtual int GetDeviceType() = 0;             // ImdDeviceType
    virtual const uint8_t* GetMacAddress() = 0;  // 6 bytes

protected:
    ~IAdapterInfo() = default;
};

// Every record made by drvlink has these operations too; clients reach them by dynamic_cast.
class DRVLINK_INTERFACE IAdapterInfo2 : public IAdapterInfo {
public:
    virtual uint16_t GetDriverNdisVersion() = 0;  // 0x0600 and above: NDIS 6

protected:
    ~IAdapterInfo2() = default;
};

// A snapshot of one enumeration, forward only.
class DRVLINK_INTERFACE IAdapterInfoIter : public IRefManage {
public:
    // The next record with a new reference that the caller releases; null after the last.
    virtual IAdapterInfo* Next() = 0;

protected:
    ~IAdapterInfoIter() = default;
};
