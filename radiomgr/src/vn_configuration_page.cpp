/*
 * Keeps a list of profile names, the command buttons and a details area in step with the client
 * library's store, the adapter and the policies. A row holds a name and an icon, so commands and
 * details fetch the profile again by that name. User events, the sheet's timer and finished
 * commands lead to UpdateButtons, which in turn runs UpdateAutoSelect and ShowProfileDetails.
 * UpdateActiveProfile sets active_type9_, which the first two read, so it has to run before them
 * for a new active profile to count.
 */
#include "vn_configuration_page.h"

#include "profile_page_ids.h"
#include "vn_dialog_support.h"
#include "vn_dialog_texts.h"
#include "vn_load_string.h"
#include "window/image_list.h"
#include "window/user.h"

using namespace profile_page;

namespace {

constexpr VnDialogItemText kTexts[] = {
    {VN_DIALOG_ITSELF, 2290}, {kDetails, 2291},      {kNetworkTypeLabel, 2292},
    {kSecurityLabel, 2293},   {kSsid1Label, 2294},   {kSsid2Label, 2295},
    {kSsid3Label, 2296},      {kAutoSelect, 2297},   {kNew, 2298},
    {kModify, 2299},          {kRemove, 2300},       {kActivate, 2301},
    {kImport, 2302},          {kExport, 2303},       {kScan, 2304},
    {kOrder, 2305},           {kDisableOnLan, 2572}, {0, 0},
};

// The numbers go in pairs, a control's id and then its help id. A label and its field share one
// help id, as kSsid1Label and kSsid1 share 0x60412.
constexpr DWORD kHelp[] = {
    kList,
    0x60410,
    kSsid1Label,
    0x60412,
    kSsid1,
    0x60412,
    kSsid2Label,
    0x60413,
    kSsid2,
    0x60413,
    kSsid3Label,
    0x60414,
    kSsid3,
    0x60414,
    kNetworkTypeLabel,
    0x60415,
    kNetworkType,
    0x60415,
    kSecurityLabel,
    0x60416,
    kSecurity,
    0x60416,
    kNew,
    0x60417,
    kModify,
    0x60418,
    kRemove,
    0x60419,
    kActivate,
    0x6041B,
    kScan,
    0x6041C,
    kImport,
    0x60530,
    kExport,
    0x60531,
    kOrder,
    0x60532,
    kAutoSelect,
    0x60533,
    kDisableOnLan,
    0x6041D,
    0,
    0,
};

// The security type whose profiles take themselves out of automatic selection and ordering.
constexpr uint32_t kSecurityType9 = 9;

// Whether `name` is in the adapter's automatic-selection order.
bool InOrder(WcAdapterConfig* config, const std::u16string& name) {
    int count = 0;
    if (config == nullptr || config->GetAPSProfileCount(&count) != WC_STATUS_SUCCESS) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        std::u16string entry;
        if (config->GetAPSProfileName(i, &entry) == WC_STATUS_SUCCESS && entry == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(VnConfigurationPage, VnAppPropPage)
ON_BN_CLICKED(kNew, &VnConfigurationPage::OnNew)
ON_BN_CLICKED(kModify, &VnConfigurationPage::OnModify)
ON_BN_CLICKED(kRemove, &VnConfigurationPage::OnRemove)
ON_BN_CLICKED(kActivate, &VnConfigurationPage::OnActivate)
ON_BN_CLICKED(kImport, &VnConfigurationPage::OnImport)
ON_BN_CLICKED(kExport, &VnConfigurationPage::OnExport)
ON_BN_CLICKED(kScan, &VnConfigurationPage::OnScan)
ON_BN_CLICKED(kOrder, &VnConfigurationPage::OnOrder)
ON_BN_CLICKED(kAutoSelect, &VnConfigurationPage::OnAutoSelect)
ON_BN_CLICKED(kDisableOnLan, &VnConfigurationPage::OnDisableOnLanClicked)
ON_NOTIFY(NM_DBLCLK, kList, &VnConfigurationPage::OnListDoubleClick)
ON_NOTIFY(LVN_ITEMCHANGED, kList, &VnConfigurationPage::OnListItemChanged)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

VnConfigurationPage::VnConfigurationPage(VnPageContext& context)
    : VnAppPropPage(kDialog, 0), context_(context) {}

void VnConfigurationPage::DoDataExchange(CDataExchange* exchange) {
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, kList, list_);
}

// The order matters: the base call attaches list_ to its control, the images and the column must
// exist before rows use them, and the rows must exist before UpdateActiveProfile and SelectRow
// work on them.
BOOL VnConfigurationPage::OnInitDialog() {
    SetDialogItemTexts(this, kTexts);
    CPropertyPage::OnInitDialog();
    extended_ = context_.HasExtendedCapability() != FALSE;
    if (extended_) {
        GetDlgItem(kSsid2Label)->ShowWindow(SW_SHOW);
        GetDlgItem(kSsid3Label)->ShowWindow(SW_SHOW);
    } else {
        SetDialogItemText(this, kSsid1Label, kSingleSsidLabel);
    }
    zero_config_ = ZeroConfigEnabled();

    CBitmap base;
    images_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 7);
    if (base.LoadBitmap(kImageBase)) {
        images_.Add(&base, RGB(0, 128, 128));
    }
    for (size_t i = 0; i < std::size(kIcons); ++i) {
        // The bitmap may already fill the first places, so the place each icon really got is kept.
        // If the bitmap held one image, kIcons[0] would be image 1.
        image_index_[i] =
            images_.Add(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kIcons[i])));
    }
    list_.SetImageList(&images_, LVSIL_SMALL);
    RECT client{};
    list_.GetClientRect(&client);
    // The width is divided before it is multiplied: a list 305 pixels wide gets a column of 30 * 9
    // = 270.
    list_.InsertColumn(0, u"", 0, (client.right - client.left) / 10 * 9);

    RefillProfileList();
    // The active profile's type decides rules of UpdateButtons: known before they first apply.
    UpdateActiveProfile();
    UpdateButtons();
    UpdateAutoSelect();
    refreshing_ = false;
    if (context_.Config() != nullptr) {
        int active = context_.GetActiveProfileIndex();
        if (active >= 0) {
            SelectRow(active);
            // A selection made here notifies nobody: the buttons and details follow it now.
            UpdateButtons();
        }
    }
    initialised_ = true;
    // initialised_ is set before this, or EditProfile would only store the request again. The
    // request is cleared first because EditProfile shows a modal editor, and it must not still be
    // pending meanwhile.
    if (deferred_.pending) {
        DeferredEdit edit = deferred_;
        deferred_ = {};
        EditProfile(edit.profile, edit.start_page);
    }
    return TRUE;
}

