// tavunpkg.exe from start to end, as a person at the keyboard and mouse
// meets it: the program runs in a process of its own and is driven only from
// outside. Each run makes its package with tavpkg.exe and compares what the
// program wrote, byte for byte and by date and time, with what
// `tavpkg extract` writes from the same package.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/screenshot.h"
#include "tests/person/person.h"
#include "tests/person/program.h"
#include "tests/support/container_writer.h"
#include "tests/support/floppy_writer.h"
#include "tests/win32/wine_drive.h"

namespace {

using person::OtherWindow;
using person::Program;
constexpr const char* kFrameClass = Program::kFrameClass;
constexpr const char* kTitle = Program::kTitle;
constexpr char kDialog[] = "TavUnpkg.Dialog";
// Control ids of the program's windows, as a person tells them apart.
constexpr int kMessageText = 102, kDestinationEdit = 404, kBrowse = 400, kPromptText = 1056;
constexpr int kYes = 1052, kNo = 1053, kYesToAll = 1054, kNoToAll = 1055;
constexpr char kCompleted[] = "Unpackage Completed.";
constexpr char kCancelled[] = "Unpackaging of files was cancelled.";

std::string Win(const std::string& unixPath) { return WindowsPathOf(unixPath); }

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path + "\\" + name);
            else
                DeleteFileA((path + "\\" + name).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

// The names of the files in a directory, sorted.
std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool LastWriteOf(const std::string& path, FILETIME* time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    *time = data.ftLastWriteTime;
    return true;
}

// Runs a program of the tree to its end; its exit code, or -1.
long RunToEnd(const std::string& line, std::string* output = nullptr) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &inherit, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = write;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    std::string command = line;
    const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    CloseHandle(write);
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(read);
    if (output) *output = text;
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

std::string Tavpkg() { return "\"" + person::BuiltProgram("cli/tavpkg.exe") + "\""; }

// A visible window of the program with the caption that holds the control;
// null when none is there.
HWND FindDialog(DWORD processId, const char* caption, int control) {
    for (HWND w = FindWindowExA(nullptr, nullptr, kDialog, caption); w;
         w = FindWindowExA(nullptr, w, kDialog, caption)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == processId && IsWindowVisible(w) && (!control || GetDlgItem(w, control)))
            return w;
    }
    return nullptr;
}

