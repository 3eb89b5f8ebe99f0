// Action arguments as InvokeAction carries them (a VARIANT holding a one-dimensional SAFEARRAY of
// VARIANT) and byte arrays (VT_ARRAY | VT_UI1), shared by the control point, its fake and their
// callers' tests.
#pragma once

#include <cstdint>
#include <vector>

#include "com/variant.h"

namespace upnp {

// The elements of `in` in order. An array of one VT_EMPTY element, or an empty array, is no
// arguments. E_INVALIDARG when `in` is not a one-dimensional array of VARIANT.
HRESULT ReadInArguments(const VARIANT& in, std::vector<ComVariant>* arguments);
// `out` (cleared first) becomes a VT_ARRAY | VT_VARIANT holding copies of `arguments`.
HRESULT MakeOutArguments(const std::vector<ComVariant>& arguments, VARIANT* out);

// A VT_ARRAY | VT_UI1 holding `bytes`; VT_EMPTY when out of memory.
ComVariant MakeByteArray(const std::vector<uint8_t>& bytes);
// The bytes of a VT_ARRAY | VT_UI1 (one dimension); false for any other value.
bool ReadByteArray(const VARIANT& value, std::vector<uint8_t>* bytes);

}  // namespace upnp
