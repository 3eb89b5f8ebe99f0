// VnSiteSurveyDlg.
#include "vn_site_survey_dlg.h"

#include <algorithm>

#include "guicore/guicore.h"
#include "site_survey_ids.h"
#include "vn_client_software.h"
#include "vn_dialog_support.h"
#include "vn_scan_columns.h"
#include "win32/format_message.h"

// Shows the adapter's scan results as list rows and turns a chosen row into the active profile or
// into a request for the caller. OnInitDialog prepares images, capabilities, columns and the first
// rows, in that order, and then starts a timer; each tick renews the current connection and the
// Connect button and merges a new scan. Each list item's data is the address of a row owned by
// rows_, so an item has to be deleted before its row is freed. The sort key and direction are
// static and outlast the dialog.
uint32_t VnSiteSurveyDlg::sort_key_ = 0;
bool VnSiteSurveyDlg::descending_ = false;

namespace {

constexpr VnTextTableEntry kTexts[] = {
    {kVnTextTableCaption, IDS_SITE_SURVEY_CAPTION},
    {IDC_NETWORK_CONNECT, IDS_NETWORK_CONNECT},
    {IDC_NETWORK_REFRESH, IDS_NETWORK_REFRESH},
    {IDOK, 1},
    {0, 0},
};

constexpr DWORD kHelp[] = {
    IDC_NETWORK_LIST,
    0x6052A,
    IDC_NETWORK_REFRESH,
    0x6052B,
    IDC_NETWORK_CONNECT,
    0x6052C,
    IDOK,
    0x604DD,
    0,
    0,
};

// Icons after the bitmap's images, in the image list's order; the signal levels come from the
// language library, the others from the program.
constexpr UINT kIcons[] = {IDI_FLAG_EMPTY,
                           IDI_PRIVACY_HEADER,
                           IDI_SIGNAL_1,
                           IDI_SIGNAL_1 + 1,
                           IDI_SIGNAL_1 + 2,
                           IDI_SIGNAL_1 + 3,
                           IDI_PRIVACY,
                           IDI_ACCESS_POINT,
                           IDI_ACCESS_POINT_CONNECTED,
                           IDI_AD_HOC,
                           IDI_AD_HOC_CONNECTED,
                           IDI_XR,
                           IDI_11N,
                           IDI_SUPER};
// Pixels of this colour in the bitmap become transparent when it is added to the image list.
constexpr COLORREF kImageMask = 0x808000;
// From this capabilities version on, extended_ is set. It gives the columns of types 2 and 3 a
// width and is passed to the signal conversions.
constexpr uint32_t kExtendedVersion = 3;

// A string of the resource chain with its insert %1 filled.
CString FormatInsert(UINT string_id, DWORD_PTR insert) {
    CString pattern;
    pattern.LoadString(string_id);
    // The buffer starts as zeros, so a failed FormatMessageW, for instance on a result too long
    // for it, yields the empty string.
    WCHAR text[256] = {};
    // With the argument-array flag the last parameter is read as an array of pointer-sized values
    // instead of a va_list, hence the cast. The insert is a string pointer or a number, and the
    // pattern's %1 has to be of the matching kind.
    DWORD_PTR arguments[] = {insert};
    FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                   pattern.str().c_str(), 0, 0, text, 256, reinterpret_cast<va_list*>(arguments));
    return CString(text);
}

}  // namespace

BEGIN_MESSAGE_MAP(VnSiteSurveyDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_HELPINFO()
ON_BN_CLICKED(IDC_NETWORK_CONNECT, &VnSiteSurveyDlg::OnConnect)
ON_BN_CLICKED(IDC_NETWORK_REFRESH, &VnSiteSurveyDlg::OnRefresh)
ON_NOTIFY(NM_DBLCLK, IDC_NETWORK_LIST, &VnSiteSurveyDlg::OnListDoubleClick)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_NETWORK_LIST, &VnSiteSurveyDlg::OnListItemChanged)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_NETWORK_LIST, &VnSiteSurveyDlg::OnListColumnClick)
END_MESSAGE_MAP()