// One run of the program, step by step: each step waits for the window it
// expects, takes its picture, and acts on it.
class E2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        run_ = test->name();
        // The scratch of the runs is a fixed drive of their own, so that every
        // path the program shows, in the pictures too, is the same wherever the
        // tree is built: D:\<run>\...
        const std::string root = TAV_BINARY_DIR "/tests/e2e/scratch";
        CreateDirectoryA(Win(root).c_str(), nullptr);
        ASSERT_TRUE(DefineWineDrive(kScratchDrive, root, DRIVE_FIXED));
        scratch_ = root + "/" + run_;
        scratchPath_ = std::string(1, kScratchDrive) + ":\\" + run_;
        RemoveTree(scratchPath_);
        CreateDirectoryA(scratchPath_.c_str(), nullptr);
        screens_ = Win(TAV_SCREENS_DIR);
        CreateDirectoryA(Win(TAV_SOURCE_DIR "/build/screens").c_str(), nullptr);
        CreateDirectoryA(screens_.c_str(), nullptr);
    }
    // The scratch of a run that passed goes (the large run's is over 100 MB);
    // a failed run's stays to be looked at.
    void TearDown() override {
        DefineWineDrive('A', "", 0);
        if (!HasFailure()) RemoveTree(scratchPath_);
        DefineWineDrive(kScratchDrive, "", 0);
    }

    std::string Scratch(const std::string& name) const { return scratchPath_ + "\\" + name; }

    // A package of the files (Windows paths) at scratch/<name>; with a disk
    // size, spread over scratch/disk1, disk2, ...: their count.
    int MakePackage(const std::string& name, const std::vector<std::string>& files,
                    const std::string& diskSize = "") {
        std::string line = Tavpkg() + " create \"" + Scratch(name) + "\"";
        for (const std::string& file : files) line += " \"" + file + "\"";
        if (!diskSize.empty()) line += " --disk-size " + diskSize;
        std::string output;
        EXPECT_EQ(RunToEnd(line, &output), 0) << line << "\n" << output;
        int disks = 0;
        while (GetFileAttributesA(Scratch("disk" + std::to_string(disks + 1)).c_str()) !=
               INVALID_FILE_ATTRIBUTES)
            ++disks;
        return disks;
    }
    // What `tavpkg extract` writes from the package (and its further volumes).
    std::string Reference(const std::string& package,
                          const std::vector<std::string>& volumes = {}) {
        const std::string out = Scratch("reference");
        std::string line = Tavpkg() + " extract \"" + package + "\"";
        for (const std::string& volume : volumes) line += " \"" + volume + "\"";
        line += " -C \"" + out + "\" --yes -q";
        std::string output;
        EXPECT_EQ(RunToEnd(line, &output), 0) << line << "\n" << output;
        return out;
    }
    // The files written are those of the reference, byte for byte and with
    // the same date and time.
    void ExpectSameFiles(const std::string& written, const std::string& reference) {
        const std::vector<std::string> names = FilesIn(reference);
        EXPECT_FALSE(names.empty()) << reference;
        EXPECT_EQ(FilesIn(written), names) << written;
        for (const std::string& name : names) ExpectSameFile(written, reference, name);
    }
    static void ExpectSameFile(const std::string& written, const std::string& reference,
                               const std::string& name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadWhole(written + "\\" + name), ReadWhole(reference + "\\" + name));
        FILETIME a = {}, b = {};
        ASSERT_TRUE(LastWriteOf(written + "\\" + name, &a));
        ASSERT_TRUE(LastWriteOf(reference + "\\" + name, &b));
        EXPECT_EQ(CompareFileTime(&a, &b), 0) << "the date and time differ";
    }

    // Waits for the program's window with the caption holding the control
    // (0: any), then pictures it as step `step`. Failure names the window.
    HWND Await(const Program& program, const char* caption, int control, const std::string& step) {
        HWND found = nullptr;
        person::WaitUntil(
            [&] { return (found = FindDialog(program.id(), caption, control)) != nullptr; });
        if (!found) {
            ADD_FAILURE() << "step " << step << ": no window " << kDialog << " \"" << caption
                          << "\"" << (control ? " with control " + std::to_string(control) : "");
            return nullptr;
        }
        // The status window takes no focus; every other window acts once it has it.
        if (control != IDCANCEL)
            person::WaitUntil([&] { return person::FocusOf(found) != nullptr; });
        Picture(found, step);
        return found;
    }
    // The program's main window, found as step `step`; with a picture of it
    // when `pictured` (a run begun from the command line covers it at once
    // with the destination dialog, so there the first picture is the dialog's).
    HWND AwaitMain(const Program& program, const std::string& step, bool pictured = true) {
        std::string error;
        HWND main = person::WaitForWindow(kFrameClass, kTitle, program.id(), &error);
        if (!main) {
            ADD_FAILURE() << "step " << step << ": " << error;
            return nullptr;
        }
        if (pictured) Picture(main, step);
        return main;
    }
    // A message box of the program; its text through `text`.
    HWND AwaitMessage(const Program& program, const std::string& step, std::string* text) {
        HWND box = Await(program, "Unpackage", kMessageText, step);
        if (box) *text = person::TextOf(GetDlgItem(box, kMessageText));
        return box;
    }
    void Picture(HWND window, const std::string& step) {
        char number[8];
        snprintf(number, sizeof number, "%02d", ++steps_);
        SaveScreenOf(window, screens_, run_ + "-" + number + "-" + step);
    }
    // Presses the button of the window, and waits for the window to end.
    static void Press(HWND window, int button) {
        ASSERT_TRUE(window);
        const std::string error = person::PressButton(window, button);
        EXPECT_EQ(error, "");
    }

    // The destination dialog: a destination typed over its proposal, then OK.
    void TypeDestination(const Program& program, const std::string& destination) {
        HWND dialog = Await(program, "Unpackage", kDestinationEdit, "destination");
        ASSERT_TRUE(dialog);
        SendMessageA(GetDlgItem(dialog, kDestinationEdit), EM_SETSEL, 0, -1);
        person::Type(destination);
        ASSERT_TRUE(person::WaitUntil([&] {
            return person::TextOf(GetDlgItem(dialog, kDestinationEdit)) == destination;
        })) << "the destination never showed what was typed";
        Picture(dialog, "destination-typed");
        Press(dialog, IDOK);
    }
    // The message that a destination is missing, answered Yes.
    void CreateDestination(const Program& program, const std::string& destination) {
        std::string text;
        HWND box = AwaitMessage(program, "create-directory", &text);
        ASSERT_TRUE(box);
        EXPECT_EQ(text, "The directory " + destination +
                            " does not exist.  Would you like the directory to be created?");
        Press(box, IDYES);
    }
    // A run begun from the command line: the main window, a destination that
    // does not exist typed, and made. The main window; null when a step failed.
    HWND BeginRun(const Program& program, const std::string& destination) {
        HWND main = AwaitMain(program, "main", false);
        if (!main) return nullptr;
        TypeDestination(program, destination);
        if (HasFatalFailure()) return nullptr;
        CreateDestination(program, destination);
        return HasFatalFailure() ? nullptr : main;
    }
    // The last message of a run, answered OK; then the main window is idle.
    void EndOfRun(const Program& program, HWND main, const std::string& expected) {
        std::string text;
        HWND box = AwaitMessage(program, "end", &text);
        ASSERT_TRUE(box);
        EXPECT_EQ(text, expected);
        Press(box, IDOK);
        ExpectIdle(program, main);
    }
    // After a run's last message: the main window usable again, and no window
    // of the run left.
    void ExpectIdle(const Program& program, HWND main) {
        EXPECT_TRUE(person::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }))
            << "the main window stayed disabled";
        // The main window is enabled just before the status window goes.
        EXPECT_TRUE(person::WaitUntil([&] {
            return FindDialog(program.id(), nullptr, 0) == nullptr;
        })) << "a window of the run stayed";
        Picture(main, "idle");
    }
    // File > Open by keyboard, the package's path typed into the chooser and
    // Enter.
    void OpenFromMenu(const Program& program, HWND main, const std::string& package) {
        ASSERT_TRUE(person::Activate(main));
        EXPECT_TRUE(person::ChooseFromMenu('F', 'O')) << "no menu";
        HWND chooser = Await(program, "Open Package", 1152, "open");
        ASSERT_TRUE(chooser);
        person::Type(package);
        ASSERT_TRUE(person::WaitUntil([&] {
            return person::TextOf(GetDlgItem(chooser, 1152)) == package;
        })) << "the chooser never showed what was typed";
        Picture(chooser, "open-typed");
        person::Press(VK_RETURN);
        ASSERT_TRUE(person::WaitUntilGone(chooser)) << "the chooser did not take the package";
    }
    // A whole run begun from File > Open: the package chosen, a destination
    // that does not exist typed and made, and the run to its end, which
    // writes the reference's files.
    void RunOpened(const Program& program, HWND main, const std::string& package,
                   const std::string& destination, const std::string& reference) {
        OpenFromMenu(program, main, package);
        if (HasFatalFailure()) return;
        TypeDestination(program, destination);
        CreateDestination(program, destination);
        EndOfRun(program, main, kCompleted);
        ExpectSameFiles(destination, reference);
    }
    // The sample's two disks as floppy images in one folder of the scratch,
    // named `names`, each file made from the disk's raw image by `image`;
    // the first opened from File > Open and unpacked whole, the second
    // found beside it without asking.
    void RunImagesOpened(const std::string& folder, const std::array<const char*, 2>& names,
                         const std::function<std::string(int, const std::string&)>& image) {
        const std::string reference = SampleDisks();
        const std::string images = Scratch(folder);
        CreateDirectoryA(images.c_str(), nullptr);
        for (int disk = 0; disk < 2; ++disk) {
            const std::string volume = Scratch(disk == 0 ? "disk1" : "disk2") + "\\SAMPLE.PKG";
            std::ofstream(images + "\\" + names[disk], std::ios::binary)
                << image(disk, tavtest::FloppyImage("SAMPLE  PKG", ReadWhole(volume)));
        }
        Program program;
        HWND main = AwaitMain(program, "main");
        ASSERT_TRUE(main);
        RunOpened(program, main, images + "\\" + names[0], Scratch("out"), reference);
        if (HasFatalFailure()) return;
        Exit(program, main);
    }
    // Exit from the File menu ends the program.
    void Exit(const Program& program, HWND main) {
        ASSERT_TRUE(person::Activate(main));
        EXPECT_TRUE(person::ChooseFromMenu('F', 'X')) << "no menu";
        EXPECT_EQ(program.ExitCode(), 0) << "Exit did not end the program";
    }

    // The sample package's two disks, each in a directory of the scratch.
    std::string SampleDisks() {
        const std::string examples = Win(TAV_SOURCE_DIR "/examples");
        for (const char* disk : {"disk1", "disk2"}) {
            CreateDirectoryA(Scratch(disk).c_str(), nullptr);
            EXPECT_TRUE(CopyFileA((examples + "\\" + disk + "\\sample.pkg").c_str(),
                                  (Scratch(disk) + "\\SAMPLE.PKG").c_str(), FALSE));
        }
        return Reference(Scratch("disk1") + "\\SAMPLE.PKG", {Scratch("disk2") + "\\SAMPLE.PKG"});
    }
    void InsertDisk(int number) {
        ASSERT_TRUE(
            DefineWineDrive('A', scratch_ + "/disk" + std::to_string(number), DRIVE_REMOVABLE));
    }
    // The prompt for disk `number`, with the status window behind it; null
    // when it never came.
    HWND AwaitDiskPrompt(const Program& program, int number, const std::string& step) {
        std::string text;
        HWND box = AwaitMessage(program, step, &text);
        if (!box) return nullptr;
        EXPECT_EQ(text.rfind("Insert disk #" + std::to_string(number), 0), 0u) << text;
        EXPECT_NE(FindDialog(program.id(), "Package Status", 0), nullptr)
            << "no status window behind the disk prompt";
        return box;
    }
    // The prompt for disk `number`, answered after the disk is put in.
    void ChangeDisk(const Program& program, int number, const std::string& step) {
        HWND box = AwaitDiskPrompt(program, number, step);
        ASSERT_TRUE(box);
        InsertDisk(number);
        Press(box, IDOK);
    }

    // A run of a package in the floppy drive, A:\<package> named on the
    // command line: disk 1 put in, the program started and the run begun into
    // "out" of the scratch, which does not exist yet (see BeginRun). `main` is
    // null when a step failed.
    struct FloppyRun {
        std::string out;
        Program program;
        HWND main;
    };
    std::unique_ptr<FloppyRun> BeginFloppyRun(const std::string& package) {
        InsertDisk(1);
        std::unique_ptr<FloppyRun> run(
            new FloppyRun{Scratch("out"), Program("A:\\" + package), nullptr});
        EXPECT_TRUE(run->program.started());
        if (!HasFatalFailure() && run->program.started())
            run->main = BeginRun(run->program, run->out);
        return run;
    }

    // Run 1: the sample package named on the command line.
    void CommandLineRun() {
        const std::string reference = SampleDisks();
        const auto run = BeginFloppyRun("SAMPLE.PKG");
        ASSERT_TRUE(run->main);
        const Program& program = run->program;
        HWND main = run->main;
        HWND status = Await(program, "Package Status", IDCANCEL, "status");
        ChangeDisk(program, 2, "disk-2");
        EndOfRun(program, main, kCompleted);
        EXPECT_TRUE(!status || !IsWindow(status)) << "the status window stayed";
        ExpectSameFiles(run->out, reference);
        Exit(program, main);
    }

    static constexpr char kScratchDrive = 'D';
    std::string run_, screens_;
    std::string scratch_;      // the run's scratch directory, as Unix names it
    std::string scratchPath_;  // the same, as the program sees it
    int steps_ = 0;
};

