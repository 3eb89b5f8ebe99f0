/*
 * Writes the administrator configuration into a framed body and reads it back, handing each
 * profile to the profile codec as a blob. Both directions must keep the same field order, since
 * the body has no field names.
 */
#include "admin_config_codec.h"

#include "profile_codec.h"
#include "record_format.h"

namespace clientcore {
namespace {

constexpr size_t kMaxProfileBlob = 0xFFFF;

}  // namespace

driver::Bytes EncodeAdminConfig(const AdminConfig& config) {
    FieldWriter body;
    body.U32(config.autoSelect);
    body.U32(static_cast<uint32_t>(config.profiles.size()));
    for (const WcProfileData& profile : config.profiles) {
        body.Blob(EncodeProfile(profile));
    }
    return Frame(kAdminMagic, body.Bytes());
}

std::optional<AdminConfig> DecodeAdminConfig(driver::ByteView bytes) {
    const std::optional<driver::ByteView> body = Unframe(kAdminMagic, bytes, kMaxAdminConfigFile);
    if (!body) {
        return std::nullopt;
    }
    AdminConfig config;
    FieldReader reader(*body, 0);
    reader.U32(config.autoSelect);
    uint32_t count = 0;
    // A count above 16 ends the decoding before a single profile is read.
    if (!reader.Count(count, kMaxAdminProfiles)) {
        return std::nullopt;
    }
    for (uint32_t i = 0; i < count; ++i) {
        driver::Bytes record;
        reader.Blob(record, kMaxProfileBlob);
        // A blob that could not be read never reaches the profile decoder; either failure refuses
        // the file.
        std::optional<WcProfileData> profile = reader.Ok() ? DecodeProfile(record) : std::nullopt;
        if (!profile) {
            return std::nullopt;
        }
        config.profiles.push_back(std::move(*profile));
    }
    if (!reader.Done()) {
        return std::nullopt;
    }
    return config;
}

}  // namespace clientcore
