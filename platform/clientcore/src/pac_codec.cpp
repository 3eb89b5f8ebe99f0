/*
 * Converts a PacRecord to and from a framed run of bytes. Both directions pass the fields in the
 * same order, and a change of order in one must be made in the other or stored records no longer
 * decode.
 */
#include "pac_codec.h"

#include "record_format.h"

namespace clientcore {
namespace {

constexpr size_t kMaxAuthorityId = 64;
constexpr size_t kMaxAuthorityText = 256;
constexpr size_t kPacKeySize = 32;
constexpr size_t kMaxOpaque = 2048;

}  // namespace

driver::Bytes EncodePac(const PacRecord& pac) {
    FieldWriter body;
    body.Blob(pac.authorityId);
    body.Text(pac.authorityText);
    body.Blob(pac.key);
    body.Blob(pac.opaque);
    return Frame(kPacMagic, body.Bytes());
}

std::optional<PacRecord> DecodePac(driver::ByteView bytes) {
    const std::optional<driver::ByteView> body = Unframe(kPacMagic, bytes, kMaxPacFile);
    if (!body) {
        return std::nullopt;
    }
    PacRecord pac;
    FieldReader reader(*body, kMaxAuthorityText);
    reader.Blob(pac.authorityId, kMaxAuthorityId);
    reader.Text(pac.authorityText);
    reader.Blob(pac.key, kPacKeySize);
    reader.Blob(pac.opaque, kMaxOpaque);
    // The key must be exactly 32 bytes, and the authority id and opaque part must not be empty. An
    // empty authority text is accepted.
    if (!reader.Done() || pac.authorityId.empty() || pac.key.size() != kPacKeySize ||
        pac.opaque.empty()) {
        return std::nullopt;
    }
    return pac;
}

}  // namespace clientcore