// --- 1. The command line ---------------------------------------------------

TEST_F(E2ETest, CommandLine) { CommandLineRun(); }

// --- 2. File > Open by keyboard, the destination through Browse ------------

TEST_F(E2ETest, OpenByKeyboardAndBrowse) {
    const std::string reference = SampleDisks();
    InsertDisk(1);
    const std::string out = Scratch("chosen");
    CreateDirectoryA(out.c_str(), nullptr);
    Program program;
    HWND main = AwaitMain(program, "main");
    ASSERT_TRUE(main);
    OpenFromMenu(program, main, "A:\\SAMPLE.PKG");
    if (HasFatalFailure()) return;

    HWND destination = Await(program, "Unpackage", kDestinationEdit, "destination");
    ASSERT_TRUE(destination);
    EXPECT_EQ(person::TextOf(GetDlgItem(destination, kDestinationEdit)), "A:\\");
    // Browse opens at the directory the field names: its parent, typed,
    // then the directory itself opened from the chooser's list by a double
    // click, and OK.
    SendMessageA(GetDlgItem(destination, kDestinationEdit), EM_SETSEL, 0, -1);
    person::Type(scratchPath_);
    ASSERT_TRUE(person::WaitUntil(
        [&] { return person::TextOf(GetDlgItem(destination, kDestinationEdit)) == scratchPath_; }));
    person::Click(GetDlgItem(destination, kBrowse));
    HWND browse = Await(program, "Select Directory", 1121, "browse");
    ASSERT_TRUE(browse);
    HWND list = GetDlgItem(browse, 1121);
    std::string items = person::ListItems(list);
    CharLowerA(&items[0]);
    const size_t at = ("|" + items + "|").find("|[chosen]|");
    ASSERT_NE(at, std::string::npos) << items;
    const LRESULT index = std::count(items.begin(), items.begin() + at, '|');
    RECT item = {};
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    person::Click(list, &item, 2);
    ASSERT_TRUE(person::WaitUntil([&] {
        std::string open = person::TextOf(GetDlgItem(browse, 1088));
        CharLowerA(&open[0]);
        return open.size() >= 6 && open.compare(open.size() - 6, 6, "chosen") == 0;
    })) << "the chooser never opened the directory; it shows "
        << person::TextOf(GetDlgItem(browse, 1088));
    Picture(browse, "browse-opened");
    Press(browse, IDOK);
    ASSERT_TRUE(person::WaitUntil([&] {
        std::string shown = person::TextOf(GetDlgItem(destination, kDestinationEdit));
        CharUpperA(&shown[0]);
        std::string wanted = out;
        CharUpperA(&wanted[0]);
        return shown == wanted || shown == wanted + "\\";
    })) << "the destination shows "
        << person::TextOf(GetDlgItem(destination, kDestinationEdit));
    Picture(destination, "destination-browsed");
    Press(destination, IDOK);
    ChangeDisk(program, 2, "disk-2");
    EndOfRun(program, main, kCompleted);
    ExpectSameFiles(out, reference);
    Exit(program, main);
}

