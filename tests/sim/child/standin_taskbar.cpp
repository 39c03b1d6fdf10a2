// A stand-in taskbar of the Windows 11 shape for trying the widget by hand
// (tools/run --standin-taskbar): a topmost "Shell_TrayWnd" along the bottom of
// the screen, ahead of Wine's own in FindWindowW's order, with a notification
// area, a composition bridge child and a feeds window. Runs until closed.
#include <windows.h>

namespace {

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
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void registerClass(const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNSHADOW + 1);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    registerClass(L"Shell_TrayWnd", barProc);
    registerClass(L"TrayNotifyWnd", DefWindowProcW);
    registerClass(L"Windows.UI.Composition.DesktopWindowContentBridge", DefWindowProcW);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int height = 48;
    HWND bar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Shell_TrayWnd", L"", WS_POPUP, 0,
                               screenH - height, screenW, height, nullptr, nullptr, instance, nullptr);
    if (!bar) return 1;
    CreateWindowExW(0, L"Windows.UI.Composition.DesktopWindowContentBridge", L"", WS_CHILD | WS_VISIBLE, 0, 0,
                    screenW - 200, height, bar, nullptr, instance, nullptr);
    CreateWindowExW(0, L"TrayNotifyWnd", L"", WS_CHILD | WS_VISIBLE, screenW - 160, 0, 160, height, bar, nullptr,
                    instance, nullptr);
    ShowWindow(bar, SW_SHOWNOACTIVATE);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