VnSiteSurveyDlg::VnSiteSurveyDlg(VnSiteSurveyHost& host, CWnd* parent)
    : CDialog(IDD_SITE_SURVEY, parent),
      host_(host),
      extended_(host.GetCapabilities().version >= kExtendedVersion) {}

void VnSiteSurveyDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_NETWORK_LIST, list_);
}

BOOL VnSiteSurveyDlg::OnInitDialog() {
    CWaitCursor wait;
    VnSetDialogItemTexts(this, kTexts);
    // The base class runs DoDataExchange, which attaches list_ to its control. The uses of list_
    // below depend on that.
    CDialog::OnInitDialog();
    BuildImageList();
    list_.SetImageList(&image_list_, LVSIL_SMALL);
    // This has to be known before InitialFill, because SetSignalCell passes it on when it works
    // out a row's signal level.
    second_capability_ = host_.TestSecondCapability(host_.GetCapabilities()) != 0;
    ReadActiveProfile();
    InsertColumns();
    // Both buttons start disabled. UpdateCurrentConnection may enable Refresh, and
    // UpdateConnectButton decides on Connect once a row is selected.
    GetDlgItem(IDC_NETWORK_REFRESH)->EnableWindow(FALSE);
    GetDlgItem(IDC_NETWORK_CONNECT)->EnableWindow(FALSE);
    // The connection is read before the rows are built so that RowImage can mark the connected
    // network from the start.
    UpdateCurrentConnection();
    InitialFill();
    list_.SetFocus();
    timer_ = SetTimer(kTimer, kPeriodMs, nullptr);
    return TRUE;
}

void VnSiteSurveyDlg::BuildImageList() {
    image_list_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 11);
    CBitmap bitmap;
    if (bitmap.LoadBitmap(IDB_NETWORK_IMAGES)) {
        image_list_.Add(&bitmap, kImageMask);
    }
    for (UINT icon : kIcons) {
        const bool language = icon >= IDI_SIGNAL_1 && icon <= IDI_SIGNAL_1 + 3;
        HICON handle = LoadIconW(language ? AfxGetResourceHandle() : AfxGetInstanceHandle(),
                                 MAKEINTRESOURCEW(icon));
        // The bitmap's images come first in the image list, so an icon's index differs from its
        // place in kIcons and is recorded here. An icon that fails to load keeps its entry with
        // index -1, the same answer ImageOf gives for an unknown id.
        images_.push_back({icon, handle != nullptr ? image_list_.Add(handle) : -1});
    }
}

int VnSiteSurveyDlg::ImageOf(UINT icon) const {
    for (const ImageRole& role : images_) {
        if (role.icon == icon) {
            return role.index;
        }
    }
    return -1;
}

void VnSiteSurveyDlg::InsertColumns() {
    RECT client{};
    list_.GetClientRect(&client);
    // Widths are multiples of one eightieth of the client width, rounded down: 800 pixels give u =
    // 10, a name column of 200 and a signal column of 250.
    const int u = (client.right - client.left) / 80;
    CString name;
    name.LoadString(IDS_COLUMN_NETWORK_NAME);
    list_.InsertColumn(0, name, 0, 20 * u);
    shown_columns_.clear();
    for (uint32_t type : ScanTableColumns()) {
        int width = 0;
        switch (type) {
        case kVnColumnPrivacy:
        case kVnColumn11n:
            width = 5 * u + 3;
            break;
        case kVnColumnSuper:
            width = extended_ ? 7 * u + 3 : 0;
            break;
        case kVnColumnXr:
            width = extended_ ? 5 * u + 5 : 0;
            break;
        case kVnColumnSignal:
            width = 25 * u;
            break;
        case kVnColumnChannel:
            width = 11 * u;
            break;
        case kVnColumnMode:
        case kVnColumnBssid:
            width = 21 * u;
            break;
        default:
            break;
        }
        if (width == 0) {
            continue;  // skipped or unknown: the following columns move up
        }
        CString heading;
        if (type != kVnColumnPrivacy) {
            heading.LoadString(ScanColumnNameId(type));
        }
        // List column 0 is the network name, so the type at position n of shown_columns_ is list
        // column n + 1. The insertion comes before push_back, while size() is still the new type's
        // position. SetCell, UpdateRow and OnListColumnClick rely on this offset.
        list_.InsertColumn(static_cast<int>(shown_columns_.size()) + 1, heading, 0, width);
        shown_columns_.push_back(type);
    }
}