// --- 4. Twice into one place: the overwrite prompt -------------------------

void Overwrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST_F(E2ETest, UnpackTwiceIntoOnePlace) {
    const std::string files = Win(TAV_SOURCE_DIR "/examples/files");
    const std::vector<std::string> names = {"AGENDA.TXT", "NOTES.TXT", "PRICES.TXT", "README.TXT"};
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(files + "\\" + name);
    MakePackage("FOUR.PKG", paths);
    const std::string reference = Reference(Scratch("FOUR.PKG"));
    const std::string out = Scratch("out");
    CreateDirectoryA(out.c_str(), nullptr);
    auto unpack = [&](const std::string& round, const std::vector<int>& answers) {
        SCOPED_TRACE(round);
        Program program("\"" + Scratch("FOUR.PKG") + "\"");
        HWND main = AwaitMain(program, round + "-main");
        ASSERT_TRUE(main);
        TypeDestination(program, out);
        for (size_t i = 0; i < answers.size(); ++i) {
            HWND prompt =
                Await(program, "Unpackage", kPromptText, round + "-overwrite-" + names[i]);
            ASSERT_TRUE(prompt);
            EXPECT_EQ(person::TextOf(GetDlgItem(prompt, kPromptText)),
                      "File " + out + "\\" + names[i] +
                          " already exists.\r\n\r\nWould you like to overwrite this file?");
            Press(prompt, answers[i]);
        }
        EndOfRun(program, main, kCompleted);
        Exit(program, main);
    };
    unpack("first", {});
    ExpectSameFiles(out, reference);
    // What a person changed since: the second run replaces the first file,
    // keeps the second, and replaces the rest without asking again.
    for (const std::string& name : names) Overwrite(out + "\\" + name, "changed " + name);
    unpack("second", {kYes, kNo, kYesToAll});
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ReadWhole(out + "\\" + names[i]),
                  i == 1 ? "changed " + names[i] : ReadWhole(reference + "\\" + names[i]));
    }
    // No to All at the first prompt: nothing is written.
    for (const std::string& name : names) Overwrite(out + "\\" + name, "third " + name);
    unpack("third", {kNoToAll});
    for (const std::string& name : names) EXPECT_EQ(ReadWhole(out + "\\" + name), "third " + name);
}

