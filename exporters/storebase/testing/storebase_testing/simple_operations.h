// The operations both stores answer alike: the store's name, RefreshConnection not implemented,
// and GetCapabilities succeeding without touching the caller's pointer.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "com/bstr.h"
#include "profstore/krl_profile_store.h"

inline void ExpectTheSimpleOperations(IKrlProfileStore* store, std::u16string_view store_name) {
    ComBstr name;
    ASSERT_EQ(store->GetStoreName(name.Put()), S_OK);
    EXPECT_EQ(name.View(), store_name);
    EXPECT_EQ(store->RefreshConnection(), E_NOTIMPL);
    auto* untouched = reinterpret_cast<IKrlAttrList*>(0x1234);
    EXPECT_EQ(store->GetCapabilities(&untouched), S_OK);
    EXPECT_EQ(untouched, reinterpret_cast<IKrlAttrList*>(0x1234));
}
