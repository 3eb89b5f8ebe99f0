// The Events History page on the headless back end: its buttons, the history saved to a new file
// in the ANSI code page (checked against iconv's conversion), file errors, and the localised file
// dialog's layout.
#include <iconv.h>

#include <fstream>
#include <iterator>

#include "history_page_ids.h"
#include "page_context_fixture.h"
#include "vn_history_page.h"
#include "vn_intl_file_dialog.h"
#include "win32/text.h"

namespace {

using namespace radiomgr_test;
using namespace history_page;

class HistoryPage : public PageTest {
protected:
    static std::string Read(const std::filesystem::path& path) {
        // Binary mode keeps the bytes as they are on disk, so "\r\n" and the code page bytes
        // compare exactly. A file that cannot be opened reads as an empty string.
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // iconv's Windows-1252 form of the text, a character it cannot convert as '?'.
    static std::string Iconv(const std::u16string& text) {
        // The byte order is named in "UTF-16LE", so no byte order mark is expected in the input.
        iconv_t convert = iconv_open("CP1252", "UTF-16LE");
        EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
        std::string out;
        for (char16_t unit : text) {
            // Low byte first, as UTF-16LE needs: U+20AC goes in as AC 20.
            char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
            char byte[4];
            char* in_at = in;
            char* out_at = byte;
            size_t in_left = 2, out_left = sizeof byte;
            // On success iconv has moved out_at past the bytes it wrote, so the range from byte to
            // out_at is the result, one byte for this code page. On failure the unit counts as
            // '?'.
            out += iconv(convert, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1)
                       ? std::string("?")
                       : std::string(byte, out_at);
        }
        iconv_close(convert);
        return out;
    }
    std::vector<std::filesystem::path> Files() {
        // The default-constructed iterator marks the end of the listing. Directory order is
        // unspecified, so a comparison with a list is dependable for a single entry only.
        return {std::filesystem::directory_iterator(folder_),
                std::filesystem::directory_iterator()};
    }
};

TEST_F(HistoryPage, SaveAndClearFollowTheHistory) {
    VnHistoryPage page;
    // The refused line is not kept for later: after Show both buttons are still disabled, and the
    // text checked below holds just the two later lines.
    EXPECT_FALSE(page.AppendHistoryLine(u"before the page exists"));
    Show(page);
    EXPECT_FALSE(Enabled(page, kSave));
    EXPECT_FALSE(Enabled(page, kClear));
    EXPECT_TRUE(page.AppendHistoryLine(u"Associate Status: Connected"));
    EXPECT_TRUE(page.AppendHistoryLine(u"Connection Status: Connected to SSID 'Home'"));
    // The line break stands between entries, with none after the last.
    EXPECT_EQ(Text(page, kText),
              u"Associate Status: Connected\r\nConnection Status: Connected to SSID 'Home'");
    EXPECT_TRUE(Enabled(page, kSave));
    EXPECT_TRUE(Enabled(page, kClear));
    Click(page, kClear);
    EXPECT_EQ(Text(page, kText), u"");
    EXPECT_FALSE(Enabled(page, kSave));
    EXPECT_FALSE(Enabled(page, kClear));
}

TEST_F(HistoryPage, HistoryIsSavedToANewFileInTheCodePage) {
    VnHistoryPage page;
    Show(page);
    const std::u16string first =
        u"10/01/2026 12:00:00  Connected to SSID 'Caf\u00E9 \u20AC \u201Cquoted\u201D'";
    // None of these characters exists in Windows-1252, so the file must hold '?' for them: one for
    // U+0101, one for U+4E2D and two for the surrogate pair.
    const std::u16string second = u"Outside the code page: \u0101 \u4E2D \U0001F600";
    page.AppendHistoryLine(first);
    page.AppendHistoryLine(second);
    // The chosen name has no extension, while the file is read back as history.txt, so saving has
    // to append ".txt".
    const std::filesystem::path path = folder_ / "history";
    // The answer is queued first because the click on Save opens the dialog and returns only when
    // it is done.
    Ui().AnswerFileDialog(Utf8ToUtf16(path.string()));
    Click(page, kSave);
    ASSERT_EQ(Ui().file_dialogs.size(), 1u);
    EXPECT_FALSE(Ui().file_dialogs[0].open);
    EXPECT_EQ(Ui().file_dialogs[0].flags & OFN_FILEMUSTEXIST, 0u) << "a new file may be chosen";
    // The explicit length takes in the embedded nulls; without it the string would stop after the
    // 18 characters of "Text files (*.txt)". The 27 units are 18 + 1 + 5 + 2 and the literal's own
    // terminator.
    EXPECT_EQ(Ui().file_dialogs[0].filter, std::u16string(u"Text files (*.txt)\0*.txt\0\0", 27));
    EXPECT_TRUE(Ui().message_boxes.empty());
    const std::string saved = Read(folder_ / "history.txt");
    EXPECT_EQ(saved, Iconv(first + u"\r\n" + second));
    // Literal bytes as a second check that does not lean on iconv: E9 for é, 80 for the euro sign,
    // 93 and 94 for the curly quotes.
    EXPECT_NE(saved.find("Caf\xE9 \x80 \x93quoted\x94"), std::string::npos);
    EXPECT_EQ(Files().size(), 1u) << "nothing else left in the folder";

    // An empty history gives an empty file, over the old one.
    Click(page, kClear);
    // Clear has disabled Save again; this adds an entry without any text, so the file written next
    // must have no bytes and none of the old content may remain.
    page.AppendHistoryLine(u"");
    Ui().AnswerFileDialog(Utf8ToUtf16((folder_ / "history.txt").string()));
    Click(page, kSave);
    EXPECT_EQ(Read(folder_ / "history.txt"), "");
}

TEST_F(HistoryPage, AFileErrorIsReportedAndLeavesNothingHalfWritten) {
    VnHistoryPage page;
    Show(page);
    page.AppendHistoryLine(u"an event");
    const std::filesystem::path taken = folder_ / "taken.txt";
    std::filesystem::create_directory(taken);  // a folder where the file would go
    Ui().AnswerFileDialog(Utf8ToUtf16(taken.string()));
    Ui().AnswerMessageBox(IDOK);
    // The second failure is of another kind: the parent folder does not exist. The queued answers
    // are used in order, one file dialog and one message box for each of the two clicks below.
    Ui().AnswerFileDialog(Utf8ToUtf16((folder_ / "missing" / "history.txt").string()));
    Ui().AnswerMessageBox(IDOK);
    Click(page, kSave);
    Click(page, kSave);
    ASSERT_EQ(Ui().message_boxes.size(), 2u);
    EXPECT_EQ(
        Ui().message_boxes[0].text.find(Utf8ToUtf16(taken.string()) + u" could not be saved."), 0u);
    // The folder listing would also show a "missing" folder, had the failed save created it.
    EXPECT_EQ(Files(), (std::vector<std::filesystem::path>{taken})) << "no partial file left";
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    EXPECT_EQ(Text(page, kText), u"an event") << "the history is unchanged";
}

// The layout: labels widen to their texts, edit and list start after them; buttons narrow to
// theirs with the edit and list ending before them. Measured 7 pixels a character.
TEST_F(HistoryPage, FileDialogFitsLocalisedLabelsAndButtons) {
    // Each case gives the texts and the rectangles expected after fitting, as left, top, right,
    // bottom. The starting layout is the same for all and equals the first case's. "Name:" takes
    // 35 pixels, so grow = 10 + 35 - 90 + 8 is negative and nothing moves. In the second case a
    // grow of 68 moves the label's right edge from 90 to 158 and the edit's left edge from 100 to
    // 168.
    struct Case {
        const char* name;
        std::u16string name_label, ok;
        RECT label, edit, ok_rect, list, cancel;
    } cases[] = {
        {"texts that fit keep the layout",
         u"Name:",
         u"Save",
         {10, 10, 90, 26},
         {100, 10, 300, 30},
         {310, 10, 390, 30},
         {100, 40, 300, 60},
         {310, 40, 390, 60}},
        // 20 characters: 140 pixels; grow = 10 + 140 - 90 + 8 = 68.
        {"a long label",
         u"Nom du fichier (20):",
         u"Save",
         {10, 10, 158, 26},
         {168, 10, 300, 30},
         {310, 10, 390, 30},
         {168, 40, 300, 60},
         {310, 40, 390, 60}},
        // 14 characters: 98 pixels; shrink = 310 + 98 - 390 + 12 = 30.
        {"a long button",
         u"Name:",
         u"Enregistrer...",
         {10, 10, 90, 26},
         {100, 10, 270, 30},
         {280, 10, 390, 30},
         {100, 40, 270, 60},
         {280, 40, 390, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialog common(9901);
        ASSERT_TRUE(common.Create(9901));
        auto place = [&](int id, const RECT& r) {
            common.GetDlgItem(id)->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
        };
        // 1090 and 1089 are the labels, 1152 the edit and 1136 the list; FitControls finds them by
        // these ids, so an ordinary dialog can stand in for the file dialog.
        place(1090, {10, 10, 90, 26});
        place(1152, {100, 10, 300, 30});
        place(IDOK, {310, 10, 390, 30});
        place(1089, {10, 40, 90, 56});
        place(1136, {100, 40, 300, 60});
        place(IDCANCEL, {310, 40, 390, 60});
        common.SetDlgItemText(1090, c.name_label.c_str());
        common.SetDlgItemText(1089, u"Type:");
        common.SetDlgItemText(IDOK, c.ok.c_str());
        CIntlFileDialog::FitControls(&common);
        auto rect = [&](int id) {
            return Record(::GetDlgItem(common.m_hWnd, id)).rect;
        };
        auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        EXPECT_TRUE(same(rect(1090), c.label));
        EXPECT_TRUE(same(rect(1152), c.edit));
        EXPECT_TRUE(same(rect(IDOK), c.ok_rect));
        EXPECT_TRUE(same(rect(1136), c.list));
        EXPECT_TRUE(same(rect(IDCANCEL), c.cancel));
        // "Type:" would fit as it was; its right edge still follows the wider label, which keeps
        // the edit and the list aligned.
        EXPECT_EQ(rect(1089).right, c.label.right) << "both labels widen together";
        common.DestroyWindow();
    }
}

}  // namespace
