/*
 * Checks the object base and the class factory through FakeObject, which has two interface
 * branches. The tests move between those branches by queries, look at the identity query that
 * bypasses reference counting, call the dispatch stubs, and watch the module lock count as objects
 * and server locks come and go. Expected reference totals include every ComPtr alive at that
 * point, so another one held there changes the number.
 */
#include "com/object_base.h"

#include <gtest/gtest.h>

#include "com/class_factory.h"
#include "com/module_lock.h"
#include "fake_object.h"

namespace {

TEST(ObjectBase, QueryInterfaceAnswersInterfacesAndTheirBases) {
    ComPtr<FakeObject> object = FakeObject::Create();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->References(), 1u);

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    ComPtr<ITestThing> thing;
    ASSERT_EQ(unknown.As(&thing), S_OK);
    EXPECT_EQ(thing->Value(), 7);
    // IUnknown is the first interface's.
    EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(thing.Get()));
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(thing.As(&dispatch), S_OK);
    ComPtr<ITestDual> dual;
    ASSERT_EQ(dispatch.As(&dual), S_OK);
    EXPECT_EQ(static_cast<void*>(dispatch.Get()), static_cast<void*>(dual.Get()));
    EXPECT_EQ(dual->Twice(), 14);
    // One reference each for object, unknown, thing, dispatch and dual.
    EXPECT_EQ(object->References(), 5u);

    ComPtr<IClassFactory> other;
    EXPECT_EQ(thing.As(&other), E_NOINTERFACE);
    EXPECT_FALSE(other);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ObjectBase, IdentityQueryHandsOutTheImplementationWithoutReference) {
    ComPtr<FakeObject> object = FakeObject::Create();
    void* identity = nullptr;
    EXPECT_EQ(object->QueryInterface(GUID_NULL, &identity), S_OK);
    EXPECT_EQ(identity, static_cast<void*>(object.Get()));
    // The identity pointer is not counted, so it must not be released and is valid only while
    // object holds its reference.
    EXPECT_EQ(object->References(), 1u);
    EXPECT_EQ((ImplementationOf<FakeObject, ITestDual>(static_cast<ITestThing*>(object.Get()))),
              object.Get());

    // A class factory does not answer the identity query.
    ComPtr<ClassFactory<FakeObject>> factory = ClassFactory<FakeObject>::Create();
    EXPECT_EQ(factory->QueryInterface(GUID_NULL, &identity), E_NOINTERFACE);
    EXPECT_EQ((ImplementationOf<FakeObject, ITestThing>(factory.Get())), nullptr);
}

TEST(ObjectBase, DispatchMembersRefuseLateBinding) {
    ComPtr<FakeObject> object = FakeObject::Create();
    ITestDual* dual = object.Get();
    UINT count = 9;
    EXPECT_EQ(dual->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // A non-null start value shows that the failing call clears the output.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(dual->GetTypeInfo(0, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(dual->GetIDsOfNames(GUID_NULL, nullptr, 0, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(dual->Invoke(0, GUID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}

TEST(ObjectBase, ObjectsAndServerLocksHoldTheModule) {
    // Counts are compared with this starting value, so locks held elsewhere in the process do not
    // matter.
    const LONG before = ComModuleLockCount();
    bool destroyed = false;
    {
        ComPtr<ClassFactory<FakeObject>> factory = ClassFactory<FakeObject>::Create();
        EXPECT_EQ(ComModuleLockCount(), before + 1);
        ComPtr<ITestThing> thing;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestThing, thing.PutVoid()), S_OK);
        EXPECT_EQ(ComModuleLockCount(), before + 2);
        ComPtr<IUnknown> aggregated;
        EXPECT_EQ(factory->CreateInstance(thing.Get(), IID_IUnknown, aggregated.PutVoid()),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        factory.Reset();
        thing.Reset();
        // Factory and object are gone, and the refused aggregation left nothing behind; the one
        // remaining count is the server lock's.
        EXPECT_EQ(ComModuleLockCount(), before + 1);
        // A different factory drops the lock, which works because the lock is counted for the
        // module and not per factory. The temporary factory's own count goes at the end of the
        // statement.
        EXPECT_EQ(ClassFactory<FakeObject>::Create()->LockServer(FALSE), S_OK);
    }
    EXPECT_EQ(ComModuleLockCount(), before);
    ComPtr<FakeObject> object = FakeObject::Create(&destroyed);
    object.Reset();
    EXPECT_TRUE(destroyed);
}

}  // namespace