// Adds rows in the order in which the store lists its profiles, which UpdateActiveProfile depends
// on. The selection goes with the old rows, so a caller that needs one must select again.
void VnConfigurationPage::RefillProfileList() {
    list_.DeleteAllItems();
    WcProfileManager* profiles = context_.ProfileManager();
    int count = 0;
    if (profiles == nullptr || profiles->GetProfileCount(&count) != WC_STATUS_SUCCESS ||
        count == 0) {
        return;
    }
    WcProfile* profile = nullptr;
    WcStatus status = profiles->GetFirstProfile(&profile);
    while (status == WC_STATUS_SUCCESS && profile != nullptr) {
        AddProfileRow(profile);
        status = profiles->GetNextProfile(&profile);
    }
}

// Returns 1 when a row was appended, 0 for a null profile or an unreadable name. The active icon
// comes from comparing pointers, so it relies on the store giving the same pointer for the same
// profile.
int VnConfigurationPage::AddProfileRow(WcProfile* profile) {
    std::u16string name;
    if (profile == nullptr || profile->GetName(&name) != WC_STATUS_SUCCESS) {
        return 0;
    }
    WcProfile* active = nullptr;
    context_.GetActiveProfile(&active);
    WcProfileData data;
    profile->GetData(&data);
    list_.InsertItem(list_.GetItemCount(), name.c_str(),
                     ImageFor(profile == active, data.networkType));
    return 1;
}

