// Version helpers on the kernel layer's version answer, version records and Wow64 look-up.
#include "runtime/version_helpers.h"

#include <vector>

#include "win32/text.h"
#include "win32/version.h"
#include "win32/version_record.h"

namespace {

using Wow64Disable = BOOL (*)(PVOID* old_value);
using Wow64Revert = BOOL (*)(PVOID old_value);

// Switches the redirection off for the scope when asked to and possible.
class CRedirectionOff {
public:
    // old_value_ is declared before off_, so it is already initialised when the call made for off_
    // stores the previous state in it. In the other order its null initialiser would wipe that
    // state.
    explicit CRedirectionOff(bool wanted) : off_(wanted && DisableWow64Redirection(&old_value_)) {}
    ~CRedirectionOff() {
        if (off_) {
            RevertWow64Redirection(old_value_);
        }
    }
    // A copy would revert the same old value a second time.
    CRedirectionOff(const CRedirectionOff&) = delete;
    CRedirectionOff& operator=(const CRedirectionOff&) = delete;

private:
    PVOID old_value_ = nullptr;
    bool off_;
};

// Decides by path whether a version look-up must run without redirection; in builds that switch it
// off regardless, the path is not consulted.
bool RedirectionOffFor([[maybe_unused]] LPCWSTR path) {
#if KRL_RUNTIME_WOW64_ALWAYS_OFF
    return true;
#else
    return IsXp64() && IsInSystemDirectory(path);
#endif
}

#if KRL_RUNTIME_HAS_OS_CODE
// What the classification needs of the system's answer.
struct CVersionAnswer {
    DWORD platform;
    DWORD major;
    DWORD minor;
    bool extended;      // the extended record was answered, so the product type is known
    BYTE product_type;  // VER_NT_*
};

// Asks for the extended record, then for the plain one.
bool AskVersion(CVersionAnswer& answer) {
    OSVERSIONINFOEXW extended{};
    // The size must be set before the call: it tells GetVersionExW which of the two records it was
    // handed.
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended))) {
        answer = {extended.dwPlatformId, extended.dwMajorVersion, extended.dwMinorVersion, true,
                  extended.wProductType};
        return true;
    }
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    if (GetVersionExW(&plain)) {
        // The product type 0 is only a filler; NtCode tests extended before it reads the type.
        answer = {plain.dwPlatformId, plain.dwMajorVersion, plain.dwMinorVersion, false, 0};
        return true;
    }
    return false;
}

OsCode WindowsCode(const CVersionAnswer& version) {
    if (version.major != 4) {
        return OsCode_Unknown;
    }
    switch (version.minor) {
    case 0:
        return OsCode_Windows95;
    case 10:
        return OsCode_Windows98;
    case 90:
        return OsCode_WindowsMe;
    default:
        return OsCode_Unknown;
    }
}

// 5.2 is told apart by the product type: a server is counted with Windows 2000, a workstation is
// XP x64, a domain controller (or an unknown product type) stays unknown.
OsCode NtCode(const CVersionAnswer& version) {
    // The major version is narrowed down first, so only 5.x reaches the switch on the minor one.
    // 6.1 is therefore counted as Vista, 10.0 as PostVista and 3.51 as NT 4.
    if (version.major >= 7) {
        return OsCode_PostVista;
    }
    if (version.major == 6) {
        return OsCode_Vista;
    }
    if (version.major <= 4) {
        return OsCode_WindowsNT4;
    }
    switch (version.minor) {
    case 0:
        return OsCode_Windows2000;
    case 1:
        return OsCode_WindowsXP;
    case 2:
        if (version.extended && version.product_type == VER_NT_SERVER) {
            return OsCode_Windows2000;
        }
        if (version.extended && version.product_type == VER_NT_WORKSTATION) {
            return OsCode_WindowsXP64;
        }
        return OsCode_Unknown;
    default:
        return OsCode_Unknown;
    }
}

