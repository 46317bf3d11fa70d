// The small class layer the application shell is written on: an application
// object with its start, message loop and exit, a frame window, modal dialogs
// from templates, the system's open and save dialogs with a template and a
// hook of the program's own, message tables, and a string class. Only what
// the shell needs; there are no documents or views. This is the layer's one
// public header.
//
// The string class is portable C++; everything else is Win32 and exists only
// in the Windows build.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

// ---------------------------------------------------------------------------
// The string class

class CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}  // NOLINT: as the class library's
    CString(const char* text, int length) : text_(text, static_cast<size_t>(length)) {}

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    operator const char*() const { return text_.c_str(); }  // NOLINT: as the class library's
    char GetAt(int index) const { return text_[static_cast<size_t>(index)]; }

    CString& operator=(const char* text) {
        text_ = text ? text : "";
        return *this;
    }
    CString& operator+=(const char* text) {
        text_ += text;
        return *this;
    }
    CString& operator+=(char c) {
        text_ += c;
        return *this;
    }
    bool operator==(const char* text) const { return text_ == text; }
    bool operator!=(const char* text) const { return text_ != text; }

    // Positions count from 0; -1 when the character is not there.
    int Find(char c) const { return Position(text_.find(c)); }
    int ReverseFind(char c) const { return Position(text_.rfind(c)); }
    // Out-of-range counts and positions are cut to the string.
    CString Left(int count) const;
    CString Mid(int first, int count) const;

    // A buffer of at least minLength characters and a terminating zero, to be
    // written in place; ReleaseBuffer then sets the length: the given one
    // (zeros inside are kept), or up to the first zero for -1.
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

#ifdef _WIN32
    // (windows.h names this LoadStringA wherever the header is seen.)
    // The string-table text of the program's module; false (and empty) when
    // there is none.
    bool LoadString(unsigned id);
#endif

private:
    static int Position(size_t at) { return at == std::string::npos ? -1 : static_cast<int>(at); }
    std::string text_;
};

#ifdef _WIN32

class CWnd;
class CFrameWnd;

// ---------------------------------------------------------------------------
// Message tables
//
// Each window class lists the messages it handles in a table of its own,
// which names the base class's table; a message goes to the first entry that
// matches, from the class of the object up to CWnd, and otherwise to the
// window's default processing.
//
//   BEGIN_MESSAGE_MAP(MainFrame, CFrameWnd)
//     ON_COMMAND(100, OnAbout)                  // menu item, accelerator, button
//     ON_CONTROL(EN_KILLFOCUS, 404, OnEditLost)  // a control's notification
//     ON_MESSAGE(WM_STARTUNPACK, OnStartUnpack)  // LRESULT OnX(WPARAM, LPARAM)
//   END_MESSAGE_MAP()

using CommandHandler = void (CWnd::*)();
using MessageHandler = LRESULT (CWnd::*)(WPARAM, LPARAM);

// A command from a menu or an accelerator carries the code 0 or 1; a button's
// click comes with BN_CLICKED, which is 0.
constexpr UINT kAnyCommandCode = 0xFFFFFFFF;

struct MessageEntry {
    UINT message;  // WM_COMMAND for commands and notifications
    UINT code;     // the notification code, or kAnyCommandCode for a command
    UINT id;       // the command or control id
    CommandHandler command;
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* base;
    const MessageEntry* entries;  // ended by an entry with message 0
};

#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    const MessageMap* GetMessageMap() const override; \
    static const MessageMap* ThisMessageMap();

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
    const MessageMap* theClass::GetMessageMap() const { return ThisMessageMap(); } \
    const MessageMap* theClass::ThisMessageMap() {                                 \
        typedef theClass ThisClass;                                                \
        typedef baseClass TheBaseClass;                                            \
        static const MessageEntry entries[] = {
#define END_MESSAGE_MAP()                                                    \
    { 0, 0, 0, nullptr, nullptr }                                            \
    }                                                                        \
    ;                                                                        \
    static const MessageMap map = {TheBaseClass::ThisMessageMap(), entries}; \
    return &map;                                                             \
    }

#define ON_COMMAND(id, handler) \
    {WM_COMMAND, kAnyCommandCode, id, static_cast<CommandHandler>(&ThisClass::handler), nullptr},
#define ON_CONTROL(code, id, handler) \
    {WM_COMMAND, code, id, static_cast<CommandHandler>(&ThisClass::handler), nullptr},
#define ON_MESSAGE(message, handler) \
    {message, 0, 0, nullptr, static_cast<MessageHandler>(&ThisClass::handler)},

// ---------------------------------------------------------------------------
// Windows

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND hwnd() const { return hwnd_; }

protected:
    virtual const MessageMap* GetMessageMap() const { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();
    // The entry of this object's tables for a message, or null.
    const MessageEntry* FindEntry(UINT message, WPARAM wParam) const;
    // Runs the entry's handler; the result of a message handler, else 0.
    LRESULT Call(const MessageEntry& entry, WPARAM wParam, LPARAM lParam);

    // The object of a window, kept in a window property from the window's first
    // message to its last.
    static CWnd* FromHandle(HWND hwnd);
    void Attach(HWND hwnd);
    void Detach();

    HWND hwnd_ = nullptr;
};