// --- 6. A damaged package ----------------------------------------------------

TEST_F(E2ETest, DamagedPackageIsReportedAndTheProgramStaysUsable) {
    const std::string text = Win(TAV_CORPUS_DIR "/bench/alice29.txt");
    MakePackage("DAMAGED.PKG", {text});
    MakePackage("GOOD.PKG", {text});
    // Chunks of the file overwritten, well inside the package, records and
    // all.
    {
        std::fstream damaged(Scratch("DAMAGED.PKG"),
                             std::ios::binary | std::ios::in | std::ios::out);
        damaged.seekp(20000);
        damaged << std::string(20000, '\xA5');
    }
    const std::string reference = Reference(Scratch("GOOD.PKG"));
    const std::string out = Scratch("out");
    Program program("\"" + Scratch("DAMAGED.PKG") + "\"");
    HWND main = BeginRun(program, out);
    ASSERT_TRUE(main);
    std::string message;
    HWND box = AwaitMessage(program, "damaged", &message);
    ASSERT_TRUE(box);
    EXPECT_TRUE(message == "File " + Scratch("DAMAGED.PKG") +
                               " is corrupt.  Unpackaging has been cancelled." ||
                message == "Error occured uncompressing file.")
        << message;
    Press(box, IDOK);
    ExpectIdle(program, main);

    // Another run, of a sound package, from the same window.
    RunOpened(program, main, Scratch("GOOD.PKG"), Scratch("again"), reference);
    if (HasFatalFailure()) return;
    Exit(program, main);
}

