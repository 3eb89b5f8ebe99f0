// HMAC-SHA-256 against the RFC 4231 test vectors, and its piece-wise form.
#include "hmac_sha256.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// The length of the expected MAC decides how many bytes are compared, so a truncated vector needs
// no flag of its own.
struct HmacVector {
    const char* name;
    ScBytes key;
    ScBytes data;
    std::string mac;  // hex; test case 5 gives only the first 128 bits
};

// Cases 6 and 7 have keys of 131 bytes, longer than the 64-byte block of SHA-256, and so take the
// path that hashes the key first. Some literals break in the middle of a byte; the compiler joins
// them before Hex sees the digits.
std::vector<HmacVector> Rfc4231Vectors() {
    return {
        {"case 1", ScBytes(20, 0x0B), Hex("4869205468657265"),
         "B0344C61D8DB38535CA8AFCEAF0BF12B881DC200C9833DA726E9376C2E32CFF7"},
        {"case 2", Hex("4A656665"), Hex("7768617420646F2079612077616E7420666F72206E6F7468696E673F"),
         "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843"},
        {"case 3", ScBytes(20, 0xAA), ScBytes(50, 0xDD),
         "773EA91E36800E46854DB8EBD09181A72959098B3EF8C122D9635514CED565FE"},
        {"case 4", Hex("0102030405060708090A0B0C0D0E0F10111213141516171819"), ScBytes(50, 0xCD),
         "82558A389A443C0EA4CC819899F2083A85F0FAA3E578F8077A2E3FF46729665B"},
        {"case 5", ScBytes(20, 0x0C), Hex("546573742057697468205472756E636174696F6E"),
         "A3B6167473100EE06E0C796C2955552B"},
        {"case 6", ScBytes(131, 0xAA),
         Hex("54657374205573696E67204C6172676572205468616E20426C6F636B2D53697A65204B6579202D2048617"
             "368204B6579"
             "204669727374"),
         "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54"},
        {"case 7", ScBytes(131, 0xAA),
         Hex("5468697320697320612074657374207573696E672061206C6172676572207468616E20626C6F636B2D736"
             "97A65206B"
             "657920616E642061206C6172676572207468616E20626C6F636B2D73697A6520646174612E20546865206"
             "B6579206E"
             "6565647320746F20626520686173686564206265666F7265206265696E672075736564206279207468652"
             "0484D4143"
             "20616C676F726974686D2E"),
         "9B09FFA71B942FCB27635FBCD5B0E944BFDC63644F0713938A7F51535C3A35E2"},
    };
}

TEST(HmacSha256, MatchesRfc4231Vectors) {
    for (const HmacVector& v : Rfc4231Vectors()) {
        BYTE mac[32];
        // The buffer is uninitialised, so a failed call has to end the test before it is read.
        ASSERT_TRUE(HmacSha256(v.key, {v.data}, mac)) << v.name;
        // Two hex digits make a byte: case 5 has 32 digits and compares 16 bytes, the others have
        // 64 and compare 32.
        EXPECT_EQ(ToHex(ByteSpan(mac).first(v.mac.size() / 2)), v.mac) << v.name;
    }
}

TEST(HmacSha256, PiecesAreHashedAsOneRun) {
    const ScBytes key = Hex("000102030405060708090A0B0C0D0E0F");
    BYTE whole[32];
    BYTE pieces[32];
    ASSERT_TRUE(HmacSha256(key, {Span("abc")}, whole));
    // The empty piece in the middle must add nothing and must not end the list.
    ASSERT_TRUE(HmacSha256(key, {Span("ab"), ByteSpan(), Span("c")}, pieces));
    EXPECT_EQ(ToHex(whole), ToHex(pieces));
}

// HMAC replaces a key above 64 bytes by its SHA-256 digest. The 100-byte key is such a key; its
// 32-byte digest is short enough to be used as it is, so both calls must give the same MAC.
TEST(HmacSha256, KeyLongerThanABlockActsAsItsDigest) {
    const ScBytes longKey(100, 0x5A);
    BYTE digest[32];
    ASSERT_TRUE(Sha256({longKey}, digest));
    BYTE withLong[32];
    BYTE withDigest[32];
    ASSERT_TRUE(HmacSha256(longKey, {Span("message")}, withLong));
    ASSERT_TRUE(HmacSha256(digest, {Span("message")}, withDigest));
    EXPECT_EQ(ToHex(withLong), ToHex(withDigest));
}

}  // namespace
