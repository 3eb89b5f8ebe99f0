/*
 * Puts a header with length and checksum around a body, and reads and writes the body's fields.
 * Frame and Unframe handle the header, while FieldWriter and FieldReader handle what is inside.
 * The reader keeps an offset and a failure flag: after the first failure it reads nothing more, so
 * callers can read a whole record and check once at the end.
 */
#include "record_format.h"

#include <algorithm>

namespace clientcore {
namespace {

constexpr uint16_t kFormatVersion = 1;
// The header takes 18 bytes: magic at 0, version at 8, body length at 10, checksum at 14.
constexpr size_t kHeaderSize = 8 + 2 + 4 + 4;

uint32_t Crc32(driver::ByteView bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // The low bit becomes a mask without a branch: 1 gives 0xFFFFFFFF and applies the
            // polynomial, 0 gives 0 and leaves only the shift.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

}  // namespace

driver::Bytes Frame(const FileMagic& magic, driver::ByteView body) {
    driver::Bytes out(magic.begin(), magic.end());
    driver::PutU16(out, kFormatVersion);
    driver::PutU32(out, static_cast<uint32_t>(body.size()));
    driver::PutU32(out, Crc32(body));
    driver::PutBytes(out, body);
    return out;
}

std::optional<driver::ByteView> Unframe(const FileMagic& magic, driver::ByteView bytes,
                                        size_t limit) {
    // The size test comes first, so the header reads after it stay inside the data. The length
    // must match exactly: a file of 30 bytes has to declare a body of 12.
    if (bytes.size() < kHeaderSize || bytes.size() > limit ||
        !std::equal(magic.begin(), magic.end(), bytes.begin()) ||
        driver::GetU16(bytes, magic.size()) != kFormatVersion ||
        driver::GetU32(bytes, magic.size() + 2) != bytes.size() - kHeaderSize) {
        return std::nullopt;
    }
    const driver::ByteView body = bytes.subspan(kHeaderSize);
    if (driver::GetU32(bytes, magic.size() + 6) != Crc32(body)) {
        return std::nullopt;
    }
    // The result is a view into the caller's bytes, which must outlive it.
    return body;
}

void FieldWriter::Text(const std::u16string& text) {
    // The count has 16 bits, so the text may have at most 65535 units; nothing here checks that.
    driver::PutU16(out_, static_cast<uint16_t>(text.size()));
    driver::PutUtf16(out_, text);
}

void FieldWriter::Blob(const driver::Bytes& bytes) {
    driver::PutU16(out_, static_cast<uint16_t>(bytes.size()));
    driver::PutBytes(out_, bytes);
}

bool FieldReader::Take(size_t size) {
    if (!ok_ || !driver::InRange(in_.size(), offset_, size)) {
        ok_ = false;
        return false;
    }
    offset_ += size;
    return true;
}

void FieldReader::Text(std::u16string& text) {
    const std::optional<uint16_t> units = ok_ ? driver::GetU16(in_, offset_) : std::nullopt;
    // Count and units are taken in one step. For 3 units at offset 10, Take moves the offset by 8
    // to 18, and the text starts at 18 - 6 = 12.
    if (!units || *units > max_text_ || !Take(2 + size_t{*units} * 2)) {
        ok_ = false;
        return;
    }
    text = driver::GetUtf16(in_.subspan(offset_ - size_t{*units} * 2, size_t{*units} * 2));
}

void FieldReader::Blob(driver::Bytes& bytes, size_t maxBytes) {
    const std::optional<uint16_t> size = ok_ ? driver::GetU16(in_, offset_) : std::nullopt;
    if (!size || *size > maxBytes || !Take(2 + size_t{*size})) {
        ok_ = false;
        return;
    }
    const driver::ByteView blob = in_.subspan(offset_ - *size, *size);
    bytes.assign(blob.begin(), blob.end());
}

void FieldReader::U32(uint32_t& value) {
    const std::optional<uint32_t> read = ok_ ? driver::GetU32(in_, offset_) : std::nullopt;
    // On failure the target keeps its earlier value.
    if (!read || !Take(4)) {
        ok_ = false;
        return;
    }
    value = *read;
}

void FieldReader::U8(uint8_t& value) {
    if (!Take(1)) {
        return;
    }
    value = in_[offset_ - 1];
}

bool FieldReader::Count(uint32_t& count, uint32_t max) {
    // A count over the maximum is still left in the output, so callers must heed the result before
    // using it.
    U32(count);
    if (ok_ && count > max) {
        ok_ = false;
    }
    return ok_;
}

}  // namespace clientcore