// Changes the icons in place, which keeps the selection that a rebuild would drop, and notes in
// active_type9_ whether the active profile has security type 9. Row n is matched with the n-th
// profile of the store, not by name, so both must be in the same order.
void VnConfigurationPage::UpdateActiveProfile() {
    WcProfileManager* profiles = context_.ProfileManager();
    int count = 0;
    if (profiles == nullptr || profiles->GetProfileCount(&count) != WC_STATUS_SUCCESS ||
        count == 0) {
        return;
    }
    std::u16string active_name;
    WcProfile* active = nullptr;
    if (!context_.GetActiveProfileName(&active_name)) {
        Trace(u"VnConfigurationPage::UpdateActiveProfile() Failed GetActiveProfileName\n");
    }
    if (profiles->GetProfileByName(&active, active_name) != WC_STATUS_SUCCESS) {
        Trace(u"VnConfigurationPage::UpdateActiveProfile() Failed GetProfileByName\n");
        active = nullptr;
    }
    WcProfile* profile = nullptr;
    WcStatus status = profiles->GetFirstProfile(&profile);
    for (int row = 0; row < list_.GetItemCount() && status != WC_STATUS_NO_MORE_ITEMS; ++row) {
        if (status == WC_STATUS_SUCCESS && profile != nullptr) {
            WcProfileData data;
            profile->GetData(&data);
            if (profile == active) {
                active_type9_ = data.securityType == kSecurityType9;
            }
            int image = ImageFor(profile == active, data.networkType);
            if (list_.GetItemImage(row) != image) {
                list_.SetItemImage(row, image);
            }
        }
        status = profiles->GetNextProfile(&profile);
    }
}

// Works in layers: the adapter's state, the selected profile, the policies, then security type 9.
// The last two only disable commands, so they must follow the steps that enable them, or their
// effect would be overwritten.
int VnConfigurationPage::UpdateButtons() {
    WcAdapterConfig* config = context_.Config();
    const bool locked = context_.GetVendor() == 2 && context_.GetActiveSuppType() == 1;
    if (config == nullptr || context_.IsAdapterNotReady() == 1 || locked) {
        for (int id :
             {kNew, kRemove, kModify, kActivate, kScan, kImport, kExport, kAutoSelect, kOrder}) {
            Enable(id, false);
        }
        Enable(kDisableOnLan, config != nullptr);
    } else {
        for (int id : {kNew, kScan, kImport, kExport, kDisableOnLan}) {
            Enable(id, true);
        }
        UpdateAutoSelect();
        // When the policy forces automatic selection, Order keeps the state it had after
        // UpdateAutoSelect; enabling it here could undo that method's work.
        if (context_.GetPolicy(VN_POLICY_FORCE_AUTO_PROFILE) == 0) {
            Enable(kOrder, !active_type9_);
        }
        if (SelectedRow() < 0) {
            for (int id : {kRemove, kModify, kActivate}) {
                Enable(id, false);
            }
        } else {
            const std::u16string name = SelectedName().str();
            std::u16string active_name;
            context_.GetActiveProfileName(&active_name);
            // Read after UpdateAutoSelect, which may have just changed the box.
            const bool auto_select = IsChecked(kAutoSelect);
            const bool in_order = InOrder(config, name);
            Enable(kModify, !(in_order && auto_select));
            if (name == active_name) {
                Enable(kActivate, false);
                Enable(kRemove, false);
            } else {
                // With Auto Select on, a profile in the order can be neither edited nor removed.
                // If the profile cannot be read below, its scope and lock are not considered and
                // this value stands.
                bool removable = !(auto_select && in_order);
                WcProfileManager* profiles = context_.ProfileManager();
                WcProfile* profile = nullptr;
                WcProfileData data;
                if (profiles != nullptr &&
                    profiles->GetProfileByName(&profile, name) == WC_STATUS_SUCCESS &&
                    profile != nullptr && profile->GetData(&data) == WC_STATUS_SUCCESS) {
                    if (context_.GetPolicy(VN_POLICY_USE_PRIVATE_PROFILES) != 0 &&
                        data.scope == 0) {
                        removable = false;
                    }
                    if (data.locked != 0) {
                        removable = false;
                    }
                }
                Enable(kRemove, removable);
                Enable(kActivate,
                       !auto_select && (context_.GetActiveSuppType() != 1 || active_type9_));
            }
        }
    }

    // The values are bit masks: a command stays available only if its policy shares a bit with the
    // management value. With management 3, a policy of 2 gives 2 and passes, while 4 gives 0 and
    // the button goes off.
    const DWORD management = context_.GetPolicy(VN_POLICY_ENABLE_PROFILE_MANAGEMENT);
    const std::pair<int, int> allowed[] = {{kNew, VN_POLICY_USER_CREATE_PROFILE},
                                           {kRemove, VN_POLICY_USER_DELETE_PROFILE},
                                           {kModify, VN_POLICY_USER_EDIT_PROFILE},
                                           {kImport, VN_POLICY_USER_IMPORT_PROFILE},
                                           {kExport, VN_POLICY_USER_EXPORT_PROFILE}};
    for (auto [id, policy] : allowed) {
        if ((management & context_.GetPolicy(policy)) == 0) {
            Enable(id, false);
        }
    }
    CheckDlgButton(kDisableOnLan, context_.GetPolicy(VN_POLICY_DISABLE_ON_LAN) != 0 ? 1 : 0);
    if (active_type9_) {
        Enable(kOrder, false);
        Enable(kAutoSelect, false);
        CheckDlgButton(kAutoSelect, 0);
    }

    WcProfileManager* profiles = context_.ProfileManager();
    int count = 0;
    // A different count means the rows no longer mirror the store, so the details are left alone
    // and the caller is told to rebuild, as PeriodicRefresh does.
    if (profiles != nullptr && profiles->GetProfileCount(&count) == WC_STATUS_SUCCESS &&
        count != list_.GetItemCount()) {
        return 1;
    }
    ShowProfileDetails();
    return 0;
}