// --- 3. Three disks, one of them put in wrongly ---------------------------------

TEST_F(E2ETest, ThreeDisksWithAWrongDiskFirst) {
    const std::vector<std::string> files = {Win(TAV_CORPUS_DIR "/bench/alice29.txt"),
                                            Win(TAV_CORPUS_DIR "/bench/asyoulik.txt")};
    ASSERT_EQ(MakePackage("THREE.PKG", files, "50000"), 3) << "the package is not on three disks";
    std::vector<std::string> volumes;
    for (int disk = 1; disk <= 3; ++disk)
        volumes.push_back(Scratch("disk" + std::to_string(disk)) + "\\THREE.PKG");
    const std::string reference = Reference(volumes[0], {volumes[1], volumes[2]});
    const auto run = BeginFloppyRun("THREE.PKG");
    ASSERT_TRUE(run->main);
    const Program& program = run->program;
    HWND main = run->main;
    // Disk 3 where disk 2 is asked for: the program says which disk it has
    // and asks again; then the right disks.
    HWND box = AwaitDiskPrompt(program, 2, "disk-2");
    ASSERT_TRUE(box);
    InsertDisk(3);
    Press(box, IDOK);
    std::string text;
    box = AwaitMessage(program, "wrong-disk", &text);
    ASSERT_TRUE(box);
    EXPECT_EQ(text,
              "You have inserted disk #3 containing file A:\\THREE.PKG. Please insert disk #2.");
    InsertDisk(2);
    Press(box, IDOK);
    ChangeDisk(program, 3, "disk-3");
    EndOfRun(program, main, kCompleted);
    ExpectSameFiles(run->out, reference);
    Exit(program, main);
}

// --- 6b. The disks copied to a fixed drive ----------------------------------

// Each disk copied to a folder of its own on the hard disk, as the zip's
// README tells users to do: the second disk is found in disk2\ beside
// disk1\, and nothing is asked but the destination.
TEST_F(E2ETest, DisksCopiedToAFixedDriveAskForNoDisk) {
    const std::string reference = SampleDisks();
    Program program(Scratch("disk1") + "\\SAMPLE.PKG");
    ASSERT_TRUE(program.started());
    const std::string out = Scratch("out");
    HWND main = BeginRun(program, out);
    ASSERT_TRUE(main);
    EndOfRun(program, main, kCompleted);
    ExpectSameFiles(out, reference);
    Exit(program, main);
}

