// The framing and field codec shared by the library's file formats (profiles, the administrator
// configuration, PAC files): a header of an 8-byte magic, a u16 format version (1), the u32 body
// length and the u32 CRC-32 of the body, then the body's fields, little-endian: texts as a u16
// unit count and UTF-16 units, blobs as a u16 byte count and bytes, numbers as u32, flags as u8.
// Unframing refuses another magic or version, a length or checksum that does not match and a
// file over its limit; the reader fails every field after the first overrun or bound exceeded.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "driverif/little_endian.h"

namespace clientcore {

using FileMagic = std::array<uint8_t, 8>;

driver::Bytes Frame(const FileMagic& magic, driver::ByteView body);
std::optional<driver::ByteView> Unframe(const FileMagic& magic, driver::ByteView bytes,
                                        size_t limit);

class FieldWriter {
public:
    void Text(const std::u16string& text);
    void Blob(const driver::Bytes& bytes);
    void U32(uint32_t value) { driver::PutU32(out_, value); }
    void U8(uint8_t value) { out_.push_back(value); }
    const driver::Bytes& Bytes() const { return out_; }

private:
    driver::Bytes out_;
};

class FieldReader {
public:
    FieldReader(driver::ByteView in, size_t maxTextUnits) : in_(in), max_text_(maxTextUnits) {}
    void Text(std::u16string& text);
    void Blob(driver::Bytes& bytes, size_t maxBytes);
    void U32(uint32_t& value);
    void U8(uint8_t& value);
    // A count of at most `max` items.
    bool Count(uint32_t& count, uint32_t max);
    void Fail() { ok_ = false; }
    bool Ok() const { return ok_; }
    // Every field read and no byte left.
    bool Done() const { return ok_ && offset_ == in_.size(); }

private:
    bool Take(size_t size);

    driver::ByteView in_;
    const size_t max_text_;
    size_t offset_ = 0;
    bool ok_ = true;
};

}  // namespace clientcore
