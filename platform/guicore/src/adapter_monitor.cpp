/*
 * Samples one wireless adapter on a background thread and answers queries from the stored result,
 * so callers need not wait for the driver's reads. GetAdapterMonitor finds the adapter and hands
 * out a monitor that stays idle until StartMonitoring creates the thread. Run then loops: Sample
 * calls Read without the lock, merges the reading into last_ under mutex_ and signals changed_,
 * which also wakes callers of WaitForSampleAfter. Pause, resume and new settings reach the thread
 * through flags and a wake counter under the same mutex. Release ends the thread and destroys the
 * monitor.
 */
#include <type_traits>
#include <utility>

#include "guicore/guicore.h"
#include "monitor_answers.h"
#include "monitor_texts.h"
#include "win32/text.h"

using guicore::QualityOf;

// Takes over the caller's reference on `adapter`; the destructor gives it back. Without a driver
// the object still exists, but StartMonitoring refuses to run, so Read never meets a null driver_.
WgAdapterMonitor::WgAdapterMonitor(WcAdapter* adapter) : adapter_(adapter) {
    if (adapter_->GetAdapterDriver(&driver_, 0) != WC_STATUS_SUCCESS) {
        driver_ = nullptr;
        return;
    }
    WcDeviceInfo info;
    ht_ = driver_->GetDeviceInfo(&info) == WC_STATUS_SUCCESS && info.ht != 0;
}

// stop_ is set under the mutex so that Run cannot find it clear and then miss the notification.
// The join comes after the lock is dropped, since Run needs mutex_ to leave its wait, and before
// the adapter is released, since a sample in progress still uses it.
WgAdapterMonitor::~WgAdapterMonitor() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    adapter_->Release();
}

// The pointer is invalid afterwards, and other threads must have finished their calls, because the
// mutex goes with the object.
void WgAdapterMonitor::Release() {
    delete this;
}

// running_ is not reset, so the thread is created once and a second call just clears a pause.
// Unlike ResumeMonitoring this wakes nobody: a paused monitor takes its next sample when the
// current wait ends.
WgStatus WgAdapterMonitor::StartMonitoring() {
    const std::lock_guard lock(mutex_);
    if (driver_ == nullptr) {
        return WG_STATUS_FAILURE;
    }
    paused_ = false;
    if (!running_) {
        running_ = true;
        thread_ = std::thread([this] { Run(); });
    }
    return WG_STATUS_SUCCESS;
}

// The thread keeps waking every interval but skips Sample, so samples_ stands still meanwhile.
WgStatus WgAdapterMonitor::PauseMonitoring() {
    const std::lock_guard lock(mutex_);
    paused_ = true;
    return WG_STATUS_SUCCESS;
}

WgStatus WgAdapterMonitor::ResumeMonitoring() {
    {
        const std::lock_guard lock(mutex_);
        paused_ = false;
        ++wakes_;  // a fresh sample at once
    }
    changed_.notify_all();
    return WG_STATUS_SUCCESS;
}

WgStatus WgAdapterMonitor::GetMonitorState(WgMonitorState* state) {
    if (state == nullptr) {
        return WG_STATUS_FAILURE;
    }
    const std::lock_guard lock(mutex_);
    *state = state_;
    return WG_STATUS_SUCCESS;
}

// While paused, the wake takes no sample; the thread just begins a new wait with the new interval.
WgStatus WgAdapterMonitor::SetMonitorState(const WgMonitorState& state) {
    {
        const std::lock_guard lock(mutex_);
        state_ = state;
        ++wakes_;  // a new interval takes effect at once
    }
    changed_.notify_all();
    return WG_STATUS_SUCCESS;
}

// Holds mutex_ except while sampling, so slow driver reads do not block the getters. The interval
// counts from the end of a sample: with 2000 ms and reads taking 50 ms, samples start about 2050
// ms apart.
void WgAdapterMonitor::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        const uint64_t wakes = wakes_;  // taken first: a wake while sampling samples again
        if (!paused_) {
            lock.unlock();
            Sample();
            lock.lock();
        }
        const auto interval = std::chrono::milliseconds(state_.GetRefreshInterval());
        // If `wakes` was 4 and a resume during Sample made wakes_ 5, the predicate already holds
        // and the loop goes round without waiting. The predicate also keeps Sample's own
        // notifications and spurious wake-ups from cutting the interval short.
        changed_.wait_for(lock, interval, [&] { return stop_ || wakes_ != wakes; });
    }
}

