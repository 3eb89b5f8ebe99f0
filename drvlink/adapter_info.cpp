/*
 * Hands out reference-counted adapter records: the iterator gives up its own references on
 * destruction, while Next adds one that the caller must release.
 */
#include "adapter_info.h"

int CAdapterInfo::GetDeviceType()
{
    return m_fields.wireless ? ImdDeviceType_WiFi : ImdDeviceType_NonWiFi;
}

CAdapterInfoIter::~CAdapterInfoIter()
{
    for (IAdapterInfo* record : m_records) {
        record->Release();
    }
}

IAdapterInfo* CAdapterInfoIter::Next()
{
    if (m_position >= m_records.size()) {
        return nullptr;
    }
    IAdapterInfo* record = m_records[m_position++];
    record->AddRef();
    return record;
}
