// Dialog data exchange and validation.
#include <cwchar>
#include <string>

#include "win32/text.h"
#include "window/controls.h"
#include "window/dialog.h"
#include "window/user.h"
#include "window_internal.h"

namespace {

// Looks the control up through PrepareCtrl, so its id is remembered for the DDV check that follows
// and for the focus change on failure. A missing control gives nullptr, which the callers treat as
// nothing to exchange.
KrlWindowRecord* Control(CDataExchange* exchange, int id) {
    return KrlFindWindowRecord(exchange->PrepareCtrl(id));
}

// Shows the validation message and stops the exchange at the control.
[[noreturn]] void FailWith(CDataExchange* exchange, const std::u16string& text) {
    ::MessageBoxW(exchange->m_pDlgWnd->m_hWnd, text.c_str(), u"", MB_OK | MB_ICONWARNING);
    // Focus moves once the message box has closed. The throw then leaves the whole DoDataExchange
    // call and is caught in CWnd::UpdateData, which returns FALSE.
    exchange->Fail();
    throw KrlDataExchangeFailure{};
}

// Accepts one integer with spaces around it: in " 42 " the number starts at 1 and uses 2
// characters, and only a space remains from 3 on. "42x" fails on the leftover x. Text without
// digits or beyond the long long range makes stoll throw, which also returns false. value may be
// set even on failure, so test the result first.
bool ParseInt(const std::u16string& text, long long& value) {
    std::string narrow = Utf16ToUtf8(text);
    size_t start = narrow.find_first_not_of(' ');
    if (start == std::string::npos) {
        return false;
    }
    try {
        size_t used = 0;
        value = std::stoll(narrow.substr(start), &used);
        return narrow.find_first_not_of(' ', start + used) == std::string::npos;
    } catch (const std::exception&) {
        return false;
    }
}

// Works in long long so that one routine covers the full int and UINT ranges, both limits
// included.
void ExchangeNumber(CDataExchange* exchange, int id, long long& value, long long minimum,
                    long long maximum) {
    KrlWindowRecord* record = Control(exchange, id);
    if (record == nullptr) {
        return;
    }
    if (!exchange->m_bSaveAndValidate) {
        ::SetWindowTextW(record->hwnd, Utf8ToUtf16(std::to_string(value)).c_str());
        return;
    }
    long long parsed = 0;
    if (!ParseInt(record->text, parsed) || parsed < minimum || parsed > maximum) {
        FailWith(exchange, u"Please enter an integer.");
    }
    // Reached only for a valid number, so a rejected entry leaves the caller's variable as it was.
    value = parsed;
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
    // Remembered even if the control doesn't exist. Fail and DDV_MaxChars act on this id, so a DDV
    // call must come right after the DDX call for its field.
    last_control_ = id;
    return ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
}

void CDataExchange::Fail() {
    if (HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, last_control_)) {
        ::SetFocus(control);
    }
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    // Attaches on the first pass only; later passes, in either direction, find the handle set and
    // do nothing.
    if (control.m_hWnd == nullptr) {
        control.SubclassDlgItem(static_cast<UINT>(id), exchange->m_pDlgWnd);
    }
}

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
    KrlWindowRecord* record = Control(exchange, id);
    if (record == nullptr) {
        return;
    }
    if (exchange->m_bSaveAndValidate) {
        value = CString(record->text);
    } else {
        ::SetWindowTextW(record->hwnd, value);
    }
}

void DDX_Text(CDataExchange* exchange, int id, int& value) {
    long long wide = value;
    ExchangeNumber(exchange, id, wide, INT32_MIN, INT32_MAX);
    value = static_cast<int>(wide);
}