// --- 6c. The disks as floppy images on a fixed drive -----------------------

// Each disk saved as a floppy image, the images side by side on the hard
// disk under names of their own: the first chosen in Open among the floppy
// images, the second found beside it by its header, nothing asked but the
// destination.
TEST_F(E2ETest, FloppyImagesOnAFixedDriveAskForNoDisk) {
    RunImagesOpened("images", {"monday.img", "tuesday.img"},
                    [](int, const std::string& raw) { return raw; });
}

// The same disks imaged as an ImageDisk and a Teledisk file (compressed):
// the Open dialog takes the first, the second is found beside it.
TEST_F(E2ETest, ImageDiskAndTelediskFilesAreReadAsTheirDisks) {
    RunImagesOpened("containers", {"monday.imd", "tuesday.td0"},
                    [](int disk, const std::string& raw) {
                        tavtest::ContainerOptions advanced;
                        advanced.advanced = true;
                        advanced.interleave = 2;
                        return disk == 0 ? tavtest::ImageDiskFile(raw, tavtest::k1440K)
                                         : tavtest::TelediskFile(raw, tavtest::k1440K, advanced);
                    });
}

// --- 7. A second start while the first runs ----------------------------------

TEST_F(E2ETest, SecondStartWhileTheFirstRuns) {
    const std::string reference = SampleDisks();
    const auto run = BeginFloppyRun("SAMPLE.PKG");
    ASSERT_TRUE(run->main);
    const Program& first = run->program;
    HWND main = run->main;
    // The first stands at its disk prompt, behind a window of another program.
    HWND box = AwaitDiskPrompt(first, 2, "disk-2");
    ASSERT_TRUE(box);
    {
        OtherWindow other;
        ASSERT_TRUE(person::Activate(other.hwnd()));
        EXPECT_EQ(person::StartASecondTime(), "");
        EXPECT_TRUE(person::WaitUntil([&] { return GetForegroundWindow() == main; }))
            << "the first's main window never came forward";
        Picture(main, "forward");
    }

    // The first goes on where it stood.
    ASSERT_TRUE(IsWindow(box));
    InsertDisk(2);
    Press(box, IDOK);
    EndOfRun(first, main, kCompleted);
    ExpectSameFiles(run->out, reference);
    Exit(first, main);
}

// --- 8. The look switched off --------------------------------------------------

// The look's switch in the prefix's control.ini, set for the case and put
// back as it was after it.
class LookSwitch {
public:
    explicit LookSwitch(const char* value) {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, MAX_PATH);
        file_ = std::string(windows) + "\\control.ini";
        char old[32] = "";
        had_ = GetPrivateProfileStringA(kSection, kKey, "", old, sizeof old, file_.c_str()) > 0;
        old_ = old;
        WritePrivateProfileStringA(kSection, kKey, value, file_.c_str());
    }
    ~LookSwitch() {
        WritePrivateProfileStringA(kSection, kKey, had_ ? old_.c_str() : nullptr, file_.c_str());
    }

private:
    static constexpr char kSection[] = "Veltharon NUI Dialog Look";
    static constexpr char kKey[] = "DialogDrawNUI";
    std::string file_, old_;
    bool had_ = false;
};

TEST_F(E2ETest, CommandLineWithTheLookOff) {
    LookSwitch off("0");
    CommandLineRun();
}

// --- 5. A large package, cancelled ---------------------------------------------

constexpr int kStatusLine1 = 1049, kStatusLine2 = 1050, kMeter = 1051;
// The meter's message that answers its position (WM_USER + 3).
constexpr UINT kGetMeterPosition = WM_USER + 3;

