/*
 * Shows event lines in an edit control and saves them to a file or clears them. Appending a line
 * enables Save and Clear, and clearing disables both, so the buttons follow whether there is
 * history. Saving asks for a path, passes the control's whole text to WriteHistoryFile and shows
 * any reason it returns. That function does not touch the page: it fills a temporary file and
 * renames it over the target only after every step has succeeded.
 */
#include "vn_history_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "history_page_ids.h"
#include "vn_intl_file_dialog.h"
#include "win32/text.h"
#include "window/user.h"

using namespace history_page;

BEGIN_MESSAGE_MAP(VnHistoryPage, VnAppPropPage)
ON_BN_CLICKED(kSave, &VnHistoryPage::OnSave)
ON_BN_CLICKED(kClear, &VnHistoryPage::OnClear)
END_MESSAGE_MAP()

VnHistoryPage::VnHistoryPage() : VnAppPropPage(kDialog, 0) {}

void VnHistoryPage::DoDataExchange(CDataExchange* exchange) {
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, kText, text_);
    DDX_Control(exchange, kSave, save_);
    DDX_Control(exchange, kClear, clear_);
}

BOOL VnHistoryPage::OnInitDialog() {
    BOOL result = CPropertyPage::OnInitDialog();
    // The history starts empty. The buttons are attached by the exchange in the base call, so this
    // cannot come before it.
    save_.EnableWindow(FALSE);
    clear_.EnableWindow(FALSE);
    return result;
}

bool VnHistoryPage::AppendHistoryLine(const CString& line) {
    if (text_.m_hWnd == nullptr) {
        return false;
    }
    VnAppendEditLine(text_, line);
    save_.EnableWindow(TRUE);
    clear_.EnableWindow(TRUE);
    return true;
}

void VnHistoryPage::OnClear() {
    text_.SetWindowText(u"");
    save_.EnableWindow(FALSE);
    clear_.EnableWindow(FALSE);
}

void VnHistoryPage::OnSave() {
    // A new file may be chosen: the dialog does not ask for an existing one.
    CIntlFileDialog dialog(FALSE, u"txt", u"",
                           OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                           u"Text files (*.txt)|*.txt||", nullptr);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    CString history;
    text_.GetWindowText(history);
    std::u16string error = WriteHistoryFile(dialog.GetPathName().str(), history.str());
    if (!error.empty()) {
        CString message;
        // A nonempty return is the system's error text, shown under the path.
        message.Format(u"%s could not be saved.\n%s", dialog.GetPathName().str().c_str(),
                       error.c_str());
        ::MessageBoxW(m_hWnd, message, nullptr, MB_OK);
    }
}

std::u16string VnHistoryPage::WriteHistoryFile(const std::u16string& path,
                                               const std::u16string& text) {
    std::vector<char> bytes(text.size());
    if (!text.empty()) {
        int converted =
            WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
        bytes.resize(converted > 0 ? static_cast<size_t>(converted) : 0);
    }
    const std::string target = Utf16ToUtf8(path);
    // mkstemp replaces the six X's to make a unique name. Keeping it in the target's directory
    // lets rename work within one file system.
    std::string temporary = target + ".XXXXXX";
    int file = mkstemp(temporary.data());
    if (file < 0) {
        return Utf8ToUtf16(std::strerror(errno));
    }
    int error = 0;
    // write may take only part of the data: if 4096 of 10000 bytes go out, the next pass starts at
    // 4096. An interrupted call (EINTR) sets no error and is repeated.
    for (size_t written = 0; written < bytes.size() && error == 0;) {
        ssize_t count = write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno != EINTR) {
            error = errno;
        } else if (count > 0) {
            written += static_cast<size_t>(count);
        }
    }
    // The mode a new file gets (mkstemp makes it private).
    const mode_t mask = umask(0);
    umask(mask);
    // fsync comes before the rename, so the data reaches the disk before the file takes over the
    // target's name.
    if (error == 0 && (fchmod(file, 0666 & ~mask) != 0 || fsync(file) != 0)) {
        error = errno;
    }
    // The file is closed even after a failure, but the first error is the one reported.
    if (close(file) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary.c_str());
        return Utf8ToUtf16(std::strerror(error));
    }
    return {};
}
