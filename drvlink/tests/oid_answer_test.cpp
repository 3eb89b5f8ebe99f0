// Reading OID query answers: one row per status and per length or offset the driver got wrong.
#include "oid_answer.h"

#include <gtest/gtest.h>

#include <vector>

#include "hex_testing/hex.h"
#include "recording_tracer.h"

namespace {

using krltest::Hex;

// Feeds hand-written driver answers to ReadOidQueryAnswer and compares the result, length, data
// and trace with the row. An answer is a 16-byte header of four 32-bit fields followed by data, so
// a regular data offset is 0x10. A failure status from the driver is not traced, while an answer
// whose sizes do not add up gives a failure and one error line.
struct OidRow {
    const char* name;
    const char* answer;  // hex: oid, length, data offset, status (little-endian), then data
    unsigned room;
    ImdResult result;
    unsigned length;
    const char* data;  // hex
    bool improper;     // traced as an improper answer
};

TEST(OidAnswer, StatusesLengthsAndOffsets) {
    // In the row past the answer, offset 20 plus length 4 ends at 24, but the answer has 20 bytes.
    // In the far out row, 0xFFFFFFFC plus 4 wraps to 0 in 32 bits, so a plain 32-bit sum would
    // pass the check. Offset 12 lies in the header yet within the answer, so it is accepted and
    // yields the four zero bytes of the status.
    const OidRow rows[] = {
        {"success", "01000000 04000000 10000000 00000000 aabbccdd", 4, ImdResult_Success, 4,
         "aabbccdd", false},
        {"success with room to spare", "01000000 02000000 10000000 00000000 aabb", 8,
         ImdResult_Success, 2, "aabb", false},
        {"empty answer", "01000000 00000000 10000000 00000000", 0, ImdResult_Success, 0, "", false},
        {"buffer too small", "01000000 08000000 10000000 02000000", 4, ImdResult_BufferTooSmall, 8,
         "", false},
        {"driver failure", "01000000 00000000 10000000 bb0000c0", 4, ImdResult_Failure, 0, "",
         false},
        {"shorter than the header", "01000000 04000000 10000000 000000", 4, ImdResult_Failure, 0,
         "", true},
        {"more data than the room", "01000000 04000000 10000000 00000000 aabbccdd", 2,
         ImdResult_Failure, 0, "", true},
        {"data offset past the answer", "01000000 04000000 14000000 00000000 aabbccdd", 4,
         ImdResult_Failure, 0, "", true},
        {"data offset far out", "01000000 04000000 fcffffff 00000000 aabbccdd", 4,
         ImdResult_Failure, 0, "", true},
        {"data offset inside the header", "01000000 04000000 0c000000 00000000 aabbccdd", 4,
         ImdResult_Success, 4, "00000000", false},
    };
    for (const OidRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> answer = Hex(row.answer);
        RecordingTracer tracer(5);
        const OidQueryOutcome outcome = ReadOidQueryAnswer(answer, row.room, tracer);
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_EQ(outcome.length, row.length);
        EXPECT_EQ(std::vector<uint8_t>(outcome.data.begin(), outcome.data.end()), Hex(row.data));
        EXPECT_EQ(tracer.lines.size(), row.improper ? 1u : 0u);
        if (row.improper) {
            EXPECT_EQ(tracer.lines[0],
                      u"ERROR: ERROR, IMD GetOid returned improper out buffer length\n");
        }
    }
}

}  // namespace
