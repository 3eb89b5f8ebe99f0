// Message maps: a class's table of message handlers, walked from the class to its bases.
//
//     class VnSheet : public CPropertySheet {
//         DECLARE_MESSAGE_MAP()
//         void OnMainExit();
//         LRESULT OnTrayNotify(WPARAM, LPARAM);
//     };
//     BEGIN_MESSAGE_MAP(VnSheet, CPropertySheet)
//         ON_COMMAND(32779, &VnSheet::OnMainExit)
//         ON_MESSAGE(WM_APP + 0x01, &VnSheet::OnTrayNotify)
//         ON_WM_TIMER()
//     END_MESSAGE_MAP()
//
// An entry matches a message (and, for WM_COMMAND and WM_NOTIFY, a notification code and an id
// range) and calls its handler with the message's parameters unpacked as MFC unpacks them.
#pragma once

#include <functional>
#include <vector>

#include "window/types.h"

// Turns handler declarations into static tables that a dispatcher can search without knowing the
// handlers' signatures. The map macros build one table per class inside GetThisMessageMap, linked
// to the base class's table. Between them, the ON_ macros call the krlmap templates, which wrap a
// typed member function in a uniform call on (target, WPARAM, LPARAM). The wrapper holds just the
// member pointer and receives the object at dispatch, so one table serves all objects of its
// class. At dispatch it casts the target back, unpacks the parameters and turns the handler's
// answer into an LRESULT.
class CCmdTarget;
class CWnd;
class CMenu;

struct KrlMessageMapEntry {
    UINT message;            // 0 with `registered` set: read *registered at dispatch
    const UINT* registered;  // a registered message's number, once known
    UINT code;               // WM_COMMAND / WM_NOTIFY notification code
    UINT first_id, last_id;  // WM_COMMAND / WM_NOTIFY id range; ignored for others
    bool any_code;           // ON_COMMAND accepts codes 0 (menu) and 1 (accelerator)
    // The LRESULT is the message's answer, not a sign of whether the handler dealt with it;
    // wrappers of void handlers answer 0.
    std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM)> call;
};

struct KrlMessageMap {
    const KrlMessageMap* base;
    std::vector<KrlMessageMapEntry> entries;
};

// Leaves the class in a private section, so members declared after it are private until another
// access label.
#define DECLARE_MESSAGE_MAP()                             \
public:                                                   \
    static const KrlMessageMap* GetThisMessageMap();      \
    const KrlMessageMap* GetMessageMap() const override { \
        return GetThisMessageMap();                       \
    }                                                     \
                                                          \
private:

// The table is a function-local static: it is built on the first call, and its initializer calls
// the base's function, so the base table exists first whatever the order of source files.
// ThisClass lets the ON_WM_ macros name the class without an argument; a map without such entries
// leaves it unused. The two braces left open take the entries.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)           \
    const KrlMessageMap* theClass::GetThisMessageMap() { \
        using ThisClass [[maybe_unused]] = theClass;     \
        static const KrlMessageMap map {                 \
            baseClass::GetThisMessageMap(), {
// Closes the entry list, the map and the function, in that order. The comma after the last entry
// is legal in a braced list.
#define END_MESSAGE_MAP() \
    }                     \
    }                     \
    ;                     \
    return &map;          \
    }

namespace krlmap {

// Unchecked downcast: the target must really be a T or derive from it. This holds when an entry is
// reached through the target's own GetMessageMap chain.
template <class T>
T* As(CCmdTarget* target) {
    return static_cast<T*>(target);
}

// For messages matched by number alone; code and id range stay 0.
inline KrlMessageMapEntry Entry(UINT message,
                                std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM)> call) {
    return {message, nullptr, 0, 0, 0, false, std::move(call)};
}

