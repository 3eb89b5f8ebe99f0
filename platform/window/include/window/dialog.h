// CDialog and dialog data exchange. A dialog is made from a dialog resource of the resource chain
// (the resource handle's module first, then the program's); DoModal runs the layer's own modal
// loop, which ends only through EndDialog, whether the dialog is shown or hidden meanwhile.
#pragma once

#include "window/cwnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT template_id = 0, CWnd* parent = nullptr);

    // Creates the dialog (disabling its owner), runs the modal loop, destroys the dialog and
    // answers EndDialog's result, or -1 when the template is missing.
    virtual INT_PTR DoModal();
    // Modeless: creates the dialog; it shows itself when its template has WS_VISIBLE.
    BOOL Create(UINT template_id, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    UINT GetTemplateId() const { return template_id_; }
    BOOL OnCmdMsg(UINT id, int code) override;

protected:
    // Makes the dialog window and its controls (a child of `parent`, or top-level owned by
    // `owner`), announces them and sends WM_INITDIALOG.
    virtual bool CreateDialogWindow(HWND owner, HWND parent);
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    UINT template_id_;
    CWnd* parent_;
};

// Dialog data exchange: UpdateData(FALSE) fills controls from members, UpdateData(TRUE) reads them
// back and validates; a DDV failure shows a message box, focuses the control and fails UpdateData.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    HWND PrepareCtrl(int id);
    void Fail();  // focuses the control that failed; the DDV routine then stops the exchange
    int last_control_ = 0;
};
struct KrlDataExchangeFailure {};

void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
void DDX_Text(CDataExchange* exchange, int id, CString& value);
void DDX_Text(CDataExchange* exchange, int id, int& value);
void DDX_Text(CDataExchange* exchange, int id, UINT& value);
void DDX_Check(CDataExchange* exchange, int id, int& value);
void DDX_Radio(CDataExchange* exchange, int id, int& value);
void DDX_CBIndex(CDataExchange* exchange, int id, int& index);
void DDX_LBIndex(CDataExchange* exchange, int id, int& index);
void DDV_MaxChars(CDataExchange* exchange, const CString& value, int count);
void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* exchange, UINT value, UINT minimum, UINT maximum);
