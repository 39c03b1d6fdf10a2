// The --report mode: the request window alone, on the program's message loop,
// which gives the window its dialog keys and ends when the window is closed.
#include "app/report_mode.h"

#include "i18n/languages.h"
#include "i18n/translate.h"
#include "support/request_window.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

struct Script {
    int ticks = 0;
    bool escaped = false;
    bool timedOut = false;
    std::vector<std::wstring> rows;
};
Script script;

// Once the device list is in, presses Escape in the model field; gives up
// after about 5 s so a loop that never ends fails instead of hanging.
void CALLBACK pressEscapeWhenReady(HWND, UINT, UINT_PTR, DWORD) {
    if (++script.ticks > 500) {
        script.timedOut = true;
        PostQuitMessage(0);
        return;
    }
    if (script.escaped || !requestWindow || !IsWindowEnabled(GetDlgItem(requestWindow, IDC_REQUEST_DEVICE))) return;
    HWND list = GetDlgItem(requestWindow, IDC_REQUEST_DEVICE);
    for (LRESULT i = 0, n = SendMessageW(list, CB_GETCOUNT, 0, 0); i < n; ++i) {
        wchar_t row[128] = {};
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(row));
        script.rows.push_back(row);
    }
    script.escaped = true;
    HWND model = GetDlgItem(requestWindow, IDC_REQUEST_MODEL);
    SetFocus(model);
    PostMessageW(model, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST(ReportMode, OpensTheWindowAloneAndEndsWhenEscapeClosesIt) {
    ScratchRegistry registry;
    ScratchFolder folder;
    SimBus bus;
    bus.addWineVirtualDevices();
    script = {};
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, pressEscapeWhenReady);

    EXPECT_EQ(runReportMode(GetModuleHandleW(nullptr)), 0);
    KillTimer(nullptr, timer);
    EXPECT_FALSE(script.timedOut);
    EXPECT_TRUE(script.escaped);
    EXPECT_EQ(requestWindow, nullptr);
    EXPECT_EQ(script.rows, (std::vector<std::wstring>{L"Wine HID keyboard  (845E:0002)", L"Wine HID mouse  (845E:0001)",
                                                       L"My device is not in this list"}));
    languageMap.clear();
    phraseTable.clear();
    activeLanguageRtl = false;
}

}  // namespace
