// A whole in-process M1-to-M8 exchange beside the Diffie-Hellman work it contains (a key pair
// and a shared secret on each side), and their ratio. Goal: at most 1.2. The two measurements
// alternate in rounds (exchange, Diffie-Hellman, exchange, ...), so a change of the machine's
// load reaches both alike; the ratio reported is the median of the rounds' ratios.
#include "dh_key.h"
#include "sc_protocol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One side of the exchange with everything it keeps between messages. The two parties share no
// state: what one learns of the other arrives in a message and is kept in its own peer member.
struct Party {
    CScProtocol protocol;
    ScDeviceInfo device;
    ScKeyState own;
    ScKeyState peer;
};

// The last byte sets the two sides apart: with 1 the address ends in 01 and every UUID byte is
// 0x01. The password is the same for both, as the exchange proves to each side that the other
// knows it.
void Describe(ScDeviceInfo& device, BYTE macLastByte) {
    const BYTE mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, macLastByte};
    std::memcpy(device.MacAddress, mac, sizeof mac);
    std::memset(device.Uuid, macLastByte, sizeof device.Uuid);
    device.Manufacturer = "Veltrix";
    device.ModelName = "Kestrel";
    device.ModelNumber = "KR-1";
    device.SerialNumber = "0001";
    device.DeviceName = "Kestrel adapter";
    const char pin[] = "12345670";
    // Takes the eight digits only; the array's ninth byte, the terminating zero, must not become
    // part of the password.
    device.DevicePassword.assign(pin, pin + 8);
}

using Builder = HRESULT (CScProtocol::*)(const ScDeviceInfo&, ScKeyState&, const ScKeyState&,
                                         CScMessagePtr&);
using Validator = HRESULT (CScProtocol::*)(ScDeviceInfo&, ScKeyState&, ScKeyState&, CScMessage&);

// Builds one message from the sender's state and has the receiver check it against its own. The &&
// matters: message is dereferenced only after the builder has returned S_OK.
bool Pass(Party& sender, Builder build, Party& receiver, Validator validate) {
    CScMessagePtr message;
    return (sender.protocol.*build)(sender.device, sender.own, sender.peer, message) == S_OK &&
           (receiver.protocol.*validate)(receiver.device, receiver.own, receiver.peer, *message) ==
               S_OK;
}

// Both sides start their key exchange before M1, then the enrollee sends the odd messages and the
// registrar the even ones. Each step relies on the key states left by those before it, so the
// order is fixed and the first failure ends the chain.
bool Exchange(Party& enrollee, Party& registrar) {
    return StartKeyExchange(enrollee.own, enrollee.peer) &&
           StartKeyExchange(registrar.own, registrar.peer) &&
           Pass(enrollee, &CScProtocol::CreateMessageM1, registrar,
                &CScProtocol::ValidateMessageM1) &&
           Pass(registrar, &CScProtocol::CreateMessageM2, enrollee,
                &CScProtocol::ValidateMessageM2) &&
           Pass(enrollee, &CScProtocol::CreateMessageM3, registrar,
                &CScProtocol::ValidateMessageM3) &&
           Pass(registrar, &CScProtocol::CreateMessageM4, enrollee,
                &CScProtocol::ValidateMessageM4) &&
           Pass(enrollee, &CScProtocol::CreateMessageM5, registrar,
                &CScProtocol::ValidateMessageM5) &&
           Pass(registrar, &CScProtocol::CreateMessageM6, enrollee,
                &CScProtocol::ValidateMessageM6) &&
           Pass(enrollee, &CScProtocol::CreateMessageM7, registrar,
                &CScProtocol::ValidateMessageM7) &&
           Pass(registrar, &CScProtocol::CreateMessageM8, enrollee,
                &CScProtocol::ValidateMessageM8);
}

void BM_Exchange(benchmark::State& state) {
    Party enrollee;
    Party registrar;
    Describe(enrollee.device, 1);
    Describe(registrar.device, 2);
    // Nested attributes of type, length and value: the outer length 8 covers the inner four-byte
    // header and its four-byte value, 12 bytes in all. A longer name needs both lengths changed.
    const BYTE credential[] = {0x10, 0x0E, 0x00, 0x08, 0x10, 0x45, 0x00, 0x04, 'Z', 'P', 'T', '1'};
    registrar.device.Credentials.assign(credential, credential + sizeof credential);
    for (auto _ : state) {
        if (!Exchange(enrollee, registrar)) {
            // A run marked this way has error_occurred set, so RatioReporter keeps no time for it.
            state.SkipWithError("exchange failed");
            break;
        }
    }
}

void BM_DiffieHellman(benchmark::State& state) {
    ScKeyState a;
    ScKeyState b;
    for (auto _ : state) {
        // Each public key must be written before the other side computes its secret from it. One
        // iteration does the work of both sides: two key pairs and two secrets.
        const bool agreed =
            GenerateDhKeyPair(a) && WriteOwnPublicKey(a) && GenerateDhKeyPair(b) &&
            WriteOwnPublicKey(b) &&
            ComputeDhSecret(a, std::span<const BYTE, SC_PUBLIC_KEY_LEN>(b.PublicKey)) &&
            ComputeDhSecret(b, std::span<const BYTE, SC_PUBLIC_KEY_LEN>(a.PublicKey));
        if (!agreed) {
            state.SkipWithError("agreement failed");
            break;
        }
    }
}

// With two measurements a round, this asks for about 9 * 2 * 0.3 = 5.4 seconds of measuring.
constexpr int kRounds = 9;
constexpr double kSecondsPerMeasurement = 0.3;

// Keeps each round's CPU time per iteration of both measurements (CPU time, since the work is
// single-threaded and the machine may be shared).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows are left out, since they would add entries that belong to no round.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            }
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by the bare function name; entry i of each list comes from that benchmark's i-th kept
    // run.
    std::map<std::string, std::vector<double>> times;
};

// Sorts its own copy, so the caller's order stays. Nine values give the one at index 4, four the
// mean of those at 1 and 2. It needs at least one value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int round = 0; round < kRounds; ++round) {
        // Registering the same name in every round collects all its times under one key.
        benchmark::RegisterBenchmark("BM_Exchange", BM_Exchange)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(kSecondsPerMeasurement);
        benchmark::RegisterBenchmark("BM_DiffieHellman", BM_DiffieHellman)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(kSecondsPerMeasurement);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::vector<double>& exchange = reporter.times["BM_Exchange"];
    const std::vector<double>& dh = reporter.times["BM_DiffieHellman"];
    // A command-line filter that picks only one benchmark leaves the other list empty; without
    // pairs there is no ratio to print.
    if (exchange.empty() || exchange.size() != dh.size()) {
        return 0;
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < exchange.size(); ++i) {
        // Both times are in microseconds, so the unit cancels: 460 against 400 gives 1.15.
        ratios.push_back(exchange[i] / dh[i]);
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf(
        "exchange / Diffie-Hellman work, median of %zu rounds: %.3f (range %.3f to %.3f; "
        "goal: at most 1.2)\n",
        ratios.size(), Median(ratios), *low, *high);
    return 0;
}
