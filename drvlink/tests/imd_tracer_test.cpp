// The trace formatter shared by the root and the links: level filter, "ERROR: " and the cut.
#include "imd_tracer.h"

#include <gtest/gtest.h>

#include <string>

#include "recording_tracer.h"

namespace {

// Checks how a level, a format and its arguments become one line, using a tracer that takes its
// level on construction and collects the finished lines. A line passes when its level is not above
// the tracer's, so level 0 silences even errors.
TEST(ImdTracer, LevelOneLinesBeginWithErrorAndHigherLevelsAreDropped) {
    RecordingTracer tracer(1);
    tracer.Trace(1, u"Broken %i\n", 7);
    tracer.Trace(2, u"dropped\n");
    EXPECT_EQ(tracer.lines, std::vector<std::u16string>{u"ERROR: Broken 7\n"});

    RecordingTracer silent(0);
    silent.Trace(1, u"dropped\n");
    EXPECT_TRUE(silent.lines.empty());
}

TEST(ImdTracer, LongLineIsCutAtTheBufferAndMarked) {
    RecordingTracer tracer(3);
    const std::u16string text(2000, u'x');
    tracer.Trace(3, u"%s", text.c_str());
    ASSERT_EQ(tracer.lines.size(), 1u);
    EXPECT_EQ(tracer.lines[0], std::u16string(1024, u'x') + u" ...\n");

    tracer.lines.clear();
    tracer.Trace(1, u"%s", text.c_str());
    // The prefix counts towards the 1024 characters: its 7 leave room for 1017 of the text. The
    // cut mark comes on top.
    EXPECT_EQ(tracer.lines[0], u"ERROR: " + std::u16string(1024 - 7, u'x') + u" ...\n");
}

TEST(ImdTracer, ForwardedLinesPassEveryLevel) {
    RecordingTracer tracer(0);
    // At level 0 Trace would drop everything, but Forward applies no level and adds no prefix.
    tracer.Forward(u"IMD: %s\n", u"driver text");
    EXPECT_EQ(tracer.lines, std::vector<std::u16string>{u"IMD: driver text\n"});
}

}  // namespace
