#include "profile_codec.h"

#include <algorithm>
#include <array>

namespace clientcore {
namespace {

constexpr std::array<uint8_t, 8> kMagic{'W', 'C', 'P', 'R', 'F', 'v', '\r', '\n'};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kHeaderSize = kMagic.size() + 2 + 4 + 4;

uint32_t Crc32(driver::ByteView bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Writes the fields in the format's order.
class Writer {
public:
    void Text(const std::u16string& text) {
        driver::PutU16(out_, static_cast<uint16_t>(text.size()));
        driver::PutUtf16(out_, text);
    }
    void U32(uint32_t value) { driver::PutU32(out_, value); }
    void U8(uint8_t value) { out_.push_back(value); }
    driver::Bytes& Bytes() { return out_; }

private:
    driver::Bytes out_;
};

// Reads the fields in the format's order; the first overrun or bad bound fails every later read.
class Reader {
public:
    explicit Reader(driver::ByteView in) : in_(in) {}
    void Text(std::u16string& text) {
        const std::optional<uint16_t> units = driver::GetU16(in_, offset_);
        if (!ok_ || !units || *units > kMaxProfileText ||
            !driver::InRange(in_.size(), offset_ + 2, size_t{*units} * 2)) {
            ok_ = false;
            return;
        }
        text = driver::GetUtf16(in_.subspan(offset_ + 2, size_t{*units} * 2));
        offset_ += 2 + size_t{*units} * 2;
    }
    void U32(uint32_t& value) {
        const std::optional<uint32_t> read = driver::GetU32(in_, offset_);
        if (!ok_ || !read) {
            ok_ = false;
            return;
        }
        value = *read;
        offset_ += 4;
    }
    void U8(uint8_t& value) {
        if (!ok_ || offset_ >= in_.size()) {
            ok_ = false;
            return;
        }
        value = in_[offset_++];
    }
    void Fail() { ok_ = false; }
    bool Done() const { return ok_ && offset_ == in_.size(); }

private:
    driver::ByteView in_;
    size_t offset_ = 0;
    bool ok_ = true;
};

// One walk over the fields serves both directions.
template <typename Io, typename Data>
void Fields(Io& io, Data& data) {
    io.Text(data.name);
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

void WriteGroups(Writer& writer, const std::vector<std::u16string>& groups) {
    writer.U32(static_cast<uint32_t>(groups.size()));
    for (const std::u16string& group : groups) {
        writer.Text(group);
    }
}

void ReadGroups(Reader& reader, std::vector<std::u16string>& groups) {
    uint32_t count = 0;
    reader.U32(count);
    if (count > kMaxProfileGroups) {
        reader.Fail();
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
    return checker.fits && data.credentials.groups.size() <= kMaxProfileGroups &&
           std::all_of(data.credentials.groups.begin(), data.credentials.groups.end(),
                       [](const std::u16string& group) { return group.size() <= kMaxProfileText; });
}

driver::Bytes EncodeProfile(const WcProfileData& data) {
    Writer body;
    Fields(body, data);
    WriteGroups(body, data.credentials.groups);
    driver::Bytes out(kMagic.begin(), kMagic.end());
    driver::PutU16(out, kFormatVersion);
    driver::PutU32(out, static_cast<uint32_t>(body.Bytes().size()));
    driver::PutU32(out, Crc32(body.Bytes()));
    driver::PutBytes(out, body.Bytes());
    return out;
}

std::optional<WcProfileData> DecodeProfile(driver::ByteView bytes) {
    if (bytes.size() < kHeaderSize || bytes.size() > kMaxProfileFile ||
        !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
        driver::GetU16(bytes, kMagic.size()) != kFormatVersion ||
        driver::GetU32(bytes, kMagic.size() + 2) != bytes.size() - kHeaderSize) {
        return std::nullopt;
    }
    const driver::ByteView body = bytes.subspan(kHeaderSize);
    if (driver::GetU32(bytes, kMagic.size() + 6) != Crc32(body)) {
        return std::nullopt;
    }
    WcProfileData data;
    Reader reader(body);
    Fields(reader, data);
    ReadGroups(reader, data.credentials.groups);
    if (!reader.Done()) {
        return std::nullopt;
    }
    return data;
}

}  // namespace clientcore
