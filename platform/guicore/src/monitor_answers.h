// How an adapter monitor's getters answer from its last sample; for the files of its getters.
#pragma once

#include "guicore/guicore.h"

// Runs `answer` on the last sample under the lock; WG_STATUS_NOT_READY before the first sample.
template <typename Answer>
WgStatus WgAdapterMonitor::Answered(Answer answer) {
    const std::lock_guard lock(mutex_);
    if (!sampled_) {
        return WG_STATUS_NOT_READY;
    }
    return answer(last_.radio);
}

// As Answered, and WG_STATUS_NOT_READY while not associated.
template <typename Answer>
WgStatus WgAdapterMonitor::AnsweredAssociated(Answer answer) {
    return Answered(
        [&](const WcRadioSample& s) { return s.associated ? answer(s) : WG_STATUS_NOT_READY; });
}
