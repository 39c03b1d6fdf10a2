// The support request window under a real display: the device list from the
// simulated desk, the preview and when Send may be pressed, the status line
// for each reply, the clipboard, one window at a time, and the worker
// results it accepts. Workers run for real, or are captured by the seam and
// run here, so no test reaches the network.
#include "support/request_window.h"

#include "i18n/translate.h"
#include "support/request_sending.h"
#include "support/request_window_text.h"
#include "support/worker_results.h"
#include "devices/json_reader.h"
#include "devices/utf8.h"
#include "tests/sim/https_server.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The host the window sends to and names in its status texts.
const std::wstring kHost = ZV_MAKER_HOST;

// Pumps this thread's messages, as the program's loops do, until done() or 5 s.
bool pumpUntil(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 5000;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_QUIT is taken off the queue and dropped, so a closing window cannot end the
            // pump early. Messages that filterRequestWindowMessage handles are not translated or
            // dispatched again.
            if (msg.message == WM_QUIT || filterRequestWindowMessage(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        // QS_ALLINPUT wakes the wait on any arriving input or message, so done() is checked again
        // at once. end - now never exceeds 5000, so the DWORD cast holds.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

// requestWindow holds the open request window or null, as the tests below check after closing.
HWND item(int id) { return GetDlgItem(requestWindow, id); }

std::wstring textOf(int id) {
    // Text past 2047 characters comes back cut short.
    wchar_t buffer[2048] = {};
    GetWindowTextW(item(id), buffer, static_cast<int>(std::size(buffer)));
    return buffer;
}

std::vector<std::wstring> deviceRows() {
    std::vector<std::wstring> rows;
    const auto count = SendMessageW(item(IDC_REQUEST_DEVICE), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t row[256] = {};
        // Row text is read into 256 characters, enough for the rows these tests expect.
        SendMessageW(item(IDC_REQUEST_DEVICE), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(row));
        rows.push_back(row);
    }
    return rows;
}

int selectedRow(int id) { return static_cast<int>(SendMessageW(item(id), CB_GETCURSEL, 0, 0)); }

// CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the notification is sent by hand to run the
// window's handling of a pick, as a click in the list would.
void pick(int row) {
    SendMessageW(item(IDC_REQUEST_DEVICE), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(requestWindow, WM_COMMAND, MAKEWPARAM(IDC_REQUEST_DEVICE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(item(IDC_REQUEST_DEVICE)));
}

// Sent straight to the window without checking that the button is enabled, so a test can press a
// disabled Send and see that nothing starts.
void click(int id) {
    SendMessageW(requestWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
}

// Types into a control as the keyboard would (a multi-line edit reports no
// change for WM_SETTEXT); "\r" is the Enter key.
void typeInto(int id, const std::wstring& text) {
    for (const wchar_t c : text) SendMessageW(item(id), WM_CHAR, c, 0);
}

bool enabled(int id) { return IsWindowEnabled(item(id)) != FALSE; }

// Counts every top-level window of the request window's class on the desktop, not only the ones
// this test opened.
int requestWindowCount() {
    int count = 0;
    EnumWindows(
        [](HWND window, LPARAM counter) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, static_cast<int>(std::size(name)));
            if (std::wstring(name) == kRequestWindowClass) ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// "(not opened)" marks a clipboard that could not be opened and matches no expected text.
std::wstring clipboardText() {
    if (!OpenClipboard(nullptr)) return L"(not opened)";
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) text = chars;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Worker threads the window starts are kept here instead of running; a test
// runs them on its own thread or takes their jobs. With refuse, none starts.
class WorkerCapture {
public:
    // One CreateThread call: the start routine and the argument it would have run with.
    struct Started {
        LPTHREAD_START_ROUTINE procedure;
        void* parameter;
    };
    // The replacement CreateThread captures nothing, so it reaches these statics; the constructor
    // clears started and sets refuse.
    static inline std::vector<Started> started;
    static inline bool refuse = false;

    // Copies the installed Win32Api table and changes only CreateThread, so every other call keeps
    // going where it went before.
    explicit WorkerCapture(bool refuseAll = false) : previous_(&win32()), api_(*previous_) {
        refuse = refuseAll;
        started.clear();
        api_.CreateThread = [](LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE procedure, LPVOID parameter,
                               DWORD, LPDWORD) -> HANDLE {
            if (refuse) {
                // Fails as CreateThread does, with null and an error code, so the window takes its
                // path for a worker that cannot start.
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            started.push_back({procedure, parameter});
            return CreateEventW(nullptr, TRUE, TRUE, nullptr);  // a handle the caller may close
        };
        // api_ stays installed until the destructor puts the previous table back, so a
        // WorkerCapture must outlive the clicks it captures.
        installWin32Api(&api_);
    }
    ~WorkerCapture() { installWin32Api(previous_); }

    template <typename Job>
    std::unique_ptr<Job> takeJob(LPTHREAD_START_ROUTINE procedure) {
        for (auto it = started.begin(); it != started.end(); ++it) {
            if (it->procedure != procedure) continue;
            auto job = std::unique_ptr<Job>(static_cast<Job*>(it->parameter));
            started.erase(it);
            return job;
        }
        return nullptr;
    }

private:
    const Win32Api* previous_;
    Win32Api api_;
};

// Each test opens the window on a desk holding the Wine virtual devices, a 1532:00B7 device with a
// vendor collection on interface 2 and a mouse collection on interface 0, and a nameless USB audio
// node.
class RequestWindowTest : public ::testing::Test {
protected:
    SimBus bus;
    // A message-only window stands in as the tray owner.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

    RequestWindowTest() {
        bus.addWineVirtualDevices();
        auto& viper = bus.add(simHidPath(0x1532, 0x00B7, 2), 0x1532, 0x00B7, 0xFF00, 0x0001, 91, 0, 91);
        viper.product = L"Razer Viper";
        bus.add(simHidPath(0x1532, 0x00B7, 0), 0x1532, 0x00B7, 0x0001, 0x0002, 8, 0, 0);
        auto& audio = bus.addNode(L"USB\\VID_0D8C&PID_0012\\5&1");
        audio.setRegistryString(SPDRP_CLASS, L"MEDIA");
        audio.setRegistryString(SPDRP_SERVICE, L"usbaudio");
    }
    ~RequestWindowTest() override {
        // The window goes before its owner. Draining the queue afterwards keeps posted results and
        // notifications from reaching the next test on this thread.
        if (requestWindow) DestroyWindow(requestWindow);
        DestroyWindow(owner);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Opens the window as the tray menu does and waits for its device list.
    void open(HWND by) {
        // The device list is filled later, when the scan worker's result comes back, so the test
        // pumps until the list is enabled.
        openRequestWindow(GetModuleHandleW(nullptr), by);
        ASSERT_NE(requestWindow, nullptr);
        ASSERT_TRUE(pumpUntil([] { return enabled(IDC_REQUEST_DEVICE); }));
    }
    void SetUp() override { open(owner); }

    // A worker's result, handed over the way the workers do it.
    void deliverSent(int status, bool alreadySent = false, std::wstring reason = L"") {
        const std::wstring before = textOf(IDC_REQUEST_STATUS);
        // Setting "-" first lets the pump notice any change, even back to the status the window
        // already showed.
        SetWindowTextW(item(IDC_REQUEST_STATUS), L"-");
        auto result = std::make_unique<RequestSendResult>();
        result->httpStatus = status;
        result->alreadySent = alreadySent;
        result->reason = std::move(reason);
        // postWorkerResult posts the result to the window; the pump below delivers it.
        ASSERT_TRUE(postWorkerResult(requestWindow, WM_REQUEST_SENT, std::move(result)));
        ASSERT_TRUE(pumpUntil([] { return textOf(IDC_REQUEST_STATUS) != L"-"; }));
    }
};

TEST_F(RequestWindowTest, ListsTheDeskVendorAndAudioFirstAndPicksSuggestATypeAndModel) {
    // Each row shows the name and VID:PID in the candidates' order, followed by the fixed "My
    // device is not in this list" row.
    EXPECT_EQ(deviceRows(),
              (std::vector<std::wstring>{L"Razer Viper  (1532:00B7)", L"Unknown device  (0D8C:0012)",
                                         L"Wine HID keyboard  (845E:0002)", L"Wine HID mouse  (845E:0001)",
                                         L"My device is not in this list"}));
    EXPECT_EQ(selectedRow(IDC_REQUEST_DEVICE), -1);
    // Before a pick, the type list rests on row 4, which the picks below show is Other.
    EXPECT_EQ(selectedRow(IDC_REQUEST_TYPE), 4);
    EXPECT_FALSE(enabled(IDC_REQUEST_SEND));
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS),
              L"Pick the device that isn't shown. Devices with a vendor-specific interface are listed first.");

    // Type rows as the checks read them: 0 mouse, 1 keyboard, 2 headset and 4 other; each pick
    // also copies the row's name into the model.
    const struct {
        int row;
        const wchar_t* model;
        int type;
    } picks[] = {
        {0, L"Razer Viper", 0},        // vendor collection and a mouse: mouse
        {1, L"Unknown device", 2},     // an audio function: headset
        {2, L"Wine HID keyboard", 1},  // keyboard
        {3, L"Wine HID mouse", 0},     // mouse
        {4, L"", 4},                   // not in the list: other, model emptied
    };
    for (const auto& p : picks) {
        pick(p.row);
        EXPECT_EQ(textOf(IDC_REQUEST_MODEL), p.model) << p.row;
        EXPECT_EQ(selectedRow(IDC_REQUEST_TYPE), p.type) << p.row;
    }
}

TEST_F(RequestWindowTest, PreviewShowsWhatIsSentAndSendNeedsARowAndAModel) {
    SetWindowTextW(item(IDC_REQUEST_MODEL), L"ab");
    // SetWindowTextW on the single-line model edit reaches the window's change handling, as the
    // Send state below shows.
    EXPECT_FALSE(enabled(IDC_REQUEST_SEND));  // no row yet
    pick(4);
    SetWindowTextW(item(IDC_REQUEST_MODEL), L"  a ");
    // The spaces in "  a " do not count, which leaves one character where two are needed.
    EXPECT_FALSE(enabled(IDC_REQUEST_SEND));
    SetWindowTextW(item(IDC_REQUEST_MODEL), L"MX");
    EXPECT_TRUE(enabled(IDC_REQUEST_SEND));
    // The type is changed the same way pick changes the device: selection, then a hand-sent
    // CBN_SELCHANGE.
    SendMessageW(item(IDC_REQUEST_TYPE), CB_SETCURSEL, 0, 0);
    SendMessageW(requestWindow, WM_COMMAND, MAKEWPARAM(IDC_REQUEST_TYPE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(item(IDC_REQUEST_TYPE)));
    // The Enter key becomes a line break: CRLF in the preview and a bare LF in the notes that are
    // sent.
    typeInto(IDC_REQUEST_NOTES, L"a\rb");
    const std::wstring preview = textOf(IDC_REQUEST_PREVIEW);
    // rfind with position 0 finds only a match at the start, so this is a starts-with test.
    EXPECT_EQ(preview.rfind(L"Device: MX\r\nType: mouse\r\nYour name: (not sent)\r\nNotes: a\r\nb\r\n"
                            L"[Sent from the Zorvane app, Windows build ",
                            0),
              0u)
        << testing::PrintToString(preview);
    // With row 4 picked, the notes close with this sentence where a listed device would give its
    // IDs.
    EXPECT_NE(preview.find(L"] Device not in the app's list."), std::wstring::npos);
    // The preview is exactly buildPreviewText of the request the window would send.
    EXPECT_EQ(preview, buildPreviewText(composeSupportRequest()));

    SetWindowTextW(item(IDC_REQUEST_YOUR_NAME), L" Ann ");
    // The name is trimmed in the preview and marked as kept private.
    EXPECT_NE(textOf(IDC_REQUEST_PREVIEW).find(L"\r\nYour name: Ann (kept private)\r\n"), std::wstring::npos);
    SetWindowTextW(item(IDC_REQUEST_MODEL), L"");
    EXPECT_EQ(textOf(IDC_REQUEST_PREVIEW).rfind(L"Device: (type the device name)\r\n", 0), 0u);
    EXPECT_FALSE(enabled(IDC_REQUEST_SEND));
}

TEST_F(RequestWindowTest, SendHandsTheWorkerExactlyThePreviewedRequestAndWaitsForItsResult) {
    pick(0);
    typeInto(IDC_REQUEST_NOTES, L"Viper V3 Pro\rwireless");
    // From here on no worker thread really starts; its job is taken and checked.
    WorkerCapture workers;
    click(IDC_REQUEST_SEND);
    auto job = workers.takeJob<RequestSendJob>(runSendRequestThread);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->window, requestWindow);
    EXPECT_EQ(job->endpoint.host, kHost);
    // The real endpoint: kHost on port 443.
    EXPECT_EQ(job->endpoint.port, 443);
    // The request the worker would send previews to exactly what the window shows.
    EXPECT_EQ(buildPreviewText(job->request), textOf(IDC_REQUEST_PREVIEW));
    EXPECT_EQ(job->request.model, L"Razer Viper");
    EXPECT_EQ(job->request.type, L"mouse");
    EXPECT_NE(job->request.notes.find(L"wireless\n[Sent from the Zorvane app, Windows build "), std::wstring::npos);
    // For a listed device, the notes end with its VID:PID and its candidate's HID lines, joined
    // with commas.
    EXPECT_NE(job->request.notes.find(L"] IDs 1532:00B7. HID: if2 FF00:0001 91/0/91, if0 0001:0002 8/0/0."),
              std::wstring::npos);
    // While a send is out, the Send button stays off, edits cannot turn it on and a second click
    // starts no worker.
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS), L"Sending...");
    EXPECT_FALSE(enabled(IDC_REQUEST_SEND));
    SetWindowTextW(item(IDC_REQUEST_MODEL), L"Razer Viper V3");  // editing while sending keeps Send off
    EXPECT_FALSE(enabled(IDC_REQUEST_SEND));
    click(IDC_REQUEST_SEND);
    EXPECT_TRUE(workers.started.empty());

    // Only the worker's result gives Send back.
    deliverSent(201);
    EXPECT_TRUE(enabled(IDC_REQUEST_SEND));
}

std::wstring jsonMember(const JsonValue& body, const char* name) {
    const JsonValue* value = body.find(name);
    // Missing or non-string members read as empty, the same as an empty field, so the rebuilt
    // request can be previewed.
    return value && value->type == JsonType::String ? utf8ToWide(value->text) : L"";
}

TEST_F(RequestWindowTest, TheServiceReceivesWhatThePreviewShowed) {
    ASSERT_TRUE(TestHttpsServer::available()) << "no local HTTPS server: ctest starts it (tools/test -R support)";
    TestHttpsServer server;
    ASSERT_TRUE(server.ready());
    server.script({{201, R"({"ok":1})"}});
    pick(0);
    typeInto(IDC_REQUEST_YOUR_NAME, L"Ann");
    typeInto(IDC_REQUEST_NOTES, L"Viper \"V3\" \\ Pro\rwireless \u00E9");
    const std::wstring preview = textOf(IDC_REQUEST_PREVIEW);

    WorkerCapture workers;
    click(IDC_REQUEST_SEND);
    auto job = workers.takeJob<RequestSendJob>(runSendRequestThread);
    ASSERT_NE(job, nullptr);
    job->endpoint = {L"localhost", server.trustedPort};  // the only change: where it goes
    // Called directly, the worker body runs on this thread with the job it was handed and posts
    // its result to the window as a real worker does.
    runSendRequestThread(job.release());
    ASSERT_TRUE(pumpUntil([] { return enabled(IDC_REQUEST_SEND); }));
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS),
              L"Thank you! Your request was sent. You can follow it at " + kHost + L"/tools/#requested.");

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    JsonValue body;
    JsonReader reader{received[0].body.data(), received[0].body.data() + received[0].body.size()};
    ASSERT_TRUE(reader.parseValue(body, 0));
    const SupportRequest sent{jsonMember(body, "name"), jsonMember(body, "model"), jsonMember(body, "type"),
                              jsonMember(body, "notes")};
    // Decoding what the server got and previewing it gives the preview the user saw, so the
    // preview shows what is sent.
    EXPECT_EQ(buildPreviewText(sent), preview);
    EXPECT_EQ(sent.name, L"Ann");
    // The typed "\r" arrives as "\n", and the quotes, the backslash and the é survive the trip.
    EXPECT_EQ(sent.notes.rfind(L"Viper \"V3\" \\ Pro\nwireless \u00E9\n[Sent from the Zorvane app", 0), 0u);
}

TEST_F(RequestWindowTest, StatusLineForEveryReply) {
    pick(0);
    // Status 0 reads as no answer and 200 with alreadySent as already on the list; 200 and 201
    // read as sent. A 400 gives the reason when there is one and a generic line otherwise, 429
    // asks to wait, and other statuses are shown by number.
    const struct {
        int status;
        bool alreadySent;
        const wchar_t* reason;
        std::wstring text;
    } cases[] = {
        {0, false, L"",
         L"Couldn't reach " + kHost + L". Check your connection, or use \"Copy full report\" and post it on GitHub."},
        {200, true, L"", L"You already sent this device in the last 24 hours, so it's on the list. Thank you!"},
        {200, false, L"", L"Thank you! Your request was sent. You can follow it at " + kHost + L"/tools/#requested."},
        {201, false, L"", L"Thank you! Your request was sent. You can follow it at " + kHost + L"/tools/#requested."},
        {400, false, L"", L"The request was not accepted: please check the fields."},
        {400, false, L"Model too short", L"The request was not accepted: Model too short"},
        {429, false, L"", L"Too many requests from your network. Please try again in an hour."},
        {503, false, L"", L"The site answered with an error (503). Please try again later."},
    };
    for (const auto& c : cases) {
        deliverSent(c.status, c.alreadySent, c.reason);
        EXPECT_EQ(textOf(IDC_REQUEST_STATUS), c.text) << c.status;
        // Send is given back after each reply, whether it was accepted or not.
        EXPECT_TRUE(enabled(IDC_REQUEST_SEND)) << c.status;
    }
}

TEST_F(RequestWindowTest, MessagesNotPostedByItsWorkersChangeNothing) {
    const std::wstring status = textOf(IDC_REQUEST_STATUS);
    // Real objects, but no worker handed them over: taking one would free
    // memory the window does not own.
    RequestSendResult stranger;
    std::vector<DeviceCandidate> strangerList(1);
    std::wstring strangerText = L"x";
    // An arbitrary number, a result no worker posted, and objects of the wrong kind for each
    // message; none may be taken or change the window.
    const struct {
        UINT message;
        LPARAM lParam;
    } forged[] = {
        {WM_REQUEST_SENT, 0x12345678},
        {WM_REQUEST_SENT, reinterpret_cast<LPARAM>(&stranger)},
        {WM_REQUEST_CANDIDATES, reinterpret_cast<LPARAM>(&strangerList)},
        {WM_REQUEST_REPORT, reinterpret_cast<LPARAM>(&strangerText)},
        {WM_REQUEST_REPORT, 0},
    };
    // SendMessageW runs the handler before returning, so the checks right after see its effect.
    for (const auto& f : forged) SendMessageW(requestWindow, f.message, 0, f.lParam);
    // Still five rows and Copy report still on: the forged list and report were not used.
    EXPECT_EQ(deviceRows().size(), 5u);
    EXPECT_TRUE(enabled(IDC_REQUEST_COPY_REPORT));
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS), status);

    // A worker's result is taken only under the message it was posted with.
    auto result = std::make_unique<RequestSendResult>();
    RequestSendResult* sent = result.get();
    // Posted properly, but the same pointer is first sent under WM_REQUEST_REPORT, which does not
    // take it.
    ASSERT_TRUE(postWorkerResult(requestWindow, WM_REQUEST_SENT, std::move(result)));
    SendMessageW(requestWindow, WM_REQUEST_REPORT, 0, reinterpret_cast<LPARAM>(sent));
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS), status);
    // The posted WM_REQUEST_SENT is handled next, and a default result reads as no answer.
    ASSERT_TRUE(pumpUntil([&] { return textOf(IDC_REQUEST_STATUS) != status; }));
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS).rfind(L"Couldn't reach ", 0), 0u);
}

