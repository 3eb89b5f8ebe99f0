/*
 * Runs a two-page property sheet that edits a copy of a profile record. Both pages work on the
 * sheet's one record, and each page's DoDataExchange fills the controls as well as reading them
 * back, checking the input only when it saves. Initialize has to come before DoModal, because it
 * supplies the record and the original name that the name check compares with. After the dialog
 * has ended with IDOK, UpdateProfile hands the edited record to the caller.
 */
#include <algorithm>

#include "guicore/profile_dialogs.h"
#include "guicore_module.h"
#include "guicore_resources.h"

namespace {

using namespace guicore;

// The security choices of the editor, in the combo box's order.
enum SecurityChoice {
    // These values are exchanged as row numbers of the combo box, so the item list in
    // WgSecurityPage::DoDataExchange has to keep the same order.
    kOpen = 0,
    kWep = 1,
    kPassphrase = 2
};

// Shows guicore's message `text_id`, focuses the control last prepared and stops the exchange.
[[noreturn]] void Refuse(CDataExchange* exchange, UINT text_id) {
    ::MessageBoxW(exchange->m_pDlgWnd->m_hWnd, LoadOwnString(text_id), u"", MB_OK | MB_ICONWARNING);
    exchange->Fail();
    // Thrown here as well, so that the function cannot return, as [[noreturn]] promises, even if
    // Fail does.
    throw KrlDataExchangeFailure{};
}

bool IsHex(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// 5 or 13 characters are the key's bytes themselves, while 10 or 26 must be hex digits that spell
// the same 5 or 13 bytes. "abcde" passes, but ten characters with a "g" among them do not.
bool ValidWepKey(const std::u16string& key) {
    const size_t n = key.size();
    return n == 5 || n == 13 || ((n == 10 || n == 26) && IsHex(key));
}

// 8 to 63 characters are a passphrase. Exactly 64 must be hex digits, since they spell out the
// 256-bit key itself.
bool ValidPassphrase(const std::u16string& key) {
    const size_t n = key.size();
    return (n >= 8 && n <= 63) || (n == 64 && IsHex(key));
}

// Another stored profile of clientcore has the name.
bool NameTaken(const std::u16string& name) {
    // When clientcore cannot be loaded, no name counts as taken and the page accepts the edit.
    Clientcore* root = WcLoadAPI2(WC_API_VERSION, nullptr);
    if (root == nullptr) {
        return false;
    }
    WcProfileManager* profiles = root->GetProfileManager(0);
    WcProfile* profile = nullptr;
    const bool taken =
        profiles != nullptr && profiles->GetProfileByName(&profile, name) == WC_STATUS_SUCCESS;
    root->Release();
    return taken;
}

// Text of an edit control through a member of the record.
void ExchangeText(CDataExchange* exchange, int id, std::u16string& value) {
    // DDX_Text works on a CString, so the value passes through one in both directions.
    CString text(value);
    DDX_Text(exchange, id, text);
    value = text.str();
}

// The security type is tested first, so the encryption decides only for records that are not of
// the passphrase type.
SecurityChoice ChoiceOf(const WcProfileData& data) {
    if (data.securityType == WC_SECURITY_PSK) {
        return kPassphrase;
    }
    return data.encryption == WC_ENCRYPTION_WEP ? kWep : kOpen;
}

// The record's encryption picks the field, so it must be set before this is called. The modulo
// keeps a key index beyond the array inside it.
std::u16string& KeyOf(WcProfileData& data) {
    return data.encryption == WC_ENCRYPTION_WEP ? data.wepKeys[data.keyIndex % data.wepKeys.size()]
                                                : data.key;
}

// The flags and all keys are cleared first, so nothing of the former choice stays in the record.
// The encryption is set before KeyOf is called, because it decides whether the key goes to wepKeys
// or to key.
void ApplyChoice(WcProfileData& data, SecurityChoice choice, const std::u16string& key) {
    data.keyFlags = {};
    data.key.clear();
    data.wepKeys = {};
    data.securityType = choice == kPassphrase ? WC_SECURITY_PSK : WC_SECURITY_NONE;
    data.authentication = choice == kPassphrase ? WC_AUTH_WPA2PSK : WC_AUTH_OPEN;
    data.encryption = choice == kPassphrase ? WC_ENCRYPTION_AES
                      : choice == kWep      ? WC_ENCRYPTION_WEP
                                            : WC_ENCRYPTION_NONE;
    if (choice == kOpen) {
        return;
    }
    data.keyFlags[0] = 1;
    data.keyFlags[1] = choice == kPassphrase ? 1 : 0;
    KeyOf(data) = key;
}

// Fills the combo box once, when the page's controls are first filled.
void FillCombo(CDataExchange* exchange, int id, CComboBox& combo,
               std::initializer_list<const char16_t*> items) {
    // The control has to be bound first, as the count and the added items both go through `combo`.
    DDX_Control(exchange, id, combo);
    if (!exchange->m_bSaveAndValidate && combo.GetCount() == 0) {
        for (const char16_t* item : items) {
            combo.AddString(item);
        }
    }
}

}  // namespace

WgGeneralPage::WgGeneralPage() : CPropertyPage(IDD_GENERAL_PAGE) {
    SetTemplateModule(Module());
}

// The exchange works on a copy, so a refused edit leaves the sheet's record as it was.
void WgGeneralPage::DoDataExchange(CDataExchange* exchange) {
    WcProfileData edit = *data_;
    ExchangeText(exchange, IDC_PROFILE_NAME, edit.name);
    if (exchange->m_bSaveAndValidate) {
        if (edit.name.empty()) {
            Refuse(exchange, IDS_NAME_EMPTY);
        }
        // The name the profile came with is let through, although the store may already list it.
        if (edit.name != original_name_ && NameTaken(edit.name)) {
            Refuse(exchange, IDS_NAME_TAKEN);
        }
    }
    ExchangeText(exchange, IDC_SSID1, edit.ssids[0]);
    if (exchange->m_bSaveAndValidate && edit.ssids[0].empty()) {
        Refuse(exchange, IDS_SSID_EMPTY);
    }
    ExchangeText(exchange, IDC_SSID2, edit.ssids[1]);
    ExchangeText(exchange, IDC_SSID3, edit.ssids[2]);
    FillCombo(exchange, IDC_NETWORK_TYPE, network_type_, {u"Ad Hoc", u"Infrastructure"});
    int type = edit.networkType == 0 ? 0 : 1;
    DDX_CBIndex(exchange, IDC_NETWORK_TYPE, type);
    // Any type other than 0 becomes 1, and so does an empty selection, which comes back as -1.
    edit.networkType = type == 0 ? 0 : 1;
    *data_ = std::move(edit);
}

WgSecurityPage::WgSecurityPage() : CPropertyPage(IDD_SECURITY_PAGE) {
    SetTemplateModule(Module());
}

void WgSecurityPage::DoDataExchange(CDataExchange* exchange) {
    FillCombo(exchange, IDC_SECURITY, security_, {u"None", u"WEP", u"WPA2 Passphrase"});
    int choice = ChoiceOf(*data_);
    DDX_CBIndex(exchange, IDC_SECURITY, choice);
    // With nothing selected the index is -1, which becomes 0, kOpen.
    choice = std::clamp(choice, 0, 2);
    // Read by the choice still in the record, not the one just selected. The key stays in a local
    // until ApplyChoice, so a refused key does not touch the record.
    std::u16string key = ChoiceOf(*data_) == kOpen ? std::u16string() : KeyOf(*data_);
    ExchangeText(exchange, IDC_KEY, key);
    if (!exchange->m_bSaveAndValidate) {
        return;
    }
    if (choice == kWep && !ValidWepKey(key)) {
        Refuse(exchange, IDS_WEP_KEY);
    }
    if (choice == kPassphrase && !ValidPassphrase(key)) {
        Refuse(exchange, IDS_PASSPHRASE);
    }
    ApplyChoice(*data_, static_cast<SecurityChoice>(choice), key);
}

WgConfigPropSheet::WgConfigPropSheet(LPCWSTR caption, CWnd* parent, UINT first_page)
    : CPropertySheet(caption, parent, first_page) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The pages read and write through these pointers without a null test, so they must be set
    // before a page is shown.
    general_.data_ = &data_;
    security_.data_ = &data_;
    AddPage(&general_);
    AddPage(&security_);
}

WgStatus WgConfigPropSheet::Initialize(const WgVirtualAdapter& adapter, const WcProfileData& data,
                                       int inOrder, WgInvoker* invoker) {
    adapter_ = adapter;
    data_ = data;
    general_.original_name_ = data.name;
    in_order_ = inOrder;
    invoker_ = invoker;
    return WG_STATUS_SUCCESS;
}

INT_PTR WgConfigPropSheet::DoModal() {
    result_ = CPropertySheet::DoModal();
    return result_;
}

WgStatus WgConfigPropSheet::UpdateProfile(WcProfileData* data) const {
    if (data == nullptr || result_ != IDOK) {
        return WG_STATUS_FAILURE;
    }
    *data = data_;
    return WG_STATUS_SUCCESS;
}