OsCode QueryOsCode() {
    CVersionAnswer version{};
    // A failed query also ends as unknown, and GetOsCode then keeps that answer.
    if (!AskVersion(version)) {
        return OsCode_Unknown;
    }
    switch (version.platform) {
    case VER_PLATFORM_WIN32_WINDOWS:
        return WindowsCode(version);
    case VER_PLATFORM_WIN32_NT:
        return NtCode(version);
    default:
        return OsCode_Unknown;
    }
}
#endif

}  // namespace

bool GetFileBuildVersion(LPCWSTR path, int* major, int* minor, int* build, int* revision) {
    // Lives until the function returns, so the size query and the read see the same file, and each
    // early return restores the redirection.
    const CRedirectionOff redirection(RedirectionOffFor(path));
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    // Zero means there is no version data to read. On this and the other failures the four outputs
    // stay untouched.
    if (size == 0) {
        return false;
    }
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) {
        return false;
    }
    LPVOID fixed = nullptr;
    UINT length = 0;
    // The root block holds the fixed, language-independent record. The pointer returned points
    // into block, so block must outlive its use, and the length is checked before the record is
    // read.
    if (!VerQueryValueW(block.data(), u"\\", &fixed, &length) || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    // Each 32-bit half packs two 16-bit numbers, the high word first: an MS value of 0x00050001
    // gives major 5 and minor 1.
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    *major = HIWORD(info->dwFileVersionMS);
    *minor = LOWORD(info->dwFileVersionMS);
    *build = HIWORD(info->dwFileVersionLS);
    *revision = LOWORD(info->dwFileVersionLS);
    return true;
}

bool DisableWow64Redirection(PVOID* old_value) {
    // The function is looked up at run time; where it does not exist the answer is false and
    // old_value stays unwritten.
    const auto disable =
        reinterpret_cast<Wow64Disable>(KrlWow64Function("Wow64DisableWow64FsRedirection"));
    return disable != nullptr && disable(old_value) != FALSE;
}

bool RevertWow64Redirection(PVOID old_value) {
    const auto revert =
        reinterpret_cast<Wow64Revert>(KrlWow64Function("Wow64RevertWow64FsRedirection"));
    return revert != nullptr && revert(old_value) != FALSE;
}

#if KRL_RUNTIME_HAS_OS_CODE
OsCode GetOsCode() {
    static const OsCode code = QueryOsCode();  // once per library; concurrent callers wait
    return code;
}

bool IsXp64() {
    return GetOsCode() == OsCode_WindowsXP64;
}

bool IsInSystemDirectory(LPCWSTR path) {
    constexpr UINT kDirectoryUnits = 261;
    WCHAR directory[kDirectoryUnits] = {};
    const UINT length = GetSystemDirectoryW(directory, kDirectoryUnits);
    // A result as large as the buffer or larger is the size needed, not a length copied, so the
    // buffer cannot be compared then.
    if (length == 0 || length >= kDirectoryUnits) {
        return false;
    }
    // Only the directory's own length is compared, ignoring case: with C:\Windows\System32 the
    // first 19 units decide, so c:\windows\system32\a.dll matches. A relative path does not.
    return wcsnicmp16(directory, path, length) == 0;
}
#endif

#if KRL_RUNTIME_HAS_OS_NAME
// The names are string literals, so callers may keep the pointer and must not free it.
LPCWSTR GetOsName() {
    switch (GetOsCode()) {
    case OsCode_Windows95:
        return u"Windows 95";
    case OsCode_Windows98:
        return u"Windows 98";
    case OsCode_WindowsMe:
        return u"Windows Me";
    case OsCode_WindowsNT4:
        return u"Windows NT 4.0";
    case OsCode_Windows2000:
        return u"Windows 2000";
    case OsCode_WindowsXP:
        return u"Windows XP";
    case OsCode_WindowsXP64:
        return u"Windows XP 64 Bit";
    case OsCode_Vista:
        return u"Vista";
    case OsCode_PostVista:
        return u"PostVista";
    default:
        return u"Unknown OS";
    }
}
#endif