void VnConfigurationPage::UpdateAutoSelect() {
    WcAdapterConfig* config = context_.Config();
    if (config == nullptr) {
        return;
    }
    int count = 0;
    if (config->GetAPSProfileCount(&count) != WC_STATUS_SUCCESS) {
        count = 0;
    }
    int active = 0;
    const bool answered = config->IsAPSActive(&active) == WC_STATUS_SUCCESS;
    if (count < 2) {
        if (IsChecked(kAutoSelect)) {
            // The box is cleared first because OnAutoSelect reads it to switch the adapter's
            // selection off. OnAutoSelect then comes back here through UpdateButtons, and the
            // cleared box is what stops a second round.
            CheckDlgButton(kAutoSelect, 0);
            OnAutoSelect();
        }
        Enable(kAutoSelect, false);
        return;
    }
    if (context_.GetPolicy(VN_POLICY_FORCE_AUTO_PROFILE) != 0) {
        Enable(kOrder, false);
        Enable(kAutoSelect, false);
        CheckDlgButton(kAutoSelect, active_type9_ ? 0 : 1);
        // Written only after the adapter has answered that selection is off, so one already on is
        // not written again at each timer pass.
        if (answered && active == 0) {
            config->EnableAPS(active_type9_ ? 0 : 1);
        }
        return;
    }
    Enable(kAutoSelect, !active_type9_);
    if (answered) {
        CheckDlgButton(kAutoSelect, active != 0 && !active_type9_ ? 1 : 0);
    }
}

