// IUnknown and the interface-identifier traits that tie each interface type to its IID.
#pragma once

#include <type_traits>

#include "com/guid.h"
#include "com/hresult.h"

// Every interface type names its identifier and its base interface through this trait
// (KRL_DECLARE_INTERFACE); an interface without it does not compile where its IID is needed.
template <class Interface>
struct InterfaceTraits;

// __uuidof in spirit: the IID of an interface type.
template <class Interface>
inline constexpr const IID& IidOf = InterfaceTraits<Interface>::iid;

// Declares `Interface`'s IID (text form without braces) and its base interface (void for
// IUnknown), and the Windows-style constant IID_<Interface>.
#define KRL_DECLARE_INTERFACE(Interface, BaseInterface, guid_text) \
    template <>                                                    \
    struct InterfaceTraits<Interface> {                            \
        static constexpr IID iid = MakeGuid(guid_text);            \
        using Base = BaseInterface;                                \
    };                                                             \
    inline constexpr const IID& IID_##Interface = InterfaceTraits<Interface>::iid

// Whether `iid` names `Interface` or one of the interfaces it derives from.
template <class Interface>
constexpr bool InterfaceAnswers(REFIID iid) {
    if (IsEqualGUID(iid, IidOf<Interface>))
        return true;
    using Base = typename InterfaceTraits<Interface>::Base;
    if constexpr (std::is_void_v<Base>) {
        return false;
    } else {
        return InterfaceAnswers<Base>(iid);
    }
}

// COM interfaces have no virtual destructor: objects are destroyed through Release only.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

KRL_DECLARE_INTERFACE(IUnknown, void, "00000000-0000-0000-C000-000000000046");
