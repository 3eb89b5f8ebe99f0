// VnZeroConfigPromptDlg: asks whether the operating system's zero-configuration service may stop
// controlling the adapter. Yes switches it off for the adapter and ends with IDOK only when that
// worked; No ends with IDCANCEL. Either, with "Don't show this message again." ticked, writes
// "NoZeroConfigMsg" = 1 so that the prompt is not shown again.
#pragma once

#include "clientcore/clientcore.h"
#include "window/afxwin.h"

class VnZeroConfigPromptDlg : public CDialog {
public:
    // `adapter` is the current adapter (may be null: Yes then switches nothing off).
    VnZeroConfigPromptDlg(WcAdapter* adapter, CWnd* parent = nullptr);

    const CString& Question() const { return question_; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;

private:
    void OnYes();
    void OnNo();
    void RememberAnswerWhenTicked();

    WcAdapter* const adapter_;
    CString question_;

    DECLARE_MESSAGE_MAP()
};
