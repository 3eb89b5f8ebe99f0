/*
 * Keeps what a run reports in lists guarded by a mutex, so that the run's threads can append while
 * a test thread waits or reads. Each append is followed by a notification, and the waiting methods
 * search the whole list again on every wake, so something that arrived before the wait began is
 * found too. The reading methods return copies. The free functions at the end build and search the
 * TLV runs and packet dumps that tests compare.
 */
#include "run_recorder.h"

#include "win32/text.h"

#include <cctype>
#include <sstream>

namespace wsctest {

INT RunRecorder::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    RecordedEvent event{
        kind, code,
        data != nullptr ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>()};
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    // Woken after the lock is free, so that a waiter does not wake into it and sleep again.
    changed_.notify_all();
    // Called without the lock, so the hook may itself use the recorder's reading and waiting
    // methods; the mutex is not recursive.
    if (hook_)
        hook_(event);
    return 0;
}

// Takes no lock itself: the caller must hold mutex_, as WaitForEvent does while its condition is
// tested.
bool RunRecorder::HasEvent(SuppEvent kind, INT code) const {
    for (const RecordedEvent& event : events_) {
        if (event.kind == kind && event.code == code)
            return true;
    }
    return false;
}

INT RunRecorder::WaitForResult(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    INT result = 0;
    // The condition stores the code it finds as a side effect. On a timeout nothing was stored and
    // the 0 from above is returned.
    changed_.wait_for(lock, limit, [&] {
        for (const RecordedEvent& event : events_) {
            if (event.kind == SuppEvent_ProtocolResult && event.code != SuppResult_WillSucceed) {
                result = event.code;
                return true;
            }
        }
        return false;
    });
    return result;
}

bool RunRecorder::WaitForEvent(SuppEvent kind, INT code, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return HasEvent(kind, code); });
}

std::vector<RecordedEvent> RunRecorder::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<INT> RunRecorder::Results() const {
    std::lock_guard lock(mutex_);
    std::vector<INT> results;
    for (const RecordedEvent& event : events_) {
        if (event.kind == SuppEvent_ProtocolResult)
            results.push_back(event.code);
    }
    return results;
}

std::vector<INT> RunRecorder::Messages(SuppEvent kind) const {
    std::lock_guard lock(mutex_);
    std::vector<INT> types;
    for (const RecordedEvent& event : events_) {
        if (event.kind == kind)
            types.push_back(event.code);
    }
    return types;
}

std::vector<uint8_t> RunRecorder::Credentials() const {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> credentials;
    for (const RecordedEvent& event : events_) {
        // Each later event overwrites the earlier one, so the last one wins.
        if (event.kind == SuppEvent_CredentialsRaw)
            credentials = event.data;
    }
    return credentials;
}

void TraceCapture::OnSupplicantMainTrace(const WCHAR* line) {
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    }
    changed_.notify_all();
}

bool TraceCapture::WaitForLine(const std::u16string& text, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        for (const std::u16string& line : lines_) {
            // A part of the line is enough for a match.
            if (line.find(text) != std::u16string::npos)
                return true;
        }
        return false;
    });
}

std::vector<std::u16string> TraceCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::string TraceCapture::Text() const {
    std::lock_guard lock(mutex_);
    std::string text;
    // No separator is added: the line breaks in the result are those the lines carry themselves.
    for (const std::u16string& line : lines_)
        text += Utf16ToUtf8(line);
    return text;
}

std::string DumpedBytes(const std::string& trace) {
    std::string bytes;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests only the start of the line. All three prefixes are three
        // characters long, which is what substr(3) below removes.
        if (line.rfind("<< ", 0) != 0 && line.rfind(">> ", 0) != 0 && line.rfind("   ", 0) != 0)
            continue;
        std::istringstream tokens(line.substr(3));
        for (std::string token; tokens >> token;) {
            // Keeps only tokens of exactly two hex digits, so ">> 10 4A 00" gives the bytes 0x10,
            // 0x4A and 0x00. The casts are needed because isxdigit is undefined for negative char
            // values.
            if (token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
                std::isxdigit(static_cast<unsigned char>(token[1]))) {
                bytes.push_back(static_cast<char>(std::stoi(token, nullptr, 16)));
            }
        }
    }
    return bytes;
}

void PutTlv(std::vector<uint8_t>& out, uint16_t type, std::span<const uint8_t> value) {
    // Type and length go out high byte first: type 0x1045 with an 11-byte value starts 10 45 00
    // 0B. The length field has 16 bits, so a value may hold at most 65535 bytes.
    out.push_back(static_cast<uint8_t>(type >> 8));
    out.push_back(static_cast<uint8_t>(type));
    out.push_back(static_cast<uint8_t>(value.size() >> 8));
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

void PutText(std::vector<uint8_t>& out, uint16_t type, const std::string& text) {
    PutTlv(out, type,
           std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool FindAttribute(const std::vector<uint8_t>& tlvs, uint16_t type, std::vector<uint8_t>* value) {
    size_t position = 0;
    // position never passes the end, because the length check below runs before each step; the
    // unsigned subtraction therefore cannot wrap. One to three bytes left over end the search.
    while (tlvs.size() - position >= 4) {
        uint16_t found = static_cast<uint16_t>(tlvs[position] << 8 | tlvs[position + 1]);
        size_t length = static_cast<size_t>(tlvs[position + 2] << 8 | tlvs[position + 3]);
        // For the six bytes 10 45 00 02 41 42 the length 2 just fits, as 6 - 0 - 4 is 2; a length
        // of 3 would be refused. *value is left untouched whenever false is returned.
        if (length > tlvs.size() - position - 4)
            return false;
        if (found == type) {
            value->assign(tlvs.begin() + static_cast<ptrdiff_t>(position + 4),
                          tlvs.begin() + static_cast<ptrdiff_t>(position + 4 + length));
            return true;
        }
        position += 4 + length;
    }
    return false;
}

}  // namespace wsctest