// The texts start empty, so with no selection, an adapter that is not ready or an unreadable
// profile the fields go blank. The Modify caption and the SSID labels are then not touched and
// keep their last state.
void VnConfigurationPage::ShowProfileDetails() {
    CString type, security, ssids[3];
    bool show_more = false;
    WcProfileManager* profiles = context_.ProfileManager();
    WcProfile* profile = nullptr;
    WcProfileData data;
    if (SelectedRow() >= 0 && context_.IsAdapterNotReady() == 0 && profiles != nullptr &&
        profiles->GetProfileByName(&profile, SelectedName().str()) == WC_STATUS_SUCCESS &&
        profile != nullptr && profile->GetData(&data) == WC_STATUS_SUCCESS) {
        const CString empty = VnLoadString(kEmpty);
        auto or_empty = [&](const std::u16string& ssid) {
            return ssid.empty() ? empty : ssid;
        };
        ssids[0] = or_empty(data.ssids[0]);
        if (data.networkType != 0) {
            type = VnLoadString(kInfrastructureText);
            // Only an adapter that names three SSIDs shows the second and third.
            show_more = extended_;
            if (show_more) {
                ssids[1] = or_empty(data.ssids[1]);
                ssids[2] = or_empty(data.ssids[2]);
            }
        } else {
            type = VnLoadString(kAdHocText);
        }
        if (data.securityType == WC_SECURITY_PSK) {
            security = VnLoadString(data.keyFlags[1] != 0 ? kPassphrase : kPreSharedKey);
        } else {
            security = WgHelper::GetAuthenticationTypeString(data.securityType);
        }
        SetDialogItemText(this, kModify, data.locked != 0 ? kViewText : kModifyText);
        GetDlgItem(kSsid2Label)->ShowWindow(show_more ? SW_SHOW : SW_HIDE);
        GetDlgItem(kSsid3Label)->ShowWindow(show_more ? SW_SHOW : SW_HIDE);
    }
    SetDlgItemText(kSecurity, security);
    SetDlgItemText(kNetworkType, type);
    SetDlgItemText(kSsid1, ssids[0]);
    SetDlgItemText(kSsid2, ssids[1]);
    SetDlgItemText(kSsid3, ssids[2]);
}

// refreshing_ keeps OnListDoubleClick from activating a profile while the rows are replaced.
// UpdateButtons follows once the active row is selected, because what it enables depends on the
// selection.
void VnConfigurationPage::RefreshPage() {
    if (!initialised_) {
        return;
    }
    if (context_.Config() != nullptr) {
        refreshing_ = true;
        RefillProfileList();
        list_.SetFocus();
        int active = context_.GetActiveProfileIndex();
        if (active >= 0) {
            SelectRow(active);
        }
        refreshing_ = false;
        UpdateButtons();
    } else {
        RefillProfileList();
        ShowProfileDetails();
    }
    UpdateAutoSelect();
}

void VnConfigurationPage::PeriodicRefresh() {
    // The rebuild has to come before UpdateActiveProfile below, which matches rows and profiles by
    // position.
    if (UpdateButtons() == 1) {
        RefillProfileList();
    }
    const bool zero_config = ZeroConfigEnabled();
    // Acts only when the service goes from on to off, not on each pass while it stays off;
    // zero_config_ holds the last answer.
    if (zero_config_ && !zero_config) {
        list_.SetFocus();
        list_.Invalidate();
        UpdateButtons();
    }
    zero_config_ = zero_config;
    UpdateActiveProfile();
}

// A row that gains the selection is also scrolled into view; one that loses it, or changes in
// another way, only refreshes the buttons.
void VnConfigurationPage::OnListItemChanged(NMHDR* header, LRESULT* result) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if ((change->uNewState & LVIS_SELECTED) != 0 && (change->uOldState & LVIS_SELECTED) == 0) {
        RevealSelection();
    }
    UpdateButtons();
    *result = 0;
}

void VnConfigurationPage::RevealSelection() {
    int row = SelectedRow();
    if (row >= 0 && !list_.GetItemText(row, 0).IsEmpty()) {
        UpdateButtons();
        list_.EnsureVisible(row, FALSE);
    }
}