void VnSiteSurveyDlg::UpdateCurrentConnection() {
    // Without a monitor current_ keeps its last value and the Refresh button its last state.
    if (!host_.HasMonitor()) {
        return;
    }
    current_ = host_.GetCurrentConnection();
    GetDlgItem(IDC_NETWORK_REFRESH)->EnableWindow(host_.RadioTest() == 0);
}

void VnSiteSurveyDlg::ReadActiveProfile() {
    // The pointer is renewed when the dialog opens and when ConnectToItem runs to its end, not on
    // the timer. UpdateConnectButton judges a row against the profile held here.
    active_profile_ = host_.GetActiveProfile();
}

void VnSiteSurveyDlg::InitialFill() {
    std::vector<VnNetwork> networks;
    if (host_.HasMonitor()) {
        int valid = 0;
        host_.GetBssidList(networks, &valid);
    }
    for (const VnNetwork& network : networks) {
        // The mark stays clear because no merge is running; RefreshNetworks expects each row to be
        // unmarked when it starts.
        AddRow(network, false);
    }
    // Sorting comes before the selection so that the selected item is the one the user sees at the
    // top.
    Sort();
    if (list_.GetItemCount() > 0) {
        list_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

bool VnSiteSurveyDlg::IsCurrentConnection(const VnNetworkRow& row) const {
    return row.ssid == current_.network_name && row.bssid_text == current_.bssid &&
           row.channel_text == current_.channel;
}

int VnSiteSurveyDlg::RowImage(const VnNetworkRow& row) const {
    if (row.ad_hoc != 0) {
        // The BSSID is left out for an ad hoc cell, as it is when RefreshNetworks matches rows, so
        // a cell counts as joined whichever BSSID it reports.
        const bool joined =
            row.ssid == current_.network_name && row.channel_text == current_.channel;
        return ImageOf(joined ? IDI_AD_HOC_CONNECTED : IDI_AD_HOC);
    }
    return ImageOf(IsCurrentConnection(row) ? IDI_ACCESS_POINT_CONNECTED : IDI_ACCESS_POINT);
}

void VnSiteSurveyDlg::AddRow(const VnNetwork& network, bool seen) {
    // Each row is allocated on its own, so its address stays the same while rows_ grows or loses
    // elements. The item data set below depends on that.
    rows_.push_back(std::make_unique<VnNetworkRow>(MakeNetworkRow(network)));
    VnNetworkRow& row = *rows_.back();
    row.seen = seen;
    const int item = list_.InsertItem(list_.GetItemCount(), row.ssid, RowImage(row));
    list_.SetItemData(item, reinterpret_cast<DWORD_PTR>(&row));
    list_.SetItemState(item, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (size_t column = 0; column < shown_columns_.size(); ++column) {
        SetCell(item, column, row, network);
    }
}

void VnSiteSurveyDlg::SetCell(int item, size_t column, VnNetworkRow& row,
                              const VnNetwork& network) {
    const int index = static_cast<int>(column) + 1;
    switch (shown_columns_[column]) {
    case kVnColumnSignal:
        SetSignalCell(item, index, row, network);
        break;
    case kVnColumnChannel:
        list_.SetItemText(item, index, row.channel_text);
        break;
    case kVnColumnMode:
        list_.SetItemText(item, index, row.mode_text);
        break;
    case kVnColumnBssid:
        list_.SetItemText(item, index, row.bssid_text);
        break;
    default:
        break;  // flag columns show an icon only, which the row's flag gives
    }
}

void VnSiteSurveyDlg::SetSignalCell(int item, int column, VnNetworkRow& row,
                                    const VnNetwork& network) {
    // The level is kept in the row as well as the text being shown. The text uses row.signal_text
    // in the decibel case, so a caller has to renew that field before calling.
    row.signal_level = SignalLevel(network.signal, network.xr, extended_, second_capability_);
    const CString text =
        host_.GetDbm() != 0
            ? FormatInsert(IDS_SIGNAL_DB,
                           reinterpret_cast<DWORD_PTR>(row.signal_text.str().c_str()))
            : FormatInsert(IDS_SIGNAL_PERCENT,
                           static_cast<DWORD_PTR>(SignalPercent(network.signal, extended_)));
    list_.SetItemText(item, column, text);
}

int VnSiteSurveyDlg::FindItem(const VnNetworkRow& row) const {
    // Items are searched by row address because sorting moves them, which makes a remembered index
    // useless.
    for (int item = 0; item < list_.GetItemCount(); ++item) {
        if (list_.GetItemData(item) == reinterpret_cast<DWORD_PTR>(&row)) {
            return item;
        }
    }
    return -1;
}

const VnNetworkRow* VnSiteSurveyDlg::RowOf(int item) const {
    return reinterpret_cast<const VnNetworkRow*>(list_.GetItemData(item));
}

void VnSiteSurveyDlg::UpdateRow(VnNetworkRow& row, const VnNetwork& network) {
    const int item = FindItem(row);
    if (item < 0) {
        return;
    }
    // The image is worked out afresh on each merge, since the connection may have changed even
    // when the network has not. It is set only when different, which spares a redraw.
    const int image = RowImage(row);
    if (image != list_.GetItemImage(item)) {
        list_.SetItemImage(item, image);
    }
    const VnNetworkRow fresh = MakeNetworkRow(network);
    // A text cell is set, and the row's text replaced, only when the text changed.
    auto replace = [&](int column, CString& kept, const CString& now) {
        if (!(kept == now)) {
            kept = now;
            list_.SetItemText(item, column, kept);
        }
    };
    // Only the fields whose column is shown are renewed. The network's other fields keep the
    // values AddRow gave them.
    for (size_t column = 0; column < shown_columns_.size(); ++column) {
        const int index = static_cast<int>(column) + 1;
        switch (shown_columns_[column]) {
        case kVnColumnPrivacy:
            row.privacy = fresh.privacy;
            break;
        case kVnColumnSuper:
            row.super = fresh.super;
            break;
        case kVnColumnXr:
            row.xr = fresh.xr;
            break;
        case kVnColumn11n:
            row.n11 = fresh.n11;
            break;
        case kVnColumnSignal:
            // The row's text has to be replaced first, because SetSignalCell formats the cell from
            // it.
            row.signal_text = fresh.signal_text;
            SetSignalCell(item, index, row, network);
            break;
        case kVnColumnChannel:
            replace(index, row.channel_text, fresh.channel_text);
            break;
        case kVnColumnMode:
            replace(index, row.mode_text, fresh.mode_text);
            break;
        case kVnColumnBssid:
            replace(index, row.bssid_text, fresh.bssid_text);
            break;
        default:
            break;
        }
    }
}

void VnSiteSurveyDlg::RefreshNetworks() {
    std::vector<VnNetwork> networks;
    int valid = 0;
    if (host_.HasMonitor()) {
        host_.GetBssidList(networks, &valid);
    }
    // The count also stays 0 when there is no monitor, so losing the monitor empties the list just
    // as an empty scan does.
    if (valid == 0) {
        DeleteAllRows();
        Sort();
        return;
    }
    for (const VnNetwork& network : networks) {
        const VnNetworkRow probe = MakeNetworkRow(network);
        // An access point must agree in name, channel and BSSID, so one name on two channels makes
        // two rows. For an ad hoc row name and channel are enough. Rows added earlier in this pass
        // are searched too, so a repeated network updates its row instead of adding another.
        auto match = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) {
            const bool same_cell =
                row->ssid == probe.ssid && row->channel_text == probe.channel_text;
            return row->ad_hoc != 0 ? same_cell : same_cell && row->bssid_text == probe.bssid_text;
        });
        if (match != rows_.end()) {
            UpdateRow(**match, network);
            (*match)->seen = true;
        } else {
            AddRow(network, true);
        }
    }
    for (auto row = rows_.begin(); row != rows_.end();) {
        // A marked row was in this scan: it stays, and its mark is cleared for the next merge. An
        // unmarked row has disappeared from the scan and is removed below.
        if ((*row)->seen) {
            (*row)->seen = false;
            ++row;
            continue;
        }
        // The item goes before the row, because its data points at the row that erase is about to
        // free.
        const int item = FindItem(**row);
        if (item >= 0) {
            list_.DeleteItem(item);
        }
        row = rows_.erase(row);
    }
    // New rows were appended at the end and updated values may have changed the order, so the list
    // is sorted after each merge.
    Sort();
}

void VnSiteSurveyDlg::DeleteAllRows() {
    // The items go first, so that none is left pointing at a freed row.
    list_.DeleteAllItems();
    rows_.clear();
}

int VnSiteSurveyDlg::CompareItems(LPARAM first, LPARAM second, LPARAM) {
    // The list control passes the data of the two items, which are row addresses. Descending order
    // is the negated result, so rows that compare equal remain equal.
    const int order = CompareRows(*reinterpret_cast<const VnNetworkRow*>(first),
                                  *reinterpret_cast<const VnNetworkRow*>(second), sort_key_);
    return descending_ ? -order : order;
}

void VnSiteSurveyDlg::Sort() {
    list_.SortItems(&VnSiteSurveyDlg::CompareItems, 0);
}

void VnSiteSurveyDlg::OnListColumnClick(NMHDR* header, LRESULT* result) {
    const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    // The key is the column's type, not its position, so it keeps its meaning when another dialog
    // shows other columns. With {1, 8, 4} shown, a click on column 2 gives key 8; the name column
    // gives 0.
    sort_key_ = column >= 1 && static_cast<size_t>(column) <= shown_columns_.size()
                    ? shown_columns_[static_cast<size_t>(column) - 1]
                    : 0;
    // Each click reverses the direction, even on a different column. As the state starts out
    // ascending, the first click in the process sorts descending.
    descending_ = !descending_;
    Sort();
    *result = 0;
}

void VnSiteSurveyDlg::UpdateConnectButton() {
    // When profiles may not be created the button is left as it is, which is disabled if nothing
    // has enabled it since OnInitDialog.
    if (!host_.ProfileCreationAllowed()) {
        return;
    }
    CWnd* connect = GetDlgItem(IDC_NETWORK_CONNECT);
    const int item = list_.GetNextItem(-1, LVNI_SELECTED);
    const VnNetworkRow* row = item >= 0 ? RowOf(item) : nullptr;
    WcProfileData data;
    // The tests run from left to right: the item is checked before its text is read, and the
    // profile pointer before GetData fills data. Without an active profile, Connect is not
    // offered.
    bool offer = item >= 0 && !list_.GetItemText(item, 0).IsEmpty() && row != nullptr &&
                 active_profile_ != nullptr && active_profile_->GetData(&data) == WC_STATUS_SUCCESS;
    if (offer) {
        const uint32_t row_type = row->ad_hoc != 0 ? 0 : 1;
        // Connect is pointless when the active profile already has this network type and lists
        // this name among its SSIDs.
        const bool same_network =
            data.networkType == row_type &&
            std::find(data.ssids.begin(), data.ssids.end(), row->ssid.str()) != data.ssids.end();
        // While Zero Config is the active client, the button is offered only if the active
        // profile's securityType is 9.
        const bool zero_config_refuses =
            host_.ActiveClientSoftware() == kVnClientZeroConfig && data.securityType != 9;
        offer = !same_network && !zero_config_refuses;
    }
    connect->EnableWindow(offer ? TRUE : FALSE);
}

void VnSiteSurveyDlg::OnConnect() {
    const int item = list_.GetNextItem(-1, LVNI_SELECTED);
    if (item >= 0 && !list_.GetItemText(item, 0).IsEmpty()) {
        ConnectToItem(item);
    }
}

void VnSiteSurveyDlg::OnListDoubleClick(NMHDR* header, LRESULT* result) {
    const auto* click = reinterpret_cast<NMLISTVIEW*>(header);
    // A double click counts only on the name column. It does not depend on the Connect button's
    // state, so ConnectToItem repeats the checks it needs.
    if (host_.ProfileCreationAllowed() && click->iItem >= 0 && click->iSubItem == 0) {
        ConnectToItem(click->iItem);
    }
    *result = 0;
}

void VnSiteSurveyDlg::OnListItemChanged(NMHDR* /*header*/, LRESULT* result) {
    UpdateConnectButton();
    *result = 0;
}

void VnSiteSurveyDlg::ConnectToItem(int item) {
    const VnNetworkRow* row = RowOf(item);
    if (row == nullptr || row->ssid.IsEmpty()) {
        return;  // a hidden network has no name to look up or to create a profile for
    }
    // For the network already connected there is nothing to activate, and just the active profile
    // is read again.
    if (!IsCurrentConnection(*row)) {
        const uint32_t network_type = row->ad_hoc != 0 ? 0 : 1;
        WcProfile* profile = host_.FindProfile(row->ssid.str(), network_type);
        if (profile == nullptr) {
            // The request fields are filled before the close is posted, and the caller reads them
            // after DoModal. Posting lets this handler return before the window handles the
            // message.
            CreateRequested = 1;
            CreateSsid = row->ssid.str();
            CreateInfrastructure = static_cast<int>(network_type);
            PostMessage(WM_CLOSE);
            return;
        }
        const int fit = host_.CheckProfile(profile);
        // Values 1 and 2 name what does not fit and are passed on as ModifyReason. Any other value
        // goes on to activation. Answering No leaves the dialog open, with no request made and the
        // profile unchanged.
        if (fit == 1 || fit == 2) {
            const long text = fit == 1 ? IDS_SECURITY_UNFIT : IDS_MODE_UNFIT;
            if (WgHelper::ShowMessageBox(this, text, IDS_MESSAGE_TITLE, MB_YESNO) == IDYES) {
                ModifyRequested = 1;
                ModifyProfile = profile;
                ModifyReason = fit;
                PostMessage(WM_CLOSE);
            }
            return;
        }
        const uint32_t client = host_.ActiveClientSoftware();
        // This message only informs the user; the profile is still made active after it is
        // dismissed.
        if (client == kVnClientZeroConfig || client == kVnClientThirdParty) {
            WgHelper::ShowMessageBox(
                this,
                client == kVnClientZeroConfig ? IDS_ZERO_CONFIG_CONTROLS : IDS_THIRD_PARTY_CONTROLS,
                IDS_MESSAGE_TITLE, MB_OK);
        }
        host_.SetActiveProfile(profile);
    }
    ReadActiveProfile();
}

// The rescan: the rows go at once and return with the refresh that follows the owner's rescan
// by a whole period; the window keeps answering meanwhile.
void VnSiteSurveyDlg::OnRefresh() {
    DeleteAllRows();
    list_.Invalidate();
    // The rescan is posted, so this handler does not wait for it. Without an owner, the rows are
    // just cleared until the next tick.
    if (CWnd* owner = GetOwner()) {
        owner->PostMessage(WM_VN_REFRESH_BSSID_LIST);
    }
    // Setting a timer id that is already in use replaces that timer, so a full period starts again
    // and no second timer runs.
    timer_ = SetTimer(kTimer, kPeriodMs, nullptr);
}

void VnSiteSurveyDlg::OnTimer(UINT_PTR id) {
    if (id == kTimer) {
        // The connection is renewed before the merge because RefreshNetworks picks the row images
        // from current_.
        UpdateCurrentConnection();
        UpdateConnectButton();
        RefreshNetworks();
    }
    CDialog::OnTimer(id);
}

void VnSiteSurveyDlg::OnDestroy() {
    CDialog::OnDestroy();
    // Clearing the id after the kill keeps a stopped timer from being killed a second time.
    if (timer_ != 0) {
        KillTimer(timer_);
        timer_ = 0;
    }
}

BOOL VnSiteSurveyDlg::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}