TEST_F(E2ETest, LargePackageCancelled) {
    // Sixteen files, each the benchmark corpus four times over, made in the
    // build tree: long enough a run for a person to stop it halfway, however
    // fast the program writes.
    const char* const kCorpus[] = {
        "alice29.txt", "asyoulik.txt", "fireworks.jpeg", "geo.protodata", "html",    "html_x_4",
        "kppkn.gtb",   "lcet10.txt",   "paper-100k.pdf", "plrabn12.txt",  "urls.10K"};
    std::string corpus;
    for (const char* name : kCorpus) corpus += ReadWhole(Win(TAV_CORPUS_DIR "/bench/") + name);
    ASSERT_GT(corpus.size(), 2000000u);
    std::vector<std::string> parts, names;
    for (int i = 1; i <= 16; ++i) {
        names.push_back("PART" + std::to_string(i) + ".DAT");
        parts.push_back(Scratch(names.back()));
        // Each file its own: the corpus rotated, so that no two are alike.
        const size_t turn = corpus.size() * static_cast<size_t>(i) / 17;
        const std::string rotated = corpus.substr(turn) + corpus.substr(0, turn);
        std::ofstream(parts.back(), std::ios::binary) << rotated << rotated << rotated << rotated;
    }
    MakePackage("LARGE.PKG", parts);
    const std::string reference = Reference(Scratch("LARGE.PKG"));
    const std::string out = Scratch("out");

    Program program("\"" + Scratch("LARGE.PKG") + "\"");
    HWND main = BeginRun(program, out);
    ASSERT_TRUE(main);
    // A run of a few hundred milliseconds: the person acts on the status
    // window as soon as it names a file, and looks at it again only while a
    // question holds the run.
    HWND status = nullptr;
    ASSERT_TRUE(person::WaitUntil([&] {
        return (status = FindDialog(program.id(), "Package Status", IDCANCEL)) != nullptr;
    })) << "no window "
        << kDialog << " \"Package Status\"";
    // The file being written, as status line 2 names it; "" for none.
    auto writing = [&] {
        const std::string line = person::TextOf(GetDlgItem(status, kStatusLine2));
        for (const std::string& name : names)
            if (line.size() > name.size() &&
                line.compare(line.size() - name.size() - 1, name.size() + 1, "\\" + name) == 0)
                return name;
        return std::string();
    };
    auto meter = [&] { return SendMessageA(GetDlgItem(status, kMeter), kGetMeterPosition, 0, 0); };
    // Escape once a file is being written, and No.
    ASSERT_TRUE(person::WaitUntil([&] { return writing() != ""; }))
        << "the status window never named a file of the package";
    Picture(status, "status-writing");
    ASSERT_TRUE(person::Activate(status));
    person::Press(VK_ESCAPE);
    std::string text;
    HWND confirm = AwaitMessage(program, "escape", &text);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(text, "Are you sure you want to abort?");
    ASSERT_NE(writing(), "") << "the question came with no file being written: "
                             << person::TextOf(GetDlgItem(status, kStatusLine2));
    const LRESULT heldAt = meter();
    Press(confirm, IDNO);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(status, IDCANCEL))) << "No cancelled the run";
    // The run goes on: the meter moves. Then Cancel, and Yes.
    ASSERT_TRUE(person::WaitUntil([&] { return meter() > heldAt; }))
        << "the run did not go on from " << heldAt << " KB";
    person::Click(GetDlgItem(status, IDCANCEL));
    confirm = AwaitMessage(program, "cancel", &text);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(text, "Are you sure you want to abort?");
    const std::string current = writing();
    ASSERT_NE(current, "") << person::TextOf(GetDlgItem(status, kStatusLine2));
    Press(confirm, IDYES);
    EndOfRun(program, main, kCancelled);

    // The files before the one being written are complete; that one is as
    // far as it was written; none after it was begun.
    const std::vector<std::string> written = FilesIn(out);
    bool before = true;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const bool there = std::find(written.begin(), written.end(), name) != written.end();
        if (name == current) {
            ASSERT_TRUE(there);
            const std::string whole = ReadWhole(reference + "\\" + name);
            const std::string part = ReadWhole(out + "\\" + name);
            EXPECT_LT(part.size(), whole.size());
            EXPECT_EQ(part, whole.substr(0, part.size()));
            before = false;
        } else if (before) {
            ASSERT_TRUE(there);
            ExpectSameFile(out, reference, name);
        } else {
            EXPECT_FALSE(there) << "a file after the cancel was begun";
        }
    }
    EXPECT_FALSE(before) << "the file being written was " << current;
    Exit(program, main);
}

}  // namespace
