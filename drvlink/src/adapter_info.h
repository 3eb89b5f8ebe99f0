// One adapter of the driver's enumeration, and the forward-only snapshot that hands them out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drvlink/adapter_info.h"
#include "ref_managed.h"

// An adapter record that cannot change once built, so its getters need no lock. The pointers they
// return lead into the object and stay valid only while the caller holds a reference.
class CAdapterInfo final : public CRefManaged<IAdapterInfo2> {
public:
    struct Fields {
        std::u16string name;
        std::u16string description;
        std::u16string symbolicName;
        std::array<uint8_t, 6> macAddress{};
        bool wireless = false;
        uint16_t ndisVersion = 0;
    };

    explicit CAdapterInfo(Fields fields) : fields_(std::move(fields)) {}

    const char16_t* GetName() override { return fields_.name.c_str(); }
    const char16_t* GetDescription() override { return fields_.description.c_str(); }
    const char16_t* GetSymbolicName() override { return fields_.symbolicName.c_str(); }
    int GetDeviceType() override;
    const uint8_t* GetMacAddress() override { return fields_.macAddress.data(); }
    uint16_t GetDriverNdisVersion() override { return fields_.ndisVersion; }

private:
    // Private, so that the object can go only through Release.
    ~CAdapterInfo() override = default;

    const Fields fields_;
};

// Walks its records once, from first to last. The position is a plain integer, so calls to Next
// must not overlap.
class CAdapterInfoIter final : public CRefManaged<IAdapterInfoIter> {
public:
    CAdapterInfoIter() = default;

    IAdapterInfo* Next() override;

    // Takes over the record's reference.
    void Append(CRefHolder<IAdapterInfo> record) {
        // The holder lets go only after push_back succeeded; if that throws, the holder still
        // releases the record.
        records_.push_back(record.get());
        record.release();
    }

private:
    ~CAdapterInfoIter() override;

    uint32_t position_ = 0;
    std::vector<IAdapterInfo*> records_;  // one reference held on each
};
