/*
 * Answers OIDs from a map under one mutex: a set stores the bytes unchecked, creating a missing
 * entry, and a query returns a copy.
 */
#include "driver/oid_handler.h"

namespace driver {

OidTable::OidTable(std::map<uint32_t, Bytes> values) : values_(std::move(values)) {}

std::optional<Bytes> OidTable::Query(uint32_t oid) {
    std::lock_guard lock(mutex_);
    auto value = values_.find(oid);
    if (value == values_.end())
        return std::nullopt;
    return value->second;
}

bool OidTable::Set(uint32_t oid, ByteView data) {
    std::lock_guard lock(mutex_);
    values_[oid].assign(data.begin(), data.end());
    return true;
}

}  // namespace driver