void DDX_Text(CDataExchange* exchange, int id, UINT& value) {
    long long wide = value;
    // Negative input is parsed and then rejected by the lower limit, so -1 can't wrap to
    // 4294967295.
    ExchangeNumber(exchange, id, wide, 0, UINT32_MAX);
    value = static_cast<UINT>(wide);
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
    KrlWindowRecord* record = Control(exchange, id);
    if (record == nullptr) {
        return;
    }
    if (exchange->m_bSaveAndValidate) {
        value = record->check;
    } else {
        record->check = value;
        krlwin::Changed(record->hwnd, KrlWindowChange::Selection);
    }
}

// The group of radio buttons starting at `id`: the index of the checked one, or -1.
void DDX_Radio(CDataExchange* exchange, int id, int& value) {
    KrlWindowRecord* dialog = KrlFindWindowRecord(exchange->m_pDlgWnd->m_hWnd);
    if (dialog == nullptr) {
        return;
    }
    bool in_group = false;
    int index = 0;
    int found = -1;
    for (HWND child : dialog->children) {
        KrlWindowRecord* record = KrlFindWindowRecord(child);
        if (record == nullptr) {
            continue;
        }
        // The first button is matched by id before the WS_GROUP test, since it normally carries
        // that style itself and would otherwise end its own group. The walk follows the order of
        // dialog->children, so the group's buttons must be adjacent there.
        if (record->id == id) {
            in_group = true;
        } else if (in_group &&
                   (record->kind != KrlWindowKind::RadioButton || (record->style & WS_GROUP))) {
            break;  // WS_GROUP starts the next group
        }
        if (!in_group) {
            continue;
        }
        if (exchange->m_bSaveAndValidate) {
            if (record->check != 0) {
                // If several buttons are checked, the last one wins.
                found = index;
            }
        } else {
            // With three buttons, value 1 checks the second and clears the others; -1 matches no
            // index and clears them all.
            record->check = index == value ? BST_CHECKED : BST_UNCHECKED;
            krlwin::Changed(child, KrlWindowChange::Selection);
        }
        ++index;
    }
    if (exchange->m_bSaveAndValidate) {
        value = found;
    }
}

namespace {

void ExchangeIndex(CDataExchange* exchange, int id, int& index) {
    KrlWindowRecord* record = Control(exchange, id);
    if (record == nullptr) {
        return;
    }
    if (exchange->m_bSaveAndValidate) {
        index = record->selection;
    } else {
        record->selection =
            index >= 0 && index < static_cast<int>(record->lines.size()) ? index : -1;
        krlwin::Changed(record->hwnd, KrlWindowChange::Selection);
    }
}

}  // namespace

void DDX_CBIndex(CDataExchange* exchange, int id, int& index) {
    ExchangeIndex(exchange, id, index);
}

void DDX_LBIndex(CDataExchange* exchange, int id, int& index) {
    ExchangeIndex(exchange, id, index);
}

void DDV_MaxChars(CDataExchange* exchange, const CString& value, int count) {
    if (!exchange->m_bSaveAndValidate) {
        if (KrlWindowRecord* record = KrlFindWindowRecord(
                ::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, exchange->last_control_))) {
            // While loading, the limit goes to the control that the preceding DDX call remembered,
            // and the length check waits for the save pass.
            record->text_limit = count;
        }
        return;
    }
    if (value.GetLength() > count) {
        FailWith(exchange, FormatWide(u"Enter no more than %d characters.", count));
    }
}

// Both limits are allowed values, and nothing is checked while loading. The preceding DDX call has
// already stored the value, so the variable keeps the rejected number after a failure.
void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum) {
    if (exchange->m_bSaveAndValidate && (value < minimum || value > maximum)) {
        FailWith(exchange, FormatWide(u"Enter an integer between %d and %d.", minimum, maximum));
    }
}

void DDV_MinMaxUInt(CDataExchange* exchange, UINT value, UINT minimum, UINT maximum) {
    if (exchange->m_bSaveAndValidate && (value < minimum || value > maximum)) {
        FailWith(exchange, FormatWide(u"Enter an integer between %u and %u.", minimum, maximum));
    }
}
