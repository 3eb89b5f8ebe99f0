// CFileDialog: the open and save dialogs. The headless back end answers from its script.
#pragma once

#include "window/dialog.h"

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002u;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004u;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800u;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000u;

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    LPCWSTR lpstrFilter;  // pairs of texts, each ended by 0, the list by a second 0 ("a|b|" form
                          // is turned into this by the constructor)
    DWORD nFilterIndex;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    LPCWSTR lpstrDefExt;
};

class CFileDialog : public CDialog {
public:
    CFileDialog(BOOL open, LPCWSTR default_extension = nullptr, LPCWSTR file_name = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                CWnd* parent = nullptr);
    OPENFILENAMEW m_ofn{};
    // IDOK with a chosen path, IDCANCEL. A chosen name without an extension gets the default
    // extension (what follows the last '.' of the one given, so "*.txt" gives ".txt").
    INT_PTR DoModal() override;
    CString GetPathName() const { return path_; }
    CString GetFileName() const;
    CString GetFileExt() const;
    BOOL IsOpenDialog() const { return open_; }
    // The filter as pairs (description, pattern).
    const std::u16string& Filter() const { return filter_; }

private:
    BOOL open_;
    std::u16string filter_;
    CString default_extension_;
    CString path_;
};
