// A COM object for tests that counts its references and reports its destruction.
#pragma once

#include "com/object_base.h"

struct ITestThing : IUnknown {
    virtual int Value() = 0;

protected:
    ~ITestThing() = default;
};
KRL_DECLARE_INTERFACE(ITestThing, IUnknown, "1D6E29B1-2A7A-4D7C-9E69-2E0F8B8F8C01");

struct ITestDual : IDispatch {
    virtual int Twice() = 0;

protected:
    ~ITestDual() = default;
};
KRL_DECLARE_INTERFACE(ITestDual, IDispatch, "1D6E29B1-2A7A-4D7C-9E69-2E0F8B8F8C02");

class FakeObject final : public ComObject<FakeObject, ITestThing, ITestDual> {
public:
    static constexpr bool kAnswersIdentityQuery = true;
    explicit FakeObject(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~FakeObject() override {
        if (destroyed_)
            *destroyed_ = true;
    }
    int Value() override { return 7; }
    int Twice() override { return 14; }
    // The current count, read by adding and dropping one reference.
    ULONG References() {
        AddRef();
        return Release();
    }

private:
    bool* destroyed_;
};
