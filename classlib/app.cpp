// The application object: its start as the first or a further instance of
// the program, the message loop, and the end.
#include "classlib/classlib.h"

namespace {

CWinApp* currentApp = nullptr;

// The program file of a process, when the system tells it.
bool ProgramFileOf(DWORD processId, char (&path)[MAX_PATH]) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return false;
    DWORD size = MAX_PATH;
    const bool known = QueryFullProcessImageNameA(process, 0, path, &size) != 0;
    CloseHandle(process);
    return known;
}

// The named object that stands for a running instance: one name per program
// file, whatever the case of its letters (a name may not hold backslashes).
HANDLE CreateInstanceObject(bool* existed) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    CharUpperA(path);
    for (char* p = path; *p; ++p)
        if (*p == '\\') *p = '/';
    CString name("Local\\AfxInstance:");
    name += path;
    HANDLE object = CreateMutexA(nullptr, FALSE, name);
    *existed = object && GetLastError() == ERROR_ALREADY_EXISTS;
    return object;
}

}  // namespace

CWinApp* AfxGetApp() { return currentApp; }

CWinApp::CWinApp() { currentApp = this; }

CWinApp::~CWinApp() {
    if (instanceObject_) CloseHandle(instanceObject_);
    if (currentApp == this) currentApp = nullptr;
}

bool CWinApp::IsWindowOfThisProgram(HWND hwnd) {
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    char ours[MAX_PATH] = "", theirs[MAX_PATH];
    GetModuleFileNameA(nullptr, ours, MAX_PATH);
    return ProgramFileOf(processId, theirs) && lstrcmpiA(ours, theirs) == 0;
}

void CWinApp::Start(HINSTANCE instance, const char* commandLine, int showCommand) {
    instance_ = instance;
    commandLine_ = commandLine ? commandLine : "";
    showCommand_ = showCommand;
    if (!instanceObject_) instanceObject_ = CreateInstanceObject(&previousInstance_);
}

int CWinApp::Main(HINSTANCE instance, const char* commandLine, int showCommand) {
    Start(instance, commandLine, showCommand);
    if (!previousInstance_ && !InitApplication()) return 1;
    if (!InitInstance()) return 1;
    return Run();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    return mainWindow_ && mainWindow_->TranslateAccelerators(msg);
}

int CWinApp::Run() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (PreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    lastMessage_ = msg;
    return ExitInstance();
}
