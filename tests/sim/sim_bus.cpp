/*
 * Simulates HID devices, their I/O and a virtual clock behind the Win32 function table the product
 * calls through. The constructor copies the real table, replaces the hid.dll, SetupDi, file I/O,
 * time and wait entries with the sim functions here and in the other sim files, and installs it.
 * The destructor uninstalls it and logs leaked handles, pending transfers and unfreed data as
 * problems, which become test failures when failOnProblems is set. Opened handles are real events
 * mapped to collections; overlapped reads, writes and feature ioctls become Transfer records that
 * advanceTo completes as the clock reaches scheduled reports or completion times, and Sleep and
 * waits move that clock instead of blocking.
 */
#include "tests/sim/sim_bus.h"
#include "tests/sim/sim_internal.h"
#include "tests/sim/sim_notification.h"
#include "tests/sim/sim_shell.h"
#include "tests/sim/sim_taskbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace sim_internal;

namespace {

// Set by the latest SimBus constructor and cleared by its destructor; SimBus::current() returns
// it.
SimBus* installed = nullptr;

// NTSTATUS values the kernel leaves in OVERLAPPED.Internal.
constexpr ULONG_PTR kStatusSuccess = 0;
constexpr ULONG_PTR kStatusCancelled = 0xC0000120;
constexpr ULONG_PTR kStatusPending = 0x00000103;

// Every read or control request costs the device this much time, so that a
// loop that only ends on a deadline still ends on the virtual clock.
constexpr uint64_t kIoCostMs = 1;

std::string narrow(const std::wstring& s) {
    std::string out;
    // Keeps ASCII as it is and turns every other character into '?', which is enough for problem
    // messages.
    for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

SimBus::OpenHandle* openHandle(HANDLE h) {
    auto it = bus().handles_.find(h);
    return it == bus().handles_.end() ? nullptr : &it->second;
}

// The collection behind a handle that may do I/O; sets the error otherwise.
SimCollection* usable(HANDLE h) {
    // A known handle whose device is unplugged fails with ERROR_DEVICE_NOT_CONNECTED, not as an
    // unknown handle.
    auto* open = openHandle(h);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!open->target->present) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return nullptr;
    }
    return open->target;
}

void record(SimCollection& c, SimRequest::Kind kind, const Bytes& bytes, DWORD access = 0) {
    c.requests.push_back({kind, bytes, bus().now(), access});
}

void controlCost(SimCollection& c, uint64_t extra = 0) {
    // Each control request moves the clock 1 ms plus extra and counts one report in stats.
    bus().advance(kIoCostMs + extra);
    bus().stats.reports++;
    (void)c;
}

// --- Opening and closing ------------------------------------------------------