// Reads everything the getters answer, outside the lock; the radio sample first, since the
// driver object's later reads follow it.
WgAdapterMonitor::Reading WgAdapterMonitor::Read() {
    Reading reading;
    reading.radioRead = driver_->GetRadioSample(&reading.radio) == WC_STATUS_SUCCESS;
    // -1 marks an unknown state, which GetRadioEnableStatus answers as not ready.
    if (driver_->GetRadioState(&reading.radioState) != WC_STATUS_SUCCESS) {
        reading.radioState = -1;
    }
    // Fills an optional when the call succeeds and leaves it empty otherwise, so a failed read
    // stays distinct from a real zero or an empty list.
    const auto read = [](auto& slot, auto&& call) {
        typename std::remove_reference_t<decltype(slot)>::value_type value{};
        if (call(&value) == WC_STATUS_SUCCESS) {
            slot = std::move(value);
        }
    };
    read(reading.adapterState, [&](uint32_t* v) { return adapter_->GetState(v); });
    read(reading.networks, [&](std::vector<WcBSSID>* v) { return driver_->GetBssidList(v); });
    read(reading.domain, [&](uint32_t* v) { return driver_->GetRegulatoryDomain(v); });
    read(reading.statistics, [&](WcDriverStatistics* v) { return driver_->GetStatistics(v); });
    read(reading.data2, [&](WcDriverStatisticData2* v) { return driver_->GetStatisticsData2(v); });
    return reading;
}

void WgAdapterMonitor::Sample() {
    Reading reading = Read();
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(mutex_);
        if (paused_) {
            return;  // read before a pause came: a paused monitor's answers stay as they were
        }
        // The radio sample is the one part carried over; the other fields are replaced even when
        // their reads failed.
        if (!reading.radioRead) {
            reading.radio = last_.radio;  // a failed read keeps the last radio sample
        }
        const WcRadioSample& radio = reading.radio;
        // The association's clock restarts on joining, on a change of access point and on the
        // first successful sample, when the true start is unknown. This must run before last_ is
        // overwritten. A drop and rejoin to the same bssid between two samples goes unnoticed.
        if (radio.associated &&
            (!last_.radio.associated || last_.radio.bssid != radio.bssid || !sampled_)) {
            associated_since_ = now;
        }
        // The baseline is the first successful read of the counters; while it is empty, each
        // stored sample tries again.
        if (!base_statistics_) {
            base_statistics_ = reading.statistics;
        }
        if (!base_data2_) {
            base_data2_ = reading.data2;
        }
        // sampled_ stays set after the first successful radio read, whereas samples_ also counts
        // rounds whose radio read failed.
        sampled_ = sampled_ || reading.radioRead;
        last_ = std::move(reading);
        ++samples_;
    }
    changed_.notify_all();
}

uint64_t WgAdapterMonitor::GetSampleCount() {
    const std::lock_guard lock(mutex_);
    return samples_;
}

// With `count` 3 this returns true once samples_ reaches 4, at once if it already has. A paused or
// unstarted monitor normally runs into the timeout.
bool WgAdapterMonitor::WaitForSampleAfter(uint64_t count, uint32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return samples_ > count; });
}

WgStatus WgAdapterMonitor::GetRSSI(int* rssi) {
    return Answered([&](const WcRadioSample& s) {
        if (rssi == nullptr || !s.associated) {
            return WG_STATUS_NOT_READY;
        }
        *rssi = s.rssi;
        return WG_STATUS_SUCCESS;
    });
}

