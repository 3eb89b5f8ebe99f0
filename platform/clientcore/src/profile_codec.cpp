/*
 * Turns a profile record into framed bytes and back. The same walk over the fields runs with a
 * writer, a reader or a bound checker, so the order of calls in it is the file format itself. The
 * group list varies in length, so it has its own pair of functions and follows the fixed fields.
 */
#include "profile_codec.h"

#include <algorithm>

#include "record_format.h"

namespace clientcore {
namespace {

// One walk over the fields serves both directions.
template <typename Io, typename Data>
void Fields(Io& io, Data& data) {
    // Adding, removing or moving a call in this walk changes the format, and records already
    // stored would no longer decode as they were written.
    io.Text(data.name);
    // No element count is written for this loop or the other loops here: decoding fills the
    // elements that a default-made record already has.
    for (auto& ssid : data.ssids) {
        io.Text(ssid);
    }
    io.Text(data.clientName);
    io.U32(data.scope);
    io.Text(data.owner);
    io.U32(data.networkType);
    io.U32(data.wirelessModes);
    io.U32(data.adHocModes);
    io.U8(data.adHocBand);
    for (auto& flag : data.keyFlags) {
        io.U8(flag);
    }
    io.U32(data.keyIndex);
    io.U8(data.hexKey);
    for (auto& key : data.wepKeys) {
        io.Text(key);
    }
    io.Text(data.key);
    io.U32(data.keyBits);
    io.U32(data.securityType);
    auto& c = data.credentials;
    io.U32(c.mode);
    io.Text(c.userName);
    io.Text(c.password);
    io.U32(c.passwordBits);
    io.U8(c.savePassword);
    io.Text(c.domain);
    io.Text(c.certificateUser);
    io.Text(c.certificatePassword);
    io.U32(c.eapMethod);
    for (auto& flag : c.flags) {
        io.U8(flag);
    }
    io.Text(c.loginName);
    io.U32(c.pacProvisioning);
    io.U32(data.authentication);
    io.U32(data.encryption);
    io.U8(data.locked);
}

void WriteGroups(FieldWriter& writer, const std::vector<std::u16string>& groups) {
    writer.U32(static_cast<uint32_t>(groups.size()));
    for (const std::u16string& group : groups) {
        writer.Text(group);
    }
}

void ReadGroups(FieldReader& reader, std::vector<std::u16string>& groups) {
    uint32_t count = 0;
    // The bound is checked before the list is sized, so a corrupt count cannot ask for a huge
    // allocation. A refused count also fails the reader, which DecodeProfile sees at its end.
    if (!reader.Count(count, kMaxProfileGroups)) {
        return;
    }
    groups.assign(count, {});
    for (std::u16string& group : groups) {
        reader.Text(group);
    }
}

}  // namespace

bool FitsProfileFormat(const WcProfileData& data) {
    // The writer's walk with a bound check in place of writing.
    struct Checker {
        bool fits = true;
        void Text(const std::u16string& text) { fits = fits && text.size() <= kMaxProfileText; }
        void U32(uint32_t) {}
        void U8(uint8_t) {}
    } checker;
    Fields(checker, data);
    // The walk leaves out the groups, so their number and lengths are checked separately.
    return checker.fits && data.credentials.groups.size() <= kMaxProfileGroups &&
           std::all_of(data.credentials.groups.begin(), data.credentials.groups.end(),
                       [](const std::u16string& group) { return group.size() <= kMaxProfileText; });
}

// Checks no bounds: a text of 257 units would be written here but refused by DecodeProfile, so
// callers check FitsProfileFormat first for data that comes from outside.
driver::Bytes EncodeProfile(const WcProfileData& data) {
    FieldWriter body;
    Fields(body, data);
    WriteGroups(body, data.credentials.groups);
    return Frame(kProfileMagic, body.Bytes());
}

std::optional<WcProfileData> DecodeProfile(driver::ByteView bytes) {
    const std::optional<driver::ByteView> body = Unframe(kProfileMagic, bytes, kMaxProfileFile);
    if (!body) {
        return std::nullopt;
    }
    WcProfileData data;
    FieldReader reader(*body, kMaxProfileText);
    Fields(reader, data);
    ReadGroups(reader, data.credentials.groups);
    // One check is enough for the whole walk, because a failed read stays failed; the partly
    // filled record is dropped.
    if (!reader.Done()) {
        return std::nullopt;
    }
    return data;
}

}  // namespace clientcore