TEST_F(RequestWindowTest, CopyFullReportPutsHeaderAndReportOnTheClipboardWithCrlf) {
    pick(0);
    WorkerCapture workers;
    click(IDC_REQUEST_COPY_REPORT);
    // The button stays off while the report is being collected.
    EXPECT_FALSE(enabled(IDC_REQUEST_COPY_REPORT));
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS), L"Collecting the full report (this takes about 10 seconds)...");
    auto job = workers.takeJob<RequestReportJob>(runReportThread);
    ASSERT_NE(job, nullptr);
    // The header names the Windows build and the picked device with its VID:PID, then leaves a
    // blank line before the report.
    EXPECT_EQ(job->header, L"Zorvane device report\nWindows build " + readWindowsBuild() +
                               L"\nSelected device: Razer Viper (1532:00B7)\n\n");
    const std::wstring header = job->header;
    runReportThread(job.release());  // the worker's body, here on the simulated desk
    ASSERT_TRUE(pumpUntil([] { return enabled(IDC_REQUEST_COPY_REPORT); }));
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS),
              L"The full report is copied. Paste it into a GitHub issue if we ask for more details.");
    const std::wstring copied = clipboardText();
    // The clipboard begins with the header and then the HID table header, every line ending in
    // CRLF.
    EXPECT_EQ(copied.rfind(toCrlf(header) + L"VID:PID    IF  UsagePg:Usage  In  Out Feat  Product\r\n", 0), 0u)
        << testing::PrintToString(copied);
    EXPECT_NE(copied.find(L"\r\n1532:00B7   2  FF00:0001     91   0  91   Razer Viper\r\n"), std::wstring::npos);
    EXPECT_EQ(copied.find(L"\n\n"), std::wstring::npos);  // no bare LF left

    // Any later report a worker posts also goes to the clipboard, converted to CRLF.
    ASSERT_TRUE(postWorkerResult(requestWindow, WM_REQUEST_REPORT, std::make_unique<std::wstring>(L"A\nB")));
    ASSERT_TRUE(pumpUntil([] { return clipboardText() == L"A\r\nB"; }));
}

