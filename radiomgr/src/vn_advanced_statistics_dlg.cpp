/*
 * Shows the driver's counters in a modal dialog and keeps them current. RefreshAdvancedStatistics
 * reads two records from the context's monitor into members and starts a data exchange, in which
 * DoDataExchange puts the members into the controls. This runs once when the dialog opens and
 * again at each tick of its timer. Number tables tie the controls to their captions, counters and
 * help topics, so a new row has to be entered in several places.
 */
#include "vn_advanced_statistics_dlg.h"

#include "statistics_page_ids.h"
#include "vn_dialog_support.h"
#include "vn_dialog_texts.h"
#include "vn_load_string.h"

using namespace statistics_page;

namespace {

constexpr UINT_PTR kTimer = 103;

constexpr VnDialogItemText kTexts[] = {
    {VN_DIALOG_ITSELF, 2240},
    {1007, 2241},
    {1050, 2242},
    {1052, 2243},
    {1054, 2244},
    {1056, 2245},
    {1068, 2246},
    {1062, 2247},
    {1058, 2248},
    {1060, 2249},
    {1066, 2250},
    {1064, 2251},
    {1008, 2252},
    {1070, 2253},
    {1072, 2254},
    {1074, 2255},
    {1088, 2256},
    {1076, 2257},
    {1078, 2258},
    {1090, 2259},
    {1149, 2260},
    {1082, 2261},
    {1157, 2262},
    {1151, 2263},
    {1159, 2264},
    {1086, 2265},
    {1084, 2266},
    {1155, 2267},
    {1153, 2268},
    {1080, 2269},
    {IDOK, 1},
    {0, 0},
};

// Pairs of control and help topic, closed by two zeros. A caption and its value share a topic:
// 1050 and 1051 both lead to 0x604D1.
constexpr DWORD kHelp[] = {
    1050, 0x604D1, 1051, 0x604D1, 1052, 0x604D2, 1053, 0x604D2, 1054, 0x604D3, 1055, 0x604D3,
    1070, 0x604D5, 1071, 0x604D5, 1072, 0x604D6, 1073, 0x604D6, 1074, 0x604D7, 1075, 0x604D7,
    1076, 0x604D8, 1077, 0x604D8, 1078, 0x604D9, 1079, 0x604D9, 1080, 0x604DA, 1081, 0x604DA,
    1157, 0x604DB, 1158, 0x604DB, 1159, 0x604DC, 1160, 0x604DC, IDOK, 0x604DD, 1056, 0x60544,
    1057, 0x60544, 1068, 0x60545, 1069, 0x60545, 1088, 0x60546, 1089, 0x60546, 1090, 0x60547,
    1148, 0x60547, 1149, 0x60548, 1150, 0x60548, 1062, 0x60549, 1063, 0x60549, 1058, 0x6054A,
    1059, 0x6054A, 1060, 0x6054B, 1061, 0x6054B, 1066, 0x6054C, 1067, 0x6054C, 1064, 0x6054D,
    1065, 0x6054D, 1082, 0x6054E, 1083, 0x6054E, 1151, 0x6054F, 1152, 0x6054F, 1086, 0x60550,
    1087, 0x60550, 1084, 0x60551, 1085, 0x60551, 1155, 0x60552, 1156, 0x60552, 1153, 0x60553,
    1154, 0x60553, 1080, 0x60554, 1081, 0x60554, 0,    0,
};

// The value controls of the first record's counters.
constexpr std::pair<int, int> kCounters[] = {
    {1051, 0},  {1053, 6},  {1055, 7},  {1057, 9},  {1069, 0},  {1063, 8},
    {1059, 20}, {1067, 10}, {1065, 6},  {1071, 17}, {1073, 12}, {1075, 23},
    {1089, 11}, {1077, 18}, {1079, 19}, {1158, 21}, {1160, 22},
};

}  // namespace

BEGIN_MESSAGE_MAP(VnAdvancedStatisticsDlg, CDialog)
ON_WM_TIMER()
ON_WM_HELPINFO()
ON_WM_DESTROY()
END_MESSAGE_MAP()

VnAdvancedStatisticsDlg::VnAdvancedStatisticsDlg(VnPageContext& context, CWnd* parent)
    : CDialog(kAdvancedDialog, parent), context_(context) {}

BOOL VnAdvancedStatisticsDlg::OnInitDialog() {
    SetDialogItemTexts(this, kTexts);
    // The base class runs a first data exchange here, before a record has been read. The refresh
    // below brings in the real figures without waiting for the first tick.
    CDialog::OnInitDialog();
    // The interval is read just here, so the opener must set it before the dialog runs; a later
    // change has no effect on the timer.
    timer_ = SetTimer(kTimer, refresh_interval_, nullptr);
    RefreshAdvancedStatistics();
    return TRUE;
}

void VnAdvancedStatisticsDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    // The second number of a pair is an index into the first record: {1059, 20} shows
    // counters[20]. The row after the loop is derived instead: 100 in counters[8] and 97 in
    // counters[20] give 3.
    for (auto [control, counter] : kCounters) {
        DDX_Counter64(exchange, control, counters_.counters[static_cast<size_t>(counter)]);
    }
    // "No CTS Frames:" are the RTS frames that got no CTS (the unsigned difference).
    DDX_Counter64(exchange, kNoCtsFrames, counters_.counters[8] - counters_.counters[20]);
    // DDX_Text takes its value by reference, so it gets plain UINT copies and the record itself
    // stays untouched by the exchange.
    UINT rate = second_.rateMismatches, ap = second_.apMismatches,
         association = second_.associationTimeouts, authentication = second_.authenticationTimeouts;
    DDX_Text(exchange, 1150, rate);
    DDX_Text(exchange, 1148, ap);
    DDX_Text(exchange, 1152, association);
    DDX_Text(exchange, 1083, authentication);
    DDX_Counter64(exchange, 1154, second_.ckipMicErrors);
    DDX_Counter64(exchange, 1156, second_.ckipMicOk);
    DDX_Counter64(exchange, 1085, second_.micErrors);
    DDX_Counter64(exchange, 1087, second_.micOk);
}

void VnAdvancedStatisticsDlg::RefreshAdvancedStatistics() {
    // Each record is reset by its own failed read, so one can be blank beside current figures of
    // the other. With no monitor both keep what they held.
    if (WgAdapterMonitor* monitor = context_.Monitor()) {
        if (monitor->GetDriverStatistics(&counters_) != WG_STATUS_SUCCESS) {
            counters_ = {};
        }
        if (monitor->GetDriverStatisticsData2(&second_) != WG_STATUS_SUCCESS) {
            second_ = {};
        }
    }
    UpdateData(FALSE);
}

void VnAdvancedStatisticsDlg::OnTimer(UINT_PTR id) {
    if (id == kTimer) {
        RefreshAdvancedStatistics();
    }
    CDialog::OnTimer(id);
}

void VnAdvancedStatisticsDlg::OnDestroy() {
    CDialog::OnDestroy();
    // Zero means that SetTimer failed or the timer is already gone, so there is nothing to stop.
    if (timer_ != 0) {
        KillTimer(timer_);
        timer_ = 0;
    }
}

BOOL VnAdvancedStatisticsDlg::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}