// Without an association this succeeds with 0, where GetRSSI answers not ready.
WgStatus WgAdapterMonitor::GetSignalQuality(int* percent) {
    return Answered([&](const WcRadioSample& s) {
        if (percent == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *percent = s.associated ? QualityOf(s.rssi) : 0;
        return WG_STATUS_SUCCESS;
    });
}

// Looks at the radio state alone, which is read separately, so it can answer even when the radio
// sample failed.
WgStatus WgAdapterMonitor::GetRadioEnableStatus(int* state) {
    const std::lock_guard lock(mutex_);
    if (state == nullptr || last_.radioState < 0) {
        return WG_STATUS_NOT_READY;
    }
    *state = last_.radioState;
    return WG_STATUS_SUCCESS;
}

WgStatus WgAdapterMonitor::GetConnectionMode(uint32_t* mode) {
    return Answered([&](const WcRadioSample& s) {
        if (mode == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *mode = s.infrastructure != 0 ? WC_CONNECTION_INFRASTRUCTURE : WC_CONNECTION_ADHOC;
        return WG_STATUS_SUCCESS;
    });
}

// Since a failed read keeps the last radio sample, an association is still reported until a
// successful read shows it gone.
int WgAdapterMonitor::IsAssociated() {
    const std::lock_guard lock(mutex_);
    return sampled_ && last_.radio.associated ? 1 : 0;
}

int WgAdapterMonitor::Authenticated() {
    // Joining a network takes its key: an associated adapter is authenticated.
    return IsAssociated();
}

WgStatus WgAdapterMonitor::GetBssid(std::u16string* text) {
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr || !s.associated) {
            return WG_STATUS_NOT_READY;
        }
        *text = guicore::MacText(s.bssid);
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetNetworkName(std::u16string* text) {
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *text = s.associated ? s.ssid : std::u16string();
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetEncryptionType(std::u16string* text) {
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *text = guicore::EncryptionText(s.encryption);
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetChannel(std::u16string* text) {
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr || !s.associated || s.channel == 0) {
            return WG_STATUS_NOT_READY;
        }
        *text = FormatWide(u"%u", s.channel);
        return WG_STATUS_SUCCESS;
    });
}

// 2437 MHz gives 2 and 437, so "2.437 GHz"; the zero padding keeps 5040 as "5.040 GHz" instead of
// "5.40 GHz".
WgStatus WgAdapterMonitor::GetFrequency(std::u16string* text) {
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr || !s.associated || s.frequencyMhz == 0) {
            return WG_STATUS_NOT_READY;
        }
        *text = FormatWide(u"%u.%03u GHz", s.frequencyMhz / 1000, s.frequencyMhz % 1000);
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetFrequency5GhzEnable(int* enabled) {
    return Answered([&](const WcRadioSample& s) {
        if (enabled == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *enabled = s.associated && s.frequencyMhz >= 5000 ? 1 : 0;
        return WG_STATUS_SUCCESS;
    });
}

// The setting is copied in a scope of its own, so mutex_ is free again before Answered runs.
WgStatus WgAdapterMonitor::GetSignalStrength(std::u16string* text) {
    const bool dbm = [&] {
        const std::lock_guard lock(mutex_);
        return state_.GetDbm() != 0;
    }();
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr || !s.associated) {
            return WG_STATUS_NOT_READY;
        }
        *text = dbm ? FormatWide(u"%d dBm", s.rssi) : FormatWide(u"%d%%", QualityOf(s.rssi));
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetLinkStatus(std::u16string* text) {
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *text = s.associated ? u"Associated" : u"Not Associated";
        return WG_STATUS_SUCCESS;
    });
}

WgStatus WgAdapterMonitor::GetCurrentNetworkType(std::u16string* text) {
    return Answered([&](const WcRadioSample& s) {
        if (text == nullptr) {
            return WG_STATUS_FAILURE;
        }
        *text = s.infrastructure != 0 ? u"Infrastructure" : u"Ad Hoc";
        return WG_STATUS_SUCCESS;
    });
}

WgAdapterMonitorManager* WgAdapterMonitorManager::GetAdapterMonitorManager() {
    static WgAdapterMonitorManager manager;
    return &manager;
}

// Adapters are matched by name. Each successful call creates a separate monitor, which the caller
// must start and later Release; on failure `*monitor` is left untouched.
WgStatus WgAdapterMonitorManager::GetAdapterMonitor(WcAdapter* adapter,
                                                    WgAdapterMonitor** monitor) {
    if (adapter == nullptr || monitor == nullptr) {
        return WG_STATUS_FAILURE;
    }
    std::u16string name;
    if (adapter->GetName(&name) != WC_STATUS_SUCCESS) {
        return WG_STATUS_FAILURE;
    }
    // The monitor holds a reference of its own on the adapter, taken through the adapter manager
    // (the adapter interface hands out none).
    Clientcore* root = WcLoadAPI2(WC_API_VERSION, nullptr);
    WcAdapterManager* adapters = root != nullptr ? root->GetAdapterManager(0) : nullptr;
    WcAdapter* held = nullptr;
    int count = 0;
    if (adapters != nullptr && adapters->GetAdapterCount(&count) == WC_STATUS_SUCCESS) {
        // The loop ends at the first match, whose reference is kept in `held`; other candidates
        // are released at once. An adapter that cannot be fetched is skipped.
        for (int i = 0; i < count && held == nullptr; ++i) {
            WcAdapter* candidate = nullptr;
            std::u16string candidateName;
            if (adapters->GetAdapter(i, &candidate) != WC_STATUS_SUCCESS) {
                continue;
            }
            if (candidate->GetName(&candidateName) == WC_STATUS_SUCCESS && candidateName == name) {
                held = candidate;
            } else {
                candidate->Release();
            }
        }
    }
    if (root != nullptr) {
        root->Release();
    }
    // No adapter of that name was listed, or the manager could not be reached. Otherwise the
    // reference in `held` passes to the new monitor, so it is not released here.
    if (held == nullptr) {
        return WG_STATUS_FAILURE;
    }
    *monitor = new WgAdapterMonitor(held);
    return WG_STATUS_SUCCESS;
}