TEST_F(RequestWindowTest, AClipboardHeldElsewhereIsReportedNotClaimedCopied) {
    // Manual-reset events: one tells this thread that the other thread holds the clipboard, and
    // the other tells that thread to let it go.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Holder {
        HANDLE opened, release;
    } holder{opened, release};
    // The helper thread opens the clipboard with a window of its own and keeps it until release is
    // set or 5 s pass, so the request window's copy finds it taken.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* h = static_cast<Holder*>(p);
            HWND w = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            const BOOL held = OpenClipboard(w);
            SetEvent(h->opened);
            WaitForSingleObject(h->release, 5000);
            if (held) CloseClipboard();
            DestroyWindow(w);
            return 0;
        },
        &holder, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(opened, 5000), WAIT_OBJECT_0);
    SetWindowTextW(item(IDC_REQUEST_STATUS), L"-");
    ASSERT_TRUE(postWorkerResult(requestWindow, WM_REQUEST_REPORT, std::make_unique<std::wstring>(L"report")));
    // The window handles the report while the clipboard is still held.
    EXPECT_TRUE(pumpUntil([] { return textOf(IDC_REQUEST_STATUS) != L"-"; }));
    SetEvent(release);
    WaitForSingleObject(thread, 5000);
    for (HANDLE h : {thread, opened, release}) CloseHandle(h);
    // The failure is reported, and Copy report is given back for another try.
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS), L"Couldn't copy the report. Please try again.");
    EXPECT_TRUE(enabled(IDC_REQUEST_COPY_REPORT));
}

