// Engines in the test's own process against the simulated driver (engine_test_support.h).
#pragma once

#include "api_fixture.h"
#include "pairapi_testing/engine_test_support.h"

class EngineFixture : public ApiFixture {
protected:
    // Uses adapter_, which StartWithAdapter fills, so that call comes first. A failed creation is
    // reported and gives a null pointer, which the caller should check. Engines made here share
    // events_, so their events mix in one recorder.
    ComPtr<IKrlEngine2> CreateEngine(KrlEngineMode mode) {
        ComPtr<IKrlEngine> engine;
        EXPECT_EQ(api_->CreateEngine(mode, adapter_.Get(), nullptr, engine.Put()), S_OK);
        ComPtr<IKrlEngine2> engine2;
        if (engine)
            engine->QueryInterface(IidOf<IKrlEngine2>, engine2.PutVoid());
        if (engine2) {
            EXPECT_EQ(engine2->SetListener(events_.Get()), S_OK);
        }
        return engine2;
    }

    void SetPin(IKrlEngine* engine, const char16_t* pin) {
        ComBstr text(pin);
        ASSERT_EQ(engine->SetPin(text.Get()), S_OK);
    }

    ComPtr<CEngineRecorder> events_ = CEngineRecorder::Create();
};
