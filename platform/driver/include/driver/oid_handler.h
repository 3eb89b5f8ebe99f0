// OID answers of an adapter: a pluggable handler, and the table of values the configuration gives.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "driver/driver_api.h"
#include "driverif/little_endian.h"

namespace driver {

// Called outside the driver's locks, from the thread of the client's request.
class KRL_DRIVER_API OidHandler {
public:
    virtual ~OidHandler() = default;
    // The whole answer of a query, or null when the OID is not supported. The driver answers
    // "buffer too small" with this size when the client's room is smaller.
    virtual std::optional<Bytes> Query(uint32_t oid) = 0;
    // Whether a set is accepted.
    virtual bool Set(uint32_t oid, ByteView data) = 0;
};

// A table of values: a query answers the value stored for the OID; a set stores the data as the
// OID's new value.
class KRL_DRIVER_API OidTable final : public OidHandler {
public:
    explicit OidTable(std::map<uint32_t, Bytes> values);
    std::optional<Bytes> Query(uint32_t oid) override;
    bool Set(uint32_t oid, ByteView data) override;

private:
    std::mutex mutex_;
    std::map<uint32_t, Bytes> values_;  // guarded by mutex_
};

}  // namespace driver