// T is deduced from the member pointer. ON_COMMAND(32779, f) gives the range 32779 to 32779, code
// 0 and any_code true; ON_CONTROL gives its own code and any_code false, so the code must match.
template <class T>
KrlMessageMapEntry Command(UINT first, UINT last, bool any_code, UINT code, void (T::*f)()) {
    return {WM_COMMAND,
            nullptr,
            code,
            first,
            last,
            any_code,
            [f](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {
                (As<T>(t)->*f)();
                return 0;
            }};
}
// One handler serves the whole range, so it is told which id arrived. The id is the low word of
// WPARAM: 0x0001800B gives 0x800B, which is 32779, and the notification code in the high word is
// dropped.
template <class T>
KrlMessageMapEntry CommandRange(UINT first, UINT last, void (T::*f)(UINT)) {
    return {
        WM_COMMAND, nullptr, 0, first, last, true, [f](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {
            (As<T>(t)->*f)(LOWORD(w));
            return 0;
        }};
}
template <class T>
KrlMessageMapEntry Notify(UINT code, UINT first, UINT last, void (T::*f)(NMHDR*, LRESULT*)) {
    return {WM_NOTIFY,
            nullptr,
            code,
            first,
            last,
            false,
            [f](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT {
                // Starts at 0 so that a handler which doesn't write its result still answers a
                // defined value.
                LRESULT result = 0;
                (As<T>(t)->*f)(reinterpret_cast<NMHDR*>(l), &result);
                return result;
            }};
}
// For a registered message the entry keeps the variable's address, so its number may be assigned
// after the table is built. The variable must live as long as the static table.
template <class T>
KrlMessageMapEntry Message(UINT message, const UINT* registered, LRESULT (T::*f)(WPARAM, LPARAM)) {
    return {message, registered, 0, 0, 0, false, [f](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {
                return (As<T>(t)->*f)(w, l);
            }};
}
// The handler gets no parameters; one that needs them reads GetCurrentMessage().
template <class T>
KrlMessageMapEntry Void(UINT message, void (T::*f)()) {
    return Entry(message, [f](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {
        (As<T>(t)->*f)();
        return 0;
    });
}
// WPARAM carries the timer id; LPARAM is not passed on.
template <class T>
KrlMessageMapEntry Timer(void (T::*f)(UINT_PTR)) {
    return Entry(WM_TIMER, [f](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {
        (As<T>(t)->*f)(w);
        return 0;
    });
}
template <class T>
KrlMessageMapEntry HelpInfo(BOOL (T::*f)(HELPINFO*)) {
    return Entry(WM_HELP, [f](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT {
        return (As<T>(t)->*f)(reinterpret_cast<HELPINFO*>(l));
    });
}
// The command is passed unmasked, so its low four bits, which Windows uses internally, are still
// set when the handler compares it.
template <class T>
KrlMessageMapEntry SysCommand(void (T::*f)(UINT, LPARAM)) {
    return Entry(WM_SYSCOMMAND, [f](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {
        (As<T>(t)->*f)(static_cast<UINT>(w), l);
        return 0;
    });
}
// LPARAM packs the width in the low word and the height in the high word: 0x00C80140 gives cx 320
// and cy 200. The SHORT casts keep the sign, so 0xFFFF arrives as -1 and sizes above 32767 turn
// negative.
template <class T>
KrlMessageMapEntry Size(void (T::*f)(UINT, int, int)) {
    return Entry(WM_SIZE, [f](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {
        (As<T>(t)->*f)(static_cast<UINT>(w), static_cast<SHORT>(LOWORD(l)),
                       static_cast<SHORT>(HIWORD(l)));
        return 0;
    });
}
// The handler gets the sender's own structure, so changes it makes there are how it alters the
// pending move or size; the answer itself is 0.
template <class T>
KrlMessageMapEntry WindowPosChanging(void (T::*f)(WINDOWPOS*)) {
    return Entry(WM_WINDOWPOSCHANGING, [f](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT {
        (As<T>(t)->*f)(reinterpret_cast<WINDOWPOS*>(l));
        return 0;
    });
}
template <class T>
KrlMessageMapEntry PowerBroadcast(UINT (T::*f)(UINT, LPARAM)) {
    return Entry(WM_POWERBROADCAST, [f](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {
        return (As<T>(t)->*f)(static_cast<UINT>(w), l);
    });
}
// The handler's answer goes back unchanged, since zero here refuses the end of the session.
template <class T>
KrlMessageMapEntry QueryEndSession(BOOL (T::*f)()) {
    return Entry(WM_QUERYENDSESSION,
                 [f](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { return (As<T>(t)->*f)(); });
}
// WPARAM is reduced to 0 or 1; FALSE tells the handler that the session goes on after all.
template <class T>
KrlMessageMapEntry EndSession(void (T::*f)(BOOL)) {
    return Entry(WM_ENDSESSION, [f](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {
        (As<T>(t)->*f)(w != 0);
        return 0;
    });
}
// CMenu is only forward-declared here, so producing the CMenu* from the message is left to this
// non-template function.
KrlMessageMapEntry InitMenuEntry(std::function<void(CCmdTarget*, CMenu*)> call);
template <class T>
KrlMessageMapEntry InitMenu(void (T::*f)(CMenu*)) {
    return InitMenuEntry([f](CCmdTarget* t, CMenu* menu) { (As<T>(t)->*f)(menu); });
}

}  // namespace krlmap

// The ON_ entries bring their own trailing comma, so a map lists them without separators.
#define ON_COMMAND(id, f)                  krlmap::Command((id), (id), true, 0, f),
#define ON_COMMAND_RANGE(first, last, f)   krlmap::CommandRange((first), (last), f),
#define ON_CONTROL(code, id, f)            krlmap::Command((id), (id), false, (code), f),
// Has no comma of its own because ON_CONTROL supplies it; a second one would break the list.
#define ON_BN_CLICKED(id, f)               ON_CONTROL(BN_CLICKED, id, f)
#define ON_LBN_SELCHANGE(id, f)            ON_CONTROL(LBN_SELCHANGE, id, f)
#define ON_LBN_DBLCLK(id, f)               ON_CONTROL(LBN_DBLCLK, id, f)
#define ON_CBN_SELCHANGE(id, f)            ON_CONTROL(CBN_SELCHANGE, id, f)
#define ON_EN_CHANGE(id, f)                ON_CONTROL(EN_CHANGE, id, f)
#define ON_NOTIFY(code, id, f)             krlmap::Notify((code), (id), (id), f),
#define ON_MESSAGE(message, f)             krlmap::Message((message), nullptr, f),
// Needs a named UINT variable, not a constant, because its address is stored.
#define ON_REGISTERED_MESSAGE(variable, f) krlmap::Message(0, &(variable), f),
// The ON_WM_ macros fix the handler's name. If the class declares no OnTimer, the name finds the
// inherited one and T becomes the class that declares it, so the entry still compiles and calls
// the default handling.
#define ON_WM_TIMER()                      krlmap::Timer(&ThisClass::OnTimer),
#define ON_WM_CLOSE()                      krlmap::Void(WM_CLOSE, &ThisClass::OnClose),
#define ON_WM_DESTROY()                    krlmap::Void(WM_DESTROY, &ThisClass::OnDestroy),
#define ON_WM_NCPAINT()                    krlmap::Void(WM_NCPAINT, &ThisClass::OnNcPaint),
#define ON_WM_HELPINFO()                   krlmap::HelpInfo(&ThisClass::OnHelpInfo),
#define ON_WM_SYSCOMMAND()                 krlmap::SysCommand(&ThisClass::OnSysCommand),
#define ON_WM_SIZE()                       krlmap::Size(&ThisClass::OnSize),
#define ON_WM_WINDOWPOSCHANGING()          krlmap::WindowPosChanging(&ThisClass::OnWindowPosChanging),
#define ON_WM_POWERBROADCAST()             krlmap::PowerBroadcast(&ThisClass::OnPowerBroadcast),
#define ON_WM_QUERYENDSESSION()            krlmap::QueryEndSession(&ThisClass::OnQueryEndSession),
#define ON_WM_ENDSESSION()                 krlmap::EndSession(&ThisClass::OnEndSession),
#define ON_WM_INITMENU()                   krlmap::InitMenu(&ThisClass::OnInitMenu),