// The main window of an application: the frame class "AfxFrameWnd", a menu
// and an accelerator table. A frame lives on the heap and deletes itself when
// its window is destroyed; when it is the application's main window, that
// ends the message loop.
class CFrameWnd : public CWnd {
public:
    static constexpr char kClassName[] = "AfxFrameWnd";

    // Registers the frame class once per process: the program's icon 2 (the
    // system's application icon when the program has none), the arrow cursor
    // and the system window colour behind an empty client area.
    static bool RegisterFrameClass(HINSTANCE instance);

    bool LoadAccelTable(const char* name);
    // rect: left, top, right, bottom of the window, as the class library's.
    bool Create(const char* className, const char* title, DWORD style, const RECT& rect,
                CWnd* parent, const char* menuName);
    HACCEL accelerators() const { return accelerators_; }
    // The frame's accelerators, for the application's message loop.
    bool TranslateAccelerators(MSG* msg);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HACCEL accelerators_ = nullptr;
    // While Create runs: a window that fails during its creation is destroyed
    // then, and its object is left to the caller of Create.
    bool creating_ = false;
};

// A modal dialog made from a template of the program's resources. OnOK and
// OnCancel end it with IDOK and IDCANCEL; the message table receives the
// controls' notifications.
class CModalDialog : public CWnd {
public:
    CModalDialog(UINT templateId, CWnd* parent);
    // IDOK, IDCANCEL or what EndDialog was given; -1 when the dialog could not
    // be made.
    virtual INT_PTR DoModal();

protected:
    // TRUE lets the dialog manager give the focus to the first control.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    void EndDialog(INT_PTR result);
    // The dialog's answer to a message: what its dialog procedure returns.
    virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The dialog procedure's work for the object of a dialog window; starting
    // is the object when the message is WM_INITDIALOG.
    static INT_PTR Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                         CModalDialog* starting);

    UINT templateId_;
    CWnd* parent_;
    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The system's open-file or save-file dialog in its old style (no Explorer
// look), so that a template of the program's own supplies the whole dialog.
// Every message reaches the object through the dialog's hook: OnInitDialog
// when it starts, OnOK and OnCancel before the system dialog carries out its
// own OK and Cancel (which always follow), the rest through the message
// table.
class CFileDialog : public CModalDialog {
public:
    static constexpr int kFileChars = 260;
    static constexpr int kTitleChars = 64;

    // No default extension or initial name; a derived class builds the filter.
    explicit CFileDialog(bool openFileDialog, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    // The full path chosen, after IDOK.
    const char* GetPathName() const { return file_; }

    // The system's record; a derived class sets its template and extra flags.
    OPENFILENAMEA ofn_;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CString filter_;  // the system's form: name, zero, pattern, zero, ..., zero

private:
    static UINT_PTR CALLBACK Hook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool open_;
    char file_[kFileChars];
    char fileTitle_[kTitleChars];
    CString title_;
};

// ---------------------------------------------------------------------------
// The application

// Exactly one object of a class derived from CWinApp exists, a static object;
// the layer's WinMain finds it and runs it: InitApplication when no other
// instance of the program runs, InitInstance, the message loop, ExitInstance.
class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitApplication() { return TRUE; }
    virtual BOOL InitInstance() { return TRUE; }
    // Until WM_QUIT: the main window's accelerators, then the usual
    // translation and dispatch. The result is ExitInstance's.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The exit code: the WM_QUIT message's.
    virtual int ExitInstance() { return static_cast<int>(lastMessage_.wParam); }

    // Win32 gives no previous instance (hPrevInstance is always null) and
    // instance handles do not tell processes apart. The layer finds a running
    // first instance itself, through a named object per program file, and
    // tells that instance's windows by the program file of their process.
    bool HasPreviousInstance() const { return previousInstance_; }
    static bool IsWindowOfThisProgram(HWND hwnd);

    // Called by WinMain; the process's exit code.
    int Main(HINSTANCE instance, const char* commandLine, int showCommand);
    // Sets the instance, command line and show command, and finds out whether
    // a previous instance runs: Main's first step, which tests take alone.
    void Start(HINSTANCE instance, const char* commandLine, int showCommand);

    HINSTANCE hInstance() const { return instance_; }
    const char* commandLine() const { return commandLine_; }
    int showCommand() const { return showCommand_; }
    CFrameWnd* mainWindow() const { return mainWindow_; }
    void SetMainWindow(CFrameWnd* frame) { mainWindow_ = frame; }

private:
    HINSTANCE instance_ = nullptr;
    const char* commandLine_ = "";
    int showCommand_ = SW_SHOWNORMAL;
    bool previousInstance_ = false;
    HANDLE instanceObject_ = nullptr;
    CFrameWnd* mainWindow_ = nullptr;
    MSG lastMessage_ = {};
};

// The one application object; null before it is constructed.
CWinApp* AfxGetApp();

#endif  // _WIN32