HANDLE WINAPI simCreateFile(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD flags, HANDLE) {
    // find matches paths case-insensitively; a null path is searched as "" and finds nothing.
    SimCollection* c = bus().find(path ? path : L"");
    if (!c || !c->present) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The open is recorded before the access checks, so tests can count refused attempts too.
    record(*c, SimRequest::Open, {}, access);
    const bool wantsRead = access & (GENERIC_READ | FILE_READ_DATA);
    const bool wantsWrite = access & (GENERIC_WRITE | FILE_WRITE_DATA);
    // An open asking neither read nor write passes unless openFailsNoAccess is set; add() sets
    // both other flags for mice and keyboards.
    if (c->openFailsNoAccess || (wantsRead && c->openFailsRead) || (wantsWrite && c->openFailsWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Reports that arrived before this open are not this handle's to read.
    bus().advanceTo(bus().now());
    // A real event object stands for the handle: unique, and harmless if it
    // ever reaches the real CloseHandle.
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The overlapped flag is kept: ReadFile, WriteFile and DeviceIoControl refuse handles opened
    // without FILE_FLAG_OVERLAPPED.
    bus().handles_[h] = SimBus::OpenHandle{c, access, (flags & FILE_FLAG_OVERLAPPED) != 0, {}};
    bus().stats.opens++;
    return h;
}

BOOL WINAPI simCloseHandle(HANDLE h) {
    auto it = bus().handles_.find(h);
    if (it != bus().handles_.end()) {
        record(*it->second.target, SimRequest::Close, {});
        // Closing a device handle cancels what is still in flight on it.
        for (auto& t : bus().transfers_)
            if (t.handle == h && !t.done) bus().complete(t, ERROR_OPERATION_ABORTED, 0);
        // Cancelled transfers stay listed, already done, until GetOverlappedResult or a reuse of
        // their OVERLAPPED drops them.
        bus().handles_.erase(it);
        bus().stats.closes++;
        return CloseHandle(h);
    }
    // A handle that is not a device may be the event of a transfer; closing it drops that
    // transfer's record.
    if (auto* t = bus().findTransferByEvent(h)) {
        if (!t->done)
            bus().problem("the event of a pending transfer was closed: the buffer may be written after it is gone");
        bus().transfers_.remove_if([h](const SimBus::Transfer& x) { return x.event == h; });
    }
    return CloseHandle(h);
}

// --- hid.dll ------------------------------------------------------------------

void WINAPI simGetHidGuid(LPGUID guid) { realWin32Api().HidD_GetHidGuid(guid); }

BOOLEAN WINAPI simGetAttributes(HANDLE h, PHIDD_ATTRIBUTES attributes) {
    SimCollection* c = usable(h);
    if (!c || c->attributesFail) return FALSE;
    attributes->VendorID = c->vid;
    attributes->ProductID = c->pid;
    attributes->VersionNumber = c->version;
    return TRUE;
}

BOOLEAN WINAPI simGetPreparsedData(HANDLE h, PHIDP_PREPARSED_DATA* data) {
    SimCollection* c = usable(h);
    if (!c || c->preparsedFails) return FALSE;
    // Each call hands out a fresh one-byte allocation as an opaque token mapped to the collection;
    // simGetCaps looks it up and simFreePreparsedData deletes it.
    auto* token = new char;
    bus().preparsed_[token] = c;
    *data = reinterpret_cast<PHIDP_PREPARSED_DATA>(token);
    return TRUE;
}

BOOLEAN WINAPI simFreePreparsedData(PHIDP_PREPARSED_DATA data) {
    auto it = bus().preparsed_.find(data);
    if (it == bus().preparsed_.end()) {
        bus().problem("HidD_FreePreparsedData on data the bus did not give out");
        return FALSE;
    }
    delete static_cast<char*>(it->first);
    bus().preparsed_.erase(it);
    return TRUE;
}

NTSTATUS WINAPI simGetCaps(PHIDP_PREPARSED_DATA data, PHIDP_CAPS caps) {
    auto it = bus().preparsed_.find(data);
    if (it == bus().preparsed_.end()) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    *caps = it->second->caps;
    return HIDP_STATUS_SUCCESS;
}

BOOLEAN WINAPI simGetProductString(HANDLE h, PVOID buffer, ULONG length) {
    SimCollection* c = usable(h);
    if (!c || c->productFails) return FALSE;
    auto* out = static_cast<wchar_t*>(buffer);
    // length counts bytes and room wide characters; e.g. length 10 and product "Headset" copy 5
    // characters with no terminator, while "Pad" copies 3 and ends at out[3].
    const size_t room = length / 2;
    const size_t n = std::min(room, c->product.size());
    std::copy_n(c->product.begin(), n, out);
    if (n < room) out[n] = 0;
    return TRUE;
}

// A feature or input report request by control transfer.
BOOLEAN getReport(HANDLE h, PVOID buffer, ULONG length, bool feature) {
    SimCollection* c = usable(h);
    if (!c) return FALSE;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // The first byte of the caller's buffer is the report id; an empty buffer asks for id 0.
    const uint8_t id = length ? bytes[0] : 0;
    // A feature report's length may differ per id (featureLengths); input reports all use caps.
    const size_t needed = feature ? c->featureLength(id) : c->caps.InputReportByteLength;
    // Recorded before the length check, so refused requests are visible to tests as well.
    record(*c, feature ? SimRequest::GetFeature : SimRequest::GetInputReport, Bytes(bytes, bytes + length));
    if (needed == 0 || length < needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    controlCost(*c);
    // The handler gets a buffer of the report's length holding the id in byte 0 and zeros after
    // it; a missing handler or one that returns false gives ERROR_GEN_FAILURE.
    Bytes answer(needed, 0);
    answer[0] = id;
    auto& handler = feature ? c->onGetFeature : c->onGetInputReport;
    if (!handler || !handler(id, answer)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    answer = fitToLength(answer, length);
    std::copy(answer.begin(), answer.end(), bytes);
    return TRUE;
}

BOOLEAN WINAPI simGetFeature(HANDLE h, PVOID buffer, ULONG length) { return getReport(h, buffer, length, true); }
BOOLEAN WINAPI simGetInputReport(HANDLE h, PVOID buffer, ULONG length) {
    return getReport(h, buffer, length, false);
}

BOOLEAN setReport(HANDLE h, PVOID buffer, ULONG length, bool feature) {
    SimCollection* c = usable(h);
    if (!c) return FALSE;
    auto* bytes = static_cast<uint8_t*>(buffer);
    Bytes sent(bytes, bytes + length);
    record(*c, feature ? SimRequest::SetFeature : SimRequest::SetOutputReport, sent);
    // Output reports use caps' length, feature reports the length of their own id.
    const size_t needed = feature ? c->featureLength(length ? bytes[0] : 0) : c->caps.OutputReportByteLength;
    if (needed == 0 || length < needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    controlCost(*c);
    auto& handler = feature ? c->onSetFeature : c->onSetOutputReport;
    // With no handler set, any report of sufficient length is accepted.
    if (handler && !handler(sent)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}

BOOLEAN WINAPI simSetFeature(HANDLE h, PVOID buffer, ULONG length) { return setReport(h, buffer, length, true); }
BOOLEAN WINAPI simSetOutputReport(HANDLE h, PVOID buffer, ULONG length) {
    return setReport(h, buffer, length, false);
}

BOOLEAN WINAPI simFlushQueue(HANDLE h) {
    auto* open = openHandle(h);
    if (!open) return FALSE;
    record(*open->target, SimRequest::Flush, {});
    // Reports already due are delivered first, so the flush discards them too.
    bus().advanceTo(bus().now());
    open->queue.clear();
    return TRUE;
}

// --- Overlapped file I/O --------------------------------------------------------

SimBus::Transfer& startTransfer(SimBus::Transfer::Kind kind, HANDLE h, OVERLAPPED* ov, void* buffer, DWORD length) {
    // A transfer that completed at once was never asked for its result: it is
    // over once its OVERLAPPED or its event serves the next one. Reusing
    // either while a transfer is still in flight is a caller's fault.
    for (const auto& x : bus().transfers_)
        if (!x.done && (x.ov == ov || (ov->hEvent && x.event == ov->hEvent)))
            bus().problem("an OVERLAPPED or event reused while its transfer is in flight");
    // Finished records sharing this OVERLAPPED or event are dropped, so findTransfer and
    // findTransferByEvent see only the new one.
    bus().transfers_.remove_if(
        [&](const SimBus::Transfer& x) { return x.ov == ov || (ov->hEvent && x.event == ov->hEvent); });
    // The pending status stays in the OVERLAPPED until complete() writes a final one.
    ov->Internal = kStatusPending;
    ov->InternalHigh = 0;
    // Resetting the event keeps a wait from seeing the previous transfer's signal.
    if (ov->hEvent) ResetEvent(ov->hEvent);
    SimBus::Transfer t{};
    t.kind = kind;
    t.handle = h;
    t.ov = ov;
    t.event = ov->hEvent;
    t.buffer = static_cast<uint8_t*>(buffer);
    t.length = length;
    // Stays kNever unless the caller sets a time; reads ignore it and complete when a report is
    // delivered.
    t.completeAt = SimCollection::kNever;
    bus().transfers_.push_back(std::move(t));
    // transfers_ is a list, so the reference stays valid while other records are added or removed.
    return bus().transfers_.back();
}

BOOL WINAPI simReadFile(HANDLE h, LPVOID buffer, DWORD length, LPDWORD read, LPOVERLAPPED ov) {
    auto* open = openHandle(h);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SimCollection& c = *open->target;
    record(c, SimRequest::Read, {});
    // The cost is charged before any check, so even a refused read moves the clock 1 ms and may
    // deliver reports.
    bus().advance(kIoCostMs);
    if (!c.present) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    if (!(open->access & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A read buffer must hold a whole input report; a longer one is accepted, unlike writes, which
    // must match exactly.
    if (c.caps.InputReportByteLength == 0 || length < c.caps.InputReportByteLength) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (!ov || !open->overlapped) {
        bus().problem("synchronous ReadFile on a HID collection blocks until a report comes");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& t = startTransfer(SimBus::Transfer::Read, h, ov, buffer, length);
    // A queued report completes the read at once, copied whole into the buffer.
    if (!open->queue.empty()) {
        Bytes r = std::move(open->queue.front());
        open->queue.pop_front();
        std::copy(r.begin(), r.end(), t.buffer);
        bus().complete(t, 0, static_cast<DWORD>(r.size()));
        // Without readsCompleteAtOnce even a finished read answers ERROR_IO_PENDING, and its
        // result is collected through GetOverlappedResult or a wait.
        if (bus().readsCompleteAtOnce) {
            if (read) *read = t.bytes;
            return TRUE;
        }
    }
    // With nothing queued the read stays listed until deliver fills it, or a cancel, close or
    // unplug ends it.
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI simWriteFile(HANDLE h, LPCVOID buffer, DWORD length, LPDWORD written, LPOVERLAPPED ov) {
    auto* open = openHandle(h);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SimCollection& c = *open->target;
    auto* bytes = static_cast<const uint8_t*>(buffer);
    Bytes sent(bytes, bytes + length);
    record(c, SimRequest::Write, sent);
    if (!c.present) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    if (!(open->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The HID class driver takes output reports only at exactly this length.
    if (c.caps.OutputReportByteLength == 0 || length != c.caps.OutputReportByteLength) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (!ov || !open->overlapped) {
        bus().problem("synchronous WriteFile on a HID collection");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A write carries no data back, so no buffer is kept; its completion reports the full length.
    auto& t = startTransfer(SimBus::Transfer::Write, h, ov, nullptr, length);
    bus().stats.reports++;
    // With kNever the write never completes by itself and onWrite is never called; only a cancel,
    // a close or an unplug ends it.
    if (c.writeDelayMs == SimCollection::kNever) {
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    // onWrite sees the report when it is submitted, before any delay runs out.
    if (c.onWrite) c.onWrite(sent);
    t.completeAt = bus().now() + c.writeDelayMs;
    // A zero delay completes at once; otherwise advanceTo completes it at completeAt, e.g. at now
    // 100 with delay 5 it completes at 105.
    if (c.writeDelayMs == 0) {
        bus().complete(t, 0, length);
        if (written) *written = length;
        return TRUE;
    }
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI simDeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inLength, LPVOID out, DWORD outLength,
                               LPDWORD returned, LPOVERLAPPED ov) {
    auto* open = openHandle(h);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SimCollection& c = *open->target;
    // Only IOCTL_HID_GET_FEATURE is simulated; every other code gives ERROR_INVALID_FUNCTION.
    if (code != IOCTL_HID_GET_FEATURE) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    auto* request = static_cast<uint8_t*>(in);
    const uint8_t id = inLength ? request[0] : 0;
    record(c, SimRequest::GetFeatureIoctl, Bytes(request, request + inLength));
    if (!c.present) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    // The class driver checks the buffer against this report's own length.
    const size_t needed = c.featureLength(id);
    if (needed == 0 || outLength < needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    controlCost(c);
    Bytes answer(needed, 0);
    answer[0] = id;
    // The handler runs at submission, so the answer reflects the device state now even when its
    // delivery is delayed.
    const bool answered = c.onGetFeature && c.onGetFeature(id, answer);
    // Checked after the handler and the cost, so a refused synchronous call still moves the clock
    // and counts a report.
    if (!ov || !open->overlapped) {
        bus().problem("synchronous IOCTL_HID_GET_FEATURE");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& t = startTransfer(SimBus::Transfer::Ioctl, h, ov, out, outLength);
    // An empty result marks an unanswered request, which answerIoctl turns into ERROR_GEN_FAILURE.
    t.result = answered ? fitToLength(answer, needed) : Bytes{};
    t.completeAt = c.featureDelayMs == SimCollection::kNever ? SimCollection::kNever : bus().now() + c.featureDelayMs;
    // With no delay the answer is copied now and returned receives its length.
    if (c.featureDelayMs == 0) {
        bus().answerIoctl(t);
        if (!answered) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        if (returned) *returned = t.bytes;
        return TRUE;
    }
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI simGetOverlappedResult(HANDLE h, LPOVERLAPPED ov, LPDWORD bytes, BOOL wait) {
    SimBus::Transfer* t = bus().findTransfer(ov);
    // The transfer must also belong to this handle.
    if (!t || t->handle != h) {
        bus().problem("GetOverlappedResult for a transfer the bus does not know");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!t->done) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // For a read this is the collection's earliest scheduled report; for a write or ioctl it
        // is completeAt.
        const uint64_t at = bus().completionTime(*t);
        if (at == SimCollection::kNever) {
            // A wait that nothing would end is logged and ended as aborted instead of hanging the
            // test.
            bus().problem("GetOverlappedResult waits for a transfer that never completes (not cancelled first)");
            bus().complete(*t, ERROR_OPERATION_ABORTED, 0);
        } else {
            bus().advanceTo(at);
        }
    }
    const DWORD error = t->error, n = t->bytes;
    // The record is dropped once its result is taken, so a second call on the same OVERLAPPED is
    // logged as unknown.
    bus().transfers_.remove_if([ov](const SimBus::Transfer& x) { return x.ov == ov; });
    if (bytes) *bytes = n;
    // Success also sets the last error to 0.
    SetLastError(error);
    return error == 0;
}

BOOL cancel(HANDLE h, OVERLAPPED* only) {
    if (!openHandle(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool found = false;
    for (auto& t : bus().transfers_)
        if (t.handle == h && !t.done && (!only || t.ov == only)) {
            bus().complete(t, ERROR_OPERATION_ABORTED, 0);
            found = true;
        }
    // CancelIo with nothing in flight succeeds; CancelIoEx naming an OVERLAPPED with nothing in
    // flight fails with ERROR_NOT_FOUND.
    if (!found && only) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI simCancelIo(HANDLE h) { return cancel(h, nullptr); }
BOOL WINAPI simCancelIoEx(HANDLE h, LPOVERLAPPED ov) { return cancel(h, ov); }

// --- Time and waits -------------------------------------------------------------

void WINAPI simSleep(DWORD ms) { bus().advance(ms); }
ULONGLONG WINAPI simGetTickCount64() {
    const uint64_t now = bus().now();
    // Rounds down to a multiple of tickStepMs, treating 0 as 1; e.g. now 1234 with step 16 gives
    // 1232, since 1234 % 16 is 2.
    return now - now % std::max<uint64_t>(bus().tickStepMs, 1);
}

DWORD WINAPI simWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD timeout) {
    if (all && count > 1) {
        bus().problem("WaitForMultipleObjects with bWaitAll is not simulated");
        return WAIT_FAILED;
    }
    // Already signalled (a real event set by someone, or a transfer that is done).
    DWORD real = WaitForMultipleObjects(count, handles, FALSE, 0);
    // complete() sets the events of finished transfers, so this zero-timeout real wait catches
    // them without blocking.
    if (real < WAIT_OBJECT_0 + count) return real;
    // The earliest transfer among the handles decides.
    uint64_t best = SimCollection::kNever;
    for (DWORD i = 0; i < count; ++i)
        if (auto* t = bus().findTransferByEvent(handles[i])) best = std::min(best, bus().completionTime(*t));
    const uint64_t limit = timeout == INFINITE ? SimCollection::kNever : bus().now() + timeout;
    // E.g. at now 100 with timeout 50, a read whose report is due at 120 moves the clock to 120
    // and returns its index; a report due at 200 leaves the wait to time out at 150.
    if (best != SimCollection::kNever && best <= limit) {
        bus().advanceTo(best);
        real = WaitForMultipleObjects(count, handles, FALSE, 0);
        // If the earliest transfer is still unsignalled after the jump, the wait goes on to its
        // limit.
        if (real < WAIT_OBJECT_0 + count) return real;
    }
    if (limit == SimCollection::kNever) {
        bus().problem("an infinite wait on the virtual clock that nothing will end");
        return WAIT_FAILED;
    }
    // A finite wait that nothing ends moves the clock by its whole timeout.
    bus().advanceTo(limit);
    return WAIT_TIMEOUT;
}

// Reuses the multiple-object path with a count of 1.
DWORD WINAPI simWaitForSingleObject(HANDLE h, DWORD timeout) { return simWaitForMultipleObjects(1, &h, FALSE, timeout); }

}  // namespace

// --- SimCollection ----------------------------------------------------------------

std::wstring simHidPath(uint16_t vid, uint16_t pid, int interfaceNumber, int collection, int instance) {
    // Builds a HID-shaped path with the interface part only when interfaceNumber >= 0 and the
    // collection part only when collection > 0; e.g. (0B05, 1ACE, 2, 3, 0) gives
    // ...PID_1ACE&MI_02&Col03#7&1a2b3c&0&0002#{...}, and a different instance changes the hex
    // part.
    wchar_t buf[200];
    std::wstring middle;
    if (interfaceNumber >= 0) {
        swprintf(buf, 200, L"&MI_%02X", interfaceNumber);
        middle += buf;
    }
    if (collection > 0) {
        swprintf(buf, 200, L"&Col%02d", collection);
        middle += buf;
    }
    swprintf(buf, 200, L"\\\\?\\HID#VID_%04X&PID_%04X%ls#7&%x&0&%04d#{4d1e55b2-f16f-11cf-88cb-001111000030}", vid,
             pid, middle.c_str(), 0x1a2b3c + instance * 0x111, std::max(collection - 1, 0));
    return buf;
}

size_t SimCollection::featureLength(uint8_t id) const {
    auto it = featureLengths.find(id);
    // Ids without their own entry use caps.FeatureReportByteLength.
    return it != featureLengths.end() ? it->second : caps.FeatureReportByteLength;
}

void SimCollection::unplug() {
    // present goes false first, so later I/O is refused; pending transfers on this collection's
    // handles end with ERROR_DEVICE_NOT_CONNECTED, while the handles stay open.
    present = false;
    for (auto& t : bus->transfers_)
        if (!t.done && bus->handles_.count(t.handle) && bus->handles_.at(t.handle).target == this)
            bus->complete(t, ERROR_DEVICE_NOT_CONNECTED, 0);
}

void SimCollection::queueInput(const Bytes& r, uint64_t delayMs) {
    // Delay counts from now; delay 0 is delivered at once through schedule's advanceTo.
    bus->schedule(this, fitToLength(r, caps.InputReportByteLength), bus->now() + delayMs);
}

void SimCollection::streamInput(const Bytes& r, uint64_t firstMs, uint64_t periodMs, int count) {
    // E.g. firstMs 10, periodMs 5 and count 3 schedule reports at now+10, now+15 and now+20.
    for (int i = 0; i < count; ++i) queueInput(r, firstMs + periodMs * i);
}

void SimCollection::streamInputForever(std::function<Bytes()> next, uint64_t firstMs, uint64_t periodMs) {
    // A generator entry with no stored bytes: next() makes each report, and a period of at least 1
    // keeps its time moving forward.
    SimBus::Scheduled s{bus->now() + firstMs, bus->seq_++, this, {}, std::max<uint64_t>(periodMs, 1), std::move(next)};
    bus->scheduled_.push_back(std::move(s));
}

std::vector<Bytes> SimCollection::sent(SimRequest::Kind kind) const {
    std::vector<Bytes> out;
    for (auto& r : requests)
        if (r.kind == kind) out.push_back(r.bytes);
    return out;
}

int SimCollection::count(SimRequest::Kind kind) const {
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [kind](const SimRequest& r) { return r.kind == kind; }));
}

int SimCollection::openHandles() const {
    int n = 0;
    // Counts the handles still open on this collection.
    for (auto& [h, open] : bus->handles_)
        if (open.target == this) ++n;
    return n;
}

// --- SimBus ------------------------------------------------------------------------

SimBus* SimBus::current() { return installed; }

SimBus::SimBus() {
    // Starting from the real table sends every entry not replaced below to the real API.
    api_ = realWin32Api();
    api_.SetupDiGetClassDevsW = simGetClassDevs;
    api_.SetupDiEnumDeviceInterfaces = simEnumDeviceInterfaces;
    api_.SetupDiGetDeviceInterfaceDetailW = simGetDeviceInterfaceDetail;
    api_.SetupDiDestroyDeviceInfoList = simDestroyDeviceInfoList;
    api_.HidD_GetHidGuid = simGetHidGuid;
    api_.HidD_GetAttributes = simGetAttributes;
    api_.HidD_GetPreparsedData = simGetPreparsedData;
    api_.HidD_FreePreparsedData = simFreePreparsedData;
    api_.HidP_GetCaps = simGetCaps;
    api_.HidD_GetProductString = simGetProductString;
    api_.HidD_GetFeature = simGetFeature;
    api_.HidD_SetFeature = simSetFeature;
    api_.HidD_GetInputReport = simGetInputReport;
    api_.HidD_SetOutputReport = simSetOutputReport;
    api_.HidD_FlushQueue = simFlushQueue;
    api_.CreateFileW = simCreateFile;
    api_.ReadFile = simReadFile;
    api_.WriteFile = simWriteFile;
    api_.DeviceIoControl = simDeviceIoControl;
    api_.GetOverlappedResult = simGetOverlappedResult;
    api_.CancelIo = simCancelIo;
    api_.CancelIoEx = simCancelIoEx;
    api_.CloseHandle = simCloseHandle;
    api_.Sleep = simSleep;
    api_.GetTickCount64 = simGetTickCount64;
    api_.WaitForSingleObject = simWaitForSingleObject;
    api_.WaitForMultipleObjects = simWaitForMultipleObjects;
    // Device properties, device-info enumeration and node status.
    api_.SetupDiCreateDeviceInfoList = simCreateDeviceInfoList;
    api_.SetupDiOpenDeviceInterfaceW = simOpenDeviceInterface;
    api_.SetupDiEnumDeviceInfo = simEnumDeviceInfo;
    api_.SetupDiGetDevicePropertyW = simGetDeviceProperty;
    api_.SetupDiGetDeviceRegistryPropertyW = simGetDeviceRegistryProperty;
    api_.CM_Get_DevNode_Status = simGetDevNodeStatus;
    // hid.dll value capabilities and usage values.
    api_.HidP_GetValueCaps = simGetValueCaps;
    api_.HidP_GetUsageValue = simGetUsageValue;
    // Device instance ids, for the device report.
    api_.SetupDiGetDeviceInstanceIdW = simGetDeviceInstanceId;
    // Main window timers: real, a test that needs to see them replaces them.
    api_.SetTimer = ::SetTimer;
    api_.KillTimer = ::KillTimer;
    // Tray icons: a notification area that accepts everything, or the test's SimShell.
    api_.Shell_NotifyIconW = simShellNotifyIcon;
    // HeadsetControl bridge: no program anywhere, so a scan never starts one.
    api_.GetFileAttributesW = [](LPCWSTR) -> DWORD {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    };
    api_.SearchPathW = [](LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPWSTR, LPWSTR*) -> DWORD {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    };
    // Support request window workers: real threads; a test may refuse them.
    api_.CreateThread = ::CreateThread;
    // Taskbar widget: no taskbar unless the test stands one in (SimTaskbar).
    api_.FindWindowW = simFindWindow;
    api_.UpdateLayeredWindow = simUpdateLayeredWindow;
    // Widget placement: secondary taskbars and monitors the test stands in, else the real ones.
    api_.FindWindowExW = simFindWindowEx;
    api_.MonitorFromWindow = simMonitorFromWindow;
    api_.MonitorFromPoint = simMonitorFromPoint;
    api_.GetMonitorInfoW = simGetMonitorInfo;
    api_.EnumDisplayDevicesW = simEnumDisplayDevices;
    api_.GetDpiForWindow = simGetDpiForWindow;
    // Update check: a user who accepts notifications, or the test's SimNotificationState.
    api_.SHQueryUserNotificationState = simQueryUserNotificationState;
    // Tray menu: pages and folders open nowhere; the popup is the real one.
    api_.ShellExecuteW = [](HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) -> HINSTANCE {
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
    };
    api_.TrackPopupMenu = ::TrackPopupMenu;
    // Windows Runtime activation and the XInput loader: no class, no slot, until a test adds SimXboxSources.
    installSimXboxSources(api_);
    // Bluetooth LE advertisements and RFCOMM peers: none, until a test adds
    // SimAdvertisementWatcher or SimRfcommPeers.
    installSimAdvertisementWatcher(api_);
    installSimRfcommPeers(api_);
    // Serial ports: none, until a test adds one (sim_serial.h).
    installSimSerialPorts(api_);
    // installed is set before the table is installed, so sim functions reached through it find
    // this bus.
    installed = this;
    installWin32Api(&api_);
}

SimBus::~SimBus() {
    // Uninstalled first, so the checks and CloseHandle calls below reach the real functions.
    installWin32Api(nullptr);
    installed = nullptr;
    // Leaked handles are real events and are closed here after being logged.
    for (auto& [h, open] : handles_) {
        problem("handle to " + narrow(open.target->path) + " was never closed");
        CloseHandle(h);
    }
    for (auto& t : transfers_)
        if (!t.done) problem("a transfer was still pending at the end");
    if (!preparsed_.empty()) problem("preparsed data was never freed");
    if (deviceInfoSets_ != 0) problem("a device information set was never destroyed");
    endSimSerialPorts(*this);
    // Tokens are freed only after the leak has been logged.
    for (auto& [data, c] : preparsed_) delete static_cast<char*>(data);
    for (auto& [set, state] : sets_)
        delete reinterpret_cast<char*>(set);
    // Problems become test failures only here, at the end of the bus's life, and only when
    // failOnProblems is set.
    if (failOnProblems)
        for (auto& p : problems) ADD_FAILURE() << "simulated bus: " << p;
}

std::wstring sim_internal::physicalDeviceOfPath(const std::wstring& path) {
    // Lowercases, drops the first "&mi_xx" and "&colxx" (6 characters each) and the last "&..." of
    // the instance segment; e.g. ...pid_1ace&mi_02&col03#7&1a2b3c&0&0002#{...} becomes
    // ...pid_1ace#7&1a2b3c&0#{...}, so collections of one device reduce to the same text.
    std::wstring lower = sim_internal::lower(path);
    for (const wchar_t* part : {L"&mi_", L"&col"})
        if (const size_t at = lower.find(part); at != std::wstring::npos) lower.erase(at, 6);
    const size_t first = lower.find(L'#'), second = lower.find(L'#', first == std::wstring::npos ? 0 : first + 1);
    if (second != std::wstring::npos) {
        const size_t third = lower.find(L'#', second + 1);
        const size_t amp = lower.rfind(L'&', third == std::wstring::npos ? std::wstring::npos : third);
        // amp > second keeps the erase inside the instance segment between the second and third
        // '#'.
        if (amp != std::wstring::npos && amp > second) lower.erase(amp, (third == std::wstring::npos ? lower.size() : third) - amp);
    }
    return lower;
}

namespace {

// A container id made from the text: the same text, the same id.
GUID containerOf(const std::wstring& text) {
    // Two mixing accumulators fed each UTF-16 unit; a fills Data1 to Data3 and b fills Data4, so
    // equal text always gives an equal GUID.
    uint64_t a = 14695981039346656037ull, b = 0x9E3779B97F4A7C15ull;
    for (wchar_t ch : text) {
        a = (a ^ static_cast<uint16_t>(ch)) * 1099511628211ull;
        b = (b ^ a) * 0xBF58476D1CE4E5B9ull;
    }
    GUID g;
    g.Data1 = static_cast<uint32_t>(a >> 32);
    g.Data2 = static_cast<uint16_t>(a >> 16);
    g.Data3 = static_cast<uint16_t>(a);
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
    return g;
}

}  // namespace

SimCollection& SimBus::add(const std::wstring& path, uint16_t vid, uint16_t pid, uint16_t usagePage, uint16_t usage,
                           uint16_t inputLength, uint16_t outputLength, uint16_t featureLength) {
    SimCollection& c = collections_.emplace_back();
    c.bus = this;
    c.path = path;
    // Collections whose paths reduce to the same device text share a container id.
    c.container = containerOf(physicalDeviceOfPath(path));
    c.vid = vid;
    c.pid = pid;
    c.caps.UsagePage = usagePage;
    c.caps.Usage = usage;
    c.caps.InputReportByteLength = inputLength;
    c.caps.OutputReportByteLength = outputLength;
    c.caps.FeatureReportByteLength = featureLength;
    // Windows opens mouse and keyboard collections exclusively for itself.
    if (usagePage == 0x01 && (usage == 0x02 || usage == 0x06)) c.openFailsRead = c.openFailsWrite = true;
    return c;
}

void SimBus::addWineVirtualDevices() {
    // A mouse with 2-byte and a keyboard with 14-byte input reports, neither with output or
    // feature reports.
    auto& mouse = add(L"\\\\?\\hid#vid_845e&pid_0001#0&0000&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}", 0x845E,
                      0x0001, 0x01, 0x02, 2, 0, 0);
    mouse.product = L"Wine HID mouse";
    auto& keyboard = add(L"\\\\?\\hid#vid_845e&pid_0002#0&0000&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}", 0x845E,
                         0x0002, 0x01, 0x06, 14, 0, 0);
    keyboard.product = L"Wine HID keyboard";
    // Wine lets any process read its virtual devices.
    mouse.openFailsRead = mouse.openFailsWrite = false;
    keyboard.openFailsRead = keyboard.openFailsWrite = false;
    // Their device nodes carry only a device description, and no container id.
    mouse.node = &addNode(L"HID\\VID_845E&PID_0001\\0&0000&0&0");
    keyboard.node = &addNode(L"HID\\VID_845E&PID_0002\\0&0000&0&0");
    for (SimCollection* c : {&mouse, &keyboard}) c->node->setRegistryString(SPDRP_DEVICEDESC, L"Wine HID device");
}

SimCollection* SimBus::find(const std::wstring& path) {
    const std::wstring wanted = lower(path);
    // Matches case-insensitively and returns the first hit, so of two equal paths only the first
    // is ever opened.
    for (auto& c : collections_)
        if (lower(c.path) == wanted) return &c;
    return nullptr;
}

void SimBus::schedule(SimCollection* target, Bytes r, uint64_t at) {
    scheduled_.push_back({at, seq_++, target, std::move(r), 0, {}});
    // A report due now or earlier is delivered at once instead of at the next clock move.
    if (at <= now_) advanceTo(now_);
}

void SimBus::advanceTo(uint64_t t) {
    // The clock never runs backwards.
    if (t < now_) t = now_;
    // Deliver scheduled reports and complete timed transfers in time order.
    for (;;) {
        // Earliest time first, with ties broken by seq, which is scheduling order.
        auto next = std::min_element(scheduled_.begin(), scheduled_.end(), [](const Scheduled& a, const Scheduled& b) {
            return a.time != b.time ? a.time < b.time : a.seq < b.seq;
        });
        uint64_t reportAt = next == scheduled_.end() ? SimCollection::kNever : next->time;
        Transfer* timed = nullptr;
        // Only timed writes and ioctls are picked here; reads complete when a report is delivered
        // to them.
        for (auto& x : transfers_)
            if (!x.done && x.kind != Transfer::Read && x.completeAt <= t &&
                (!timed || x.completeAt < timed->completeAt))
                timed = &x;
        // A transfer due at the same time as a report completes first.
        if (timed && timed->completeAt <= reportAt) {
            // now_ steps to each event's time in turn, so handlers and completions see that time.
            now_ = std::max(now_, timed->completeAt);
            if (timed->kind == Transfer::Ioctl) {
                answerIoctl(*timed);
            } else {
                complete(*timed, 0, timed->length);
            }
            continue;
        }
        if (reportAt > t) break;
        if (next->period != 0) {
            // An index, not the iterator, finds the entry again in case next() adds entries to
            // scheduled_.
            const size_t at = static_cast<size_t>(next - scheduled_.begin());
            SimCollection* target = next->target;
            if (!target->present) {
                scheduled_.erase(next);
            } else if (!hasReader(target)) {
                // Nobody would see these reports: jump past t, keeping the phase.
                next->time += ((t - next->time) / next->period + 1) * next->period;
            } else {
                now_ = std::max(now_, next->time);
                Bytes r = fitToLength(next->next(), target->caps.InputReportByteLength);
                scheduled_[at].time += scheduled_[at].period;
                // A fresh seq orders it after entries already waiting at its new time.
                scheduled_[at].seq = seq_++;
                deliver(target, r);
            }
            continue;
        }
        // A one-shot report is moved out before erase, then delivered.
        Scheduled s = std::move(*next);
        scheduled_.erase(next);
        now_ = std::max(now_, s.time);
        deliver(s.target, s.report);
    }
    // Once everything due is done, the clock lands exactly on t.
    now_ = t;
}

bool SimBus::hasReader(const SimCollection* target) const {
    for (auto& [h, open] : handles_)
        if (open.target == target && (open.access & GENERIC_READ)) return true;
    return false;
}

void SimBus::deliver(SimCollection* target, const Bytes& r) {
    if (!target->present) return;
    for (auto& [h, open] : handles_) {
        // Each reading handle gets its own copy: into its first pending read, or else into its
        // queue.
        if (open.target != target || !(open.access & GENERIC_READ)) continue;
        Transfer* pending = nullptr;
        for (auto& x : transfers_)
            if (x.handle == h && x.kind == Transfer::Read && !x.done) {
                pending = &x;
                break;
            }
        if (pending) {
            // Copies at most the read's length; ReadFile already ensured it holds a whole report.
            const size_t n = std::min<size_t>(r.size(), pending->length);
            std::copy_n(r.begin(), n, pending->buffer);
            complete(*pending, 0, static_cast<DWORD>(n));
        } else {
            // The class driver's ring buffer holds 32 reports by default.
            if (open.queue.size() == 32) open.queue.pop_front();
            open.queue.push_back(r);
        }
    }
}

void SimBus::complete(Transfer& t, DWORD error, DWORD bytes) {
    t.done = true;
    t.error = error;
    t.bytes = bytes;
    // Only successful reads count here; writes and control requests were counted when issued.
    if (error == 0 && t.kind == Transfer::Read) stats.reports++;
    t.ov->Internal = error == 0 ? kStatusSuccess : error == ERROR_OPERATION_ABORTED ? kStatusCancelled : 0xC0000001;
    t.ov->InternalHigh = bytes;
    // The event is set last, so a waiter sees the final status and byte count.
    if (t.event) SetEvent(t.event);
}

void SimBus::answerIoctl(Transfer& t) {
    // An empty result means the device gave no answer.
    const bool ok = !t.result.empty();
    if (ok) std::copy(t.result.begin(), t.result.end(), t.buffer);
    complete(t, ok ? 0 : ERROR_GEN_FAILURE, ok ? static_cast<DWORD>(t.result.size()) : 0);
}

uint64_t SimBus::completionTime(const Transfer& t) const {
    // A finished transfer counts as due now, so a wait on it does not move the clock.
    if (t.done) return now_;
    if (t.kind != Transfer::Read) return t.completeAt;
    // Closing a handle completes its transfers, so only open handles reach this lookup.
    const SimCollection* target = handles_.at(t.handle).target;
    uint64_t best = SimCollection::kNever;
    for (auto& s : scheduled_)
        if (s.target == target) best = std::min(best, s.time);
    return best;
}

SimBus::Transfer* SimBus::findTransfer(OVERLAPPED* ov) {
    for (auto& t : transfers_)
        if (t.ov == ov) return &t;
    return nullptr;
}

SimBus::Transfer* SimBus::findTransferByEvent(HANDLE event) {
    for (auto& t : transfers_)
        if (t.event == event) return &t;
    return nullptr;
}

// Collected here and turned into test failures by the destructor.
void SimBus::problem(std::string text) { problems.push_back(std::move(text)); }
