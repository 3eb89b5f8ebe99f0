/*
 * Hands out adapter records one by one, each with its own reference.
 */
#include "adapter_info.h"

int CAdapterInfo::GetDeviceType() {
    return fields_.wireless ? ImdDeviceType_WiFi : ImdDeviceType_NonWiFi;
}

CAdapterInfoIter::~CAdapterInfoIter() {
    for (IAdapterInfo* record : records_) {
        record->Release();
    }
}

IAdapterInfo* CAdapterInfoIter::Next() {
    if (position_ >= records_.size()) {
        return nullptr;
    }
    IAdapterInfo* record = records_[position_++];
    // This reference is the caller's; the iterator keeps its own until destroyed.
    record->AddRef();
    return record;
}
