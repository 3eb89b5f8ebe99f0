// The library's tracer: level filter, level prefixes, line end and the cut of long lines.
#include "run_recorder.h"
#include "supplicant_main.h"

#include <gtest/gtest.h>

namespace wsctest {
namespace {

struct TraceRow {
    const char* name;
    int level;  // the line's level; the root's level is 2
    std::u16string text;
    std::vector<std::u16string> lines;
};

std::u16string Repeat(char16_t unit, size_t count) {
    return std::u16string(count, unit);
}

// In the last row the seven units of "ERROR: " count towards the 1024, so 1024 - 7 = 1017 of the
// 2000 x's remain. The " ...\n" comes on top of the limit, which makes 1029 units.
const TraceRow kTraceRows[] = {
    {"AboveTheLevelIsDropped", 3, u"hidden", {}},
    {"WarningGetsItsPrefixAndLineEnd", 2, u"look", {u"WARNING: look\n"}},
    {"ErrorGetsItsPrefix", 1, u"bad", {u"ERROR: bad\n"}},
    {"LongLineIsCutTo1024Units",
     1,
     Repeat(u'x', 2000),
     {u"ERROR: " + Repeat(u'x', 1024 - 7) + u" ...\n"}},
};

class SupplicantMainTrace : public ::testing::TestWithParam<TraceRow> {};

TEST_P(SupplicantMainTrace, LineReachesTheSinkAsTheLevelSays) {
    const TraceRow& row = GetParam();
    TraceCapture sink;
    CSupplicantMain* root = new CSupplicantMain();
    root->AddRef();
    root->SetListener(&sink);
    root->SetTraceLevel(2);
    // The text goes in as an argument, not as the format, so a percent sign in a row would not be
    // interpreted.
    root->Trace(row.level, u"%s", row.text.c_str());
    EXPECT_EQ(sink.Lines(), row.lines);
    root->Release();
}

INSTANTIATE_TEST_SUITE_P(Lines, SupplicantMainTrace, ::testing::ValuesIn(kTraceRows),
                         [](const ::testing::TestParamInfo<TraceRow>& info) {
                             // Becomes part of the test's name, so a row's name must be unique and
                             // free of spaces and punctuation.
                             return info.param.name;
                         });

}  // namespace
}  // namespace wsctest
