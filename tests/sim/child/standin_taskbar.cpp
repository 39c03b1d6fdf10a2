// A stand-in taskbar of the Windows 11 shape for trying the widget by hand
// (tools/run --standin-taskbar): a topmost "Shell_TrayWnd" along the bottom of
// the screen, ahead of Wine's own in FindWindowW's order, with a notification
// area, a composition bridge child and a feeds window left of the notification
// area. Tray icons sent to it are passed on to Wine's own tray, so the program
// stays reachable in both display modes. Runs until closed.
#include <windows.h>

namespace {

// The shell's tray icon calls arrive as WM_COPYDATA at the first
// "Shell_TrayWnd", which is this one: the next is Wine's, which shows them.
HWND wineTray(HWND self) {
    for (HWND tray = FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", nullptr); tray;
         tray = FindWindowExW(nullptr, tray, L"Shell_TrayWnd", nullptr))
        if (tray != self) return tray;
    return nullptr;
}

LRESULT CALLBACK barProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT r{};
            GetClientRect(window, &r);
            HBRUSH brush = CreateSolidBrush(RGB(0xee, 0xee, 0xee));
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
            DeleteObject(brush);
            return 1;
        }
        case WM_COPYDATA: {
            HWND tray = wineTray(window);
            return tray ? SendMessageW(tray, WM_COPYDATA, wParam, lParam) : FALSE;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void registerClass(const wchar_t* name, WNDPROC proc, int colour) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(colour + 1));
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    registerClass(L"Shell_TrayWnd", barProc, COLOR_BTNSHADOW);
    registerClass(L"TrayNotifyWnd", DefWindowProcW, COLOR_BTNSHADOW);
    registerClass(L"Windows.UI.Composition.DesktopWindowContentBridge", DefWindowProcW, COLOR_BTNSHADOW);
    registerClass(L"ShellFeedsTaskbarViewWindow", DefWindowProcW, COLOR_HIGHLIGHT);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int height = 48, notifyW = 160, feedsW = 80;
    HWND bar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Shell_TrayWnd", L"", WS_POPUP, 0,
                               screenH - height, screenW, height, nullptr, nullptr, instance, nullptr);
    if (!bar) return 1;
    CreateWindowExW(0, L"Windows.UI.Composition.DesktopWindowContentBridge", L"", WS_CHILD | WS_VISIBLE, 0, 0,
                    screenW - notifyW - feedsW, height, bar, nullptr, instance, nullptr);
    CreateWindowExW(0, L"ShellFeedsTaskbarViewWindow", L"", WS_CHILD | WS_VISIBLE, screenW - notifyW - feedsW, 0,
                    feedsW, height, bar, nullptr, instance, nullptr);
    CreateWindowExW(0, L"TrayNotifyWnd", L"", WS_CHILD | WS_VISIBLE, screenW - notifyW, 0, notifyW, height, bar,
                    nullptr, instance, nullptr);
    ShowWindow(bar, SW_SHOWNOACTIVATE);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