TEST_F(RequestWindowTest, AWorkerThatCannotStartGivesTheButtonsBackAndSaysSo) {
    pick(0);
    WorkerCapture refused(true);
    // CreateThread fails, so the send reports no answer at once and Send is back on.
    click(IDC_REQUEST_SEND);
    EXPECT_EQ(
        textOf(IDC_REQUEST_STATUS),
        L"Couldn't reach " + kHost + L". Check your connection, or use \"Copy full report\" and post it on GitHub.");
    EXPECT_TRUE(enabled(IDC_REQUEST_SEND));
    click(IDC_REQUEST_COPY_REPORT);
    // Copy report fails at once in the same way.
    EXPECT_EQ(textOf(IDC_REQUEST_STATUS), L"Couldn't copy the report. Please try again.");
    EXPECT_TRUE(enabled(IDC_REQUEST_COPY_REPORT));

    // Nor a scan: the list offers its last row at once.
    DestroyWindow(requestWindow);
    openRequestWindow(GetModuleHandleW(nullptr), owner);
    ASSERT_NE(requestWindow, nullptr);
    // Without a scan, the list holds only the last row and is enabled straight away, with no
    // pumping.
    EXPECT_EQ(deviceRows(), std::vector<std::wstring>{L"My device is not in this list"});
    EXPECT_TRUE(enabled(IDC_REQUEST_DEVICE));
}