// A double click stands for the Activate button, so it obeys that button's state. OnActivate uses
// the selected row; the clicked item only serves to refuse clicks outside the rows, which report
// item -1.
void VnConfigurationPage::OnListDoubleClick(NMHDR* header, LRESULT* result) {
    *result = 0;
    CWnd* activate = GetDlgItem(kActivate);
    if (activate == nullptr || !activate->IsWindowEnabled() || refreshing_) {
        return;
    }
    const auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
    if (click->iSubItem != 0) {
        return;
    }
    WcProfileManager* profiles = context_.ProfileManager();
    int count = 0;
    if (profiles != nullptr && profiles->GetProfileCount(&count) == WC_STATUS_SUCCESS &&
        click->iItem >= 0 && click->iItem < count) {
        OnActivate();
    }
}

void VnConfigurationPage::OnAutoSelect() {
    const bool checked = IsChecked(kAutoSelect);
    if (WcAdapterConfig* config = context_.Config()) {
        // Must be written before UpdateButtons: that leads to UpdateAutoSelect, which sets the box
        // from the adapter's answer, so an unwritten tick would be undone.
        config->EnableAPS(checked ? 1 : 0);
    }
    UpdateButtons();
    if (!checked) {
        UpdateActiveProfile();
    }
}

// The setting is stored before the zero-configuration message appears, so the message informs and
// does not ask. The sheet's message is posted, so it is handled only after this handler has
// returned.
void VnConfigurationPage::OnDisableOnLanClicked() {
    const bool checked = IsChecked(kDisableOnLan);
    context_.SetDisableOnLAN(checked ? 1 : 0);
    CWnd* sheet = GetParent();
    if (checked && ZeroConfigEnabled()) {
        ShowMessage(kZeroConfigOnLan);
    }
    if (sheet != nullptr) {
        sheet->PostMessage(WM_APP + 0x82, checked ? 1 : 0, 0);
    }
}

BOOL VnConfigurationPage::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}

// Expects the index of an existing row: the list view takes -1 to mean all items.
void VnConfigurationPage::SelectRow(int row) {
    // The list has one selection: the row selected before gives it up.
    for (int other = list_.GetNextItem(-1, LVNI_SELECTED); other >= 0;
         other = list_.GetNextItem(other, LVNI_SELECTED)) {
        list_.SetItemState(other, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    list_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The handle test lets this be called before the list control is attached; the answer is then -1,
// as for no selection.
int VnConfigurationPage::SelectedRow() const {
    return list_.m_hWnd != nullptr ? list_.GetNextItem(-1, LVNI_SELECTED) : -1;
}

CString VnConfigurationPage::SelectedName() const {
    int row = SelectedRow();
    return row >= 0 ? list_.GetItemText(row, 0) : CString();
}

// Turns type and state into an icon id, then into that icon's place in images_. Type 1 and active
// gives kIconInfrastructureActive; if that is kIcons[2], the result is image_index_[2].
int VnConfigurationPage::ImageFor(bool active, uint32_t network_type) const {
    int icon = network_type != 0 ? (active ? kIconInfrastructureActive : kIconInfrastructure)
                                 : (active ? kIconAdHocActive : kIconAdHoc);
    for (size_t i = 0; i < std::size(kIcons); ++i) {
        if (kIcons[i] == icon) {
            return image_index_[i];
        }
    }
    return -1;
}

// A failed query counts as off, so PeriodicRefresh takes it for a change if the service was on
// before.
bool VnConfigurationPage::ZeroConfigEnabled() const {
    int enabled = 0;
    WgZeroConfig zero_config(u"WZCSVC");
    return zero_config.IsEnabled(context_.Adapter(), &enabled) == WG_STATUS_SUCCESS && enabled != 0;
}

bool VnConfigurationPage::IsChecked(int id) const {
    return IsDlgButtonChecked(id) != 0;
}

void VnConfigurationPage::Enable(int id, bool enable) {
    if (CWnd* control = GetDlgItem(id)) {
        control->EnableWindow(enable ? TRUE : FALSE);
    }
}

int VnConfigurationPage::ShowMessage(UINT string, UINT type) {
    return WgHelper::ShowMessageBox(this, static_cast<long>(string), kSheetCaption, type);
}
