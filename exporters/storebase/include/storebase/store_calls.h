// The shared part of the two stores' operations.
#pragma once

#include "com/com_ptr.h"
#include "profstore/krl_profile_store.h"

// IKrlAdapterInfo2 of the information, or null when there is none or it lacks that interface.
ComPtr<IKrlAdapterInfo2> AdapterInfo2(IKrlAdapterInfo* info);

// The answer written as a whole BOOL: -1 (true) or 0.
void WriteControllingAnswer(BOOL* answer, bool controlling);

// CreateProfile: a null adapter or credential is E_INVALIDARG before anything is called; else
// the adapter's information goes to the store's CreateProfile2, whose result is returned.
HRESULT CreateProfileThroughInfo(IKrlProfileStore2* store, IKrlAdapter* adapter,
                                 IKrlAttrList* credential);
// IsControllingAdapter: a null adapter is E_INVALIDARG; else the store's IsControllingAdapter2
// with the adapter's information.
HRESULT IsControllingThroughInfo(IKrlProfileStore2* store, IKrlAdapter* adapter, BOOL* controlling);
