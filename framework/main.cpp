// Entry point, window procedure and the frame loop.
#include "framework/main.h"

#include "framework/manager.h"
#include "framework/renderer.h"
#include "game/modetitle.h"

namespace {

const char* const CLASS_NAME = "AppClass";
const char* const WINDOW_NAME = "フレームワーク";

// The frame rate is recomputed at least this far apart, and a step runs at
// least this far after the previous one (milliseconds).
const DWORD FPS_INTERVAL = 500;
// At most one step per 16 ms, about 62.5 steps a second (1000 / 16).
const DWORD FRAME_INTERVAL = 16;

int g_countFPS = 0;

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    (void)hPrevInstance;
    (void)lpCmdLine;

    RECT rect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    // Grows the rect by the frame and title bar, so the client area rather than the whole window
    // is SCREEN_WIDTH by SCREEN_HEIGHT.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    const int windowWidth = rect.right - rect.left;
    const int windowHeight = rect.bottom - rect.top;

    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    const int desktopWidth = desktop.right - desktop.left;
    const int desktopHeight = desktop.bottom - desktop.top;
    // Centres the window, or pins it to the edge when it is larger than the desktop; a 1920-wide
    // desktop and an 816-wide window give x = 960 - 408 = 552.
    const int windowX = windowWidth > desktopWidth ? 0 : desktopWidth / 2 - windowWidth / 2;
    const int windowY = windowHeight > desktopHeight ? 0 : desktopHeight / 2 - windowHeight / 2;

    WNDCLASSEXA wcex = {};
    wcex.cbSize = sizeof(WNDCLASSEXA);
    wcex.style = CS_CLASSDC;
    wcex.lpfnWndProc = WndProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = hInstance;
    wcex.hIcon = NULL;
    wcex.hCursor = LoadCursorA(NULL, IDC_ARROW);
    // System colour brushes are given as the colour index plus one.
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wcex.lpszMenuName = NULL;
    wcex.lpszClassName = CLASS_NAME;
    wcex.hIconSm = NULL;
    RegisterClassExA(&wcex);

    HWND hWnd = CreateWindowExA(0, CLASS_NAME, WINDOW_NAME, WS_OVERLAPPEDWINDOW, windowX, windowY,
                                windowWidth, windowHeight, NULL, NULL, hInstance, NULL);
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);

    CManager* pManager = new CManager;
    if (FAILED(pManager->Init(hInstance, hWnd, true))) {
        // The process is ending: what Init made stays. The manager object
        // itself holds nothing, so it need not outlive this.
        delete pManager;
        return -1;
    }

    // The mode is set only after Init, since its own Init may use the services the manager made.
    CManager::SetMode(new CModeTitle);

    LoadFont(hInstance);

    DWORD dwFrameCount = 0;
    DWORD dwCurrentTime = 0;
    DWORD dwExecLastTime = timeGetTime();
    DWORD dwFPSLastTime = dwExecLastTime;
    // Asks for 1 ms timer resolution so timeGetTime and the waits below are fine enough for 16 ms
    // steps; timeEndPeriod undoes it at exit.
    timeBeginPeriod(1);

    MSG msg = {};
    for (;;) {
        // Every pending message is handled before any step, since a step runs only when the queue
        // is empty.
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            dwCurrentTime = timeGetTime();

            // Unsigned subtraction keeps the elapsed time right across a wrap of timeGetTime.
            if ((dwCurrentTime - dwFPSLastTime) >= FPS_INTERVAL) {
                // Example: 31 steps in 500 ms give 31 * 1000 / 500 = 62.
                g_countFPS = static_cast<int>((dwFrameCount * 1000) / (dwCurrentTime - dwFPSLastTime));
                dwFPSLastTime = dwCurrentTime;
                dwFrameCount = 0;
            }

            if ((dwCurrentTime - dwExecLastTime) >= FRAME_INTERVAL) {
                // The step time is set to now rather than advanced by 16, so a late step brings no
                // catch-up steps.
                dwExecLastTime = dwCurrentTime;

                pManager->Update(hWnd);
                pManager->Draw();

                dwFrameCount++;
            } else {
                // Nothing to do before the step or the rate is due: sleep
                // until then or until a message comes, rather than burn a
                // core asking again.
                const DWORD dwUntilStep = FRAME_INTERVAL - (dwCurrentTime - dwExecLastTime);
                // Both waits are positive: the step is not yet due, and the rate check above has
                // just reset its time if it was due. Example: 10 ms since the step and 495 ms
                // since the rate give a wait of min(6, 5) = 5 ms.
                const DWORD dwUntilRate = FPS_INTERVAL - (dwCurrentTime - dwFPSLastTime);
                MsgWaitForMultipleObjects(0, NULL, FALSE,
                                          dwUntilStep < dwUntilRate ? dwUntilStep : dwUntilRate, QS_ALLINPUT);
            }
        }
    }

    if (pManager) {
        pManager->Uninit();
        delete pManager;
        pManager = NULL;
    }

    UnregisterClassA(CLASS_NAME, hInstance);

    timeEndPeriod(1);

    // WM_QUIT carries the code given to PostQuitMessage, 0 here.
    return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LPDIRECT3DDEVICE9 pDevice = CRenderer::GetDevice();

    switch (uMsg) {
        case WM_DESTROY:
            PostQuitMessage(0);
            break;

        case WM_SETCURSOR:
            // Hides the system cursor and shows the device's cursor; returning nonzero stops
            // DefWindowProc from setting the cursor again.
            SetCursor(NULL);
            // No device before the manager made one or after it released it.
            if (pDevice) {
                pDevice->ShowCursor(TRUE);
            }
            return 1;

        case WM_KEYDOWN:
            switch (wParam) {
                case VK_ESCAPE:
                    // Escape closes the window, which leads through WM_DESTROY to WM_QUIT and the
                    // end of the loop.
                    DestroyWindow(hWnd);
                    break;
            }
            break;

        default:
            break;
    }

    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

int GetFPS() { return g_countFPS; }

HANDLE LoadFont(HINSTANCE hInstance) {
    HRSRC hFontResource = FindResourceA(hInstance, "PixelMplus12-Regular", RT_RCDATA);
    HGLOBAL hLoadedResource = LoadResource(hInstance, hFontResource);
    LPVOID pLockedResource = LockResource(hLoadedResource);
    DWORD dwResourceSize = SizeofResource(GetModuleHandleA(NULL), hFontResource);
    DWORD dwNumFonts = 0;
    return AddFontMemResourceEx(pLockedResource, dwResourceSize, NULL, &dwNumFonts);
}