TEST_F(RequestWindowTest, OneWindowAtATimeAtItsSizeAndATrayOpenedOneLeavesTheLoopRunning) {
    HWND first = requestWindow;
    // A second open returns the window already open instead of making another.
    openRequestWindow(GetModuleHandleW(nullptr), owner);
    EXPECT_EQ(requestWindow, first);
    EXPECT_EQ(requestWindowCount(), 1);
    // Opened from an owner, the window still has none.
    EXPECT_EQ(GetWindow(first, GW_OWNER), nullptr);
    RECT client{};
    GetClientRect(first, &client);
    // The client area is 460 by 576 pixels, and it is not mirrored in a left-to-right language.
    EXPECT_EQ(client.right, 460);
    EXPECT_EQ(client.bottom, 576);
    EXPECT_EQ(GetWindowLongW(first, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);

    // IDCANCEL destroys the window and clears requestWindow. No WM_QUIT is posted, so the
    // program's loop keeps running.
    SendMessageW(first, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(requestWindow, nullptr);
    EXPECT_FALSE(IsWindow(first));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(RequestWindowTest, AStandaloneWindowEndsTheLoopWhenClosed) {
    DestroyWindow(requestWindow);
    // Opened with no owner, as a standalone window is.
    open(nullptr);
    DestroyWindow(requestWindow);
    MSG msg;
    // Destroying it posts WM_QUIT.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(RequestWindowTest, RightToLeftLanguagesMirrorTheWindow) {
    DestroyWindow(requestWindow);
    // activeLanguageRtl is read when the window is created: turning it off again after open leaves
    // the mirroring in place. Resetting it keeps later tests left-to-right.
    activeLanguageRtl = true;
    open(owner);
    activeLanguageRtl = false;
    EXPECT_NE(GetWindowLongW(requestWindow, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
}

TEST(RequestWindowText, PreviewAndSendRuleArePureFunctionsOfTheRequest) {
    // LF in the notes becomes CRLF, and the preview ends without a newline.
    EXPECT_EQ(buildPreviewText({L"", L"MX", L"mouse", L"a\nb"}),
              L"Device: MX\r\nType: mouse\r\nYour name: (not sent)\r\nNotes: a\r\nb");
    EXPECT_EQ(buildPreviewText({L"Ann", L"", L"other", L"x"}),
              L"Device: (type the device name)\r\nType: other\r\nYour name: Ann (kept private)\r\nNotes: x");
    // canSend needs a row of 0 or more and a model of two characters. A true first argument keeps
    // it off whatever the row and model.
    EXPECT_FALSE(canSend(false, 0, L"a"));
    EXPECT_TRUE(canSend(false, 0, L"ab"));
    EXPECT_FALSE(canSend(false, -1, L"ab"));
    EXPECT_FALSE(canSend(true, 0, L"ab"));
    // Every LF becomes CRLF, the last one included.
    EXPECT_EQ(toCrlf(L"A\nB\n"), L"A\r\nB\r\n");
}

}  // namespace
