// guicore's dialogs on the window layer: the profile editor (a property sheet of a general and a
// security page) and the automatic-selection order dialog. Their templates and texts come from
// guicore's own resources, whatever the caller's resource chain holds.
#pragma once

#include <string>
#include <vector>

#include <array>

#include "guicore/guicore.h"
#include "window/afxwin.h"

// What the caller knows about the adapter when it opens the editor.
struct WG_API WgVirtualAdapter {
    std::u16string country;
    std::array<uint8_t, 80> capabilities{};
    uint32_t clientSoftware = 0;
    std::vector<std::u16string> profileNames;
    uint32_t allowModifyAutoPac = 0;
    uint32_t reserved1 = 0;
    uint32_t regulatoryDomain = 0;
    uint32_t reserved2 = 0;
};

// The caller's callback object; the editor keeps it and does not call it.
class WgInvoker;

class WG_API WgDialog : public CDialog {
public:
    explicit WgDialog(UINT template_id, CWnd* parent = nullptr);
};

// The editor's page of name, SSIDs and network type.
class WG_API WgGeneralPage : public CPropertyPage {
public:
    WgGeneralPage();
    void DoDataExchange(CDataExchange* exchange) override;

    WcProfileData* data_ = nullptr;
    std::u16string original_name_;  // the edited profile's own name, which it may keep

private:
    CComboBox network_type_;
};

// The editor's page of security type and key.
class WG_API WgSecurityPage : public CPropertyPage {
public:
    WgSecurityPage();
    void DoDataExchange(CDataExchange* exchange) override;

    WcProfileData* data_ = nullptr;

private:
    CComboBox security_;
};

// The profile editor. Initialize takes a copy of the profile; OK checks every page (an empty
// name, a name another stored profile has, or a key that does not fit the security type is refused
// with a message and the field focused); UpdateProfile then copies the edits out, and only after a
// run that ended with OK.
class WG_API WgConfigPropSheet : public CPropertySheet {
public:
    WgConfigPropSheet(LPCWSTR caption, CWnd* parent = nullptr, UINT first_page = 0);
    WgStatus Initialize(const WgVirtualAdapter& adapter, const WcProfileData& data, int inOrder,
                        WgInvoker* invoker);
    INT_PTR DoModal() override;
    WgStatus UpdateProfile(WcProfileData* data) const;

private:
    WcProfileData data_;
    WgVirtualAdapter adapter_;
    int in_order_ = 0;
    WgInvoker* invoker_ = nullptr;
    INT_PTR result_ = 0;
    WgGeneralPage general_;
    WgSecurityPage security_;
};

// The order of automatic selection: the ordered names in a list the user rearranges (Up, Down)
// and extends from or shortens into the other names of `all` (Add, Remove). OK writes the new order
// into `ordered`; Cancel leaves it.
class WG_API WgOrderProfilesDlg : public WgDialog {
public:
    WgOrderProfilesDlg(const std::vector<std::u16string>& all, std::vector<std::u16string>& ordered,
                       CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnUp();
    void OnDown();
    void OnAdd();
    void OnRemove();
    void Move(int from, int to);
    void DoDataExchange(CDataExchange* exchange) override;
    void Fill(int selected);

    CListBox order_list_;
    CListBox other_list_;

    std::vector<std::u16string> all_;
    std::vector<std::u16string>& ordered_;
    std::vector<std::u16string> order_;  // the order being edited
    DECLARE_MESSAGE_MAP()
};
