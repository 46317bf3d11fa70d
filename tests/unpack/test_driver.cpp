// The unpack driver under Wine: whole runs into real directories, every
// question and failure a real look window that a person answers from a
// thread of their own, by its class and caption, as they come.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "tests/look/test_dialog_support.h"
#include "tests/package/fixture.h"
#include "tests/person/person.h"
#include "tests/support/test_host.h"
#include "tests/win32/wine_drive.h"
#include "unpack/unpack.h"

namespace {

namespace fs = std::filesystem;
using tavtest::Bytes;

constexpr char kLookDialog[] = "TavUnpkg.Dialog";
constexpr int kMessageText = 102;  // the text of the look's message box

// One file of a test package: its name, contents and stored date and time.
struct File {
  std::string name;
  Bytes data;
  uint16_t date = 0x2A6F;  // 2001-03-15
  uint16_t time = 0x6C2E;  // 13:33:28
};

// The volumes of a package of these files, made in memory on disks of
// `capacity` bytes each (one volume when it is large enough).
std::vector<Bytes> PackageVolumes(const std::vector<File>& files, uint32_t capacity = UINT32_MAX,
                                  bool headerBlock = true) {
  tavtest::TestHost memory;
  PkgScopedHost current(&memory);
  std::vector<tavtest::DiskPtr> disks{tavtest::TestHost::NewDisk(capacity)};
  memory.Insert('A', disks[0]);
  memory.fallback = [&](const tavtest::Message& m) {
    if (m.kind == PKG_MSG_RETRY && m.op == PKG_OP_WRITE) return PKG_IDOK;
    if (m.kind != PKG_MSG_INSERT_DISK) return tavtest::TestHost::DefaultAnswer(m);
    disks.push_back(tavtest::TestHost::NewDisk(capacity));
    memory.Insert('A', disks.back());
    return PKG_IDOK;
  };
  std::vector<PkgFileItem> items;
  uint32_t requiredKB = 0;
  for (const File& f : files) {
    PkgFileItem item = {};
    std::snprintf(item.name, sizeof item.name, "%s", f.name.c_str());
    item.date = f.date;
    item.time = f.time;
    item.size = uint32_t(f.data.size());
    items.push_back(item);
    requiredKB += PkgKilobytes(item.size);
  }
  uint8_t block[PKG_HEADER_BLOCK_SIZE] = {};
  PkgEncodeSummary(PkgSummary{uint16_t(files.size()), requiredKB}, block, sizeof block);
  PkgContext* c = PkgCreate(nullptr, "A:\\DEMO.PKG", PKG_SIGNATURE1, PKG_SIGNATURE2,
                            headerBlock ? block : nullptr, headerBlock ? sizeof block : 0);
  const Bytes list = PkgEncodeFileList(items);
  EXPECT_TRUE(PkgAddEntry(c, PKG_FILE_LIST_ENTRY, 1, list.data(), uint32_t(list.size())));
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_TRUE(PkgAddEntry(c, PkgFileEntryId(uint32_t(i)), 1, files[i].data.data(),
                            uint32_t(files[i].data.size())));
  PkgClose(c);
  std::vector<Bytes> volumes;
  for (const auto& d : disks) volumes.push_back(d->files["\\DEMO.PKG"].data);
  return volumes;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the person saw in one window, and what they pressed.
struct Seen {
  std::string caption;
  std::string text;
  bool operator==(const Seen& o) const { return caption == o.caption && text == o.text; }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "[" << s.caption << "] " << s.text;
}

// One answer of the person: the window they wait for (by caption), then an
// action of theirs (changing the disk, making room), then the button.
struct Step {
  std::string caption;
  int button;
  std::function<void(HWND window)> before = nullptr;
};

// The texts of a look window: the message box's text or the overwrite
// prompt's question.
std::string WindowText(HWND window) {
  HWND text = GetDlgItem(window, kMessageText);
  if (!text) text = GetDlgItem(window, UNPACK_OVERWRITE_QUESTION);
  return text ? person::TextOf(text) : person::TextOf(window);
}

HWND FindQuestion() {
  for (const char* caption : {"Unpackage", "Package"})
    if (HWND w = person::FindTopWindow(kLookDialog, caption, GetCurrentProcessId())) return w;
  return nullptr;
}

// The main window of the run: a plain top-level window that the driver
// disables and enables again.
HWND MainWindow() {
  static const ATOM atom = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "UnpackDriverTestMain";
    return RegisterClassA(&wc);
  }();
  (void)atom;
  HWND w = CreateWindowA("UnpackDriverTestMain", "Driver test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         10, 10, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  return w;
}

class DriverTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(looktest::UseLook(true));
    InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
  }
  void SetUp() override {
    root = std::string(TAV_BINARY_DIR) + "/tests/unpack/scratch/" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root + "/out");
    main = MainWindow();
  }
  void TearDown() override {
    DestroyWindow(main);
    DefineWineDrive('A', "", 0);
  }

  std::string Win(const std::string& unix) const { return WindowsPathOf(unix); }
  std::string Out(const std::string& name = "") const {
    return Win(root + "/out") + (name.empty() ? "" : "\\" + name);
  }
  // The package as one volume on the fixed drive.
  std::string PutPackage(const std::vector<File>& files, bool headerBlock = true) {
    const std::string path = Win(root) + "\\DEMO.PKG";
    WriteBytes(path, PackageVolumes(files, UINT32_MAX, headerBlock).at(0));
    return path;
  }

  // Runs `run` on this thread while the person answers the steps in order.
  // Any further question is recorded and answered the way out (No to All, No,
  // Cancel, OK), so that a run that asks more than expected still ends.
  void WithPerson(const std::vector<Step>& steps, const std::function<void()>& run) {
    std::atomic<bool> finished{false};
    std::thread person([&] {
      for (const Step& step : steps) {
        std::string error;
        HWND w = nullptr;
        person::WaitUntil([&] {
          w = person::FindTopWindow(kLookDialog, step.caption.c_str(), GetCurrentProcessId());
          return w != nullptr || finished;
        });
        if (!w) {
          problems.push_back("no window " + std::string(kLookDialog) + " \"" + step.caption + "\"");
          return;
        }
        person::WaitUntil([&] { return person::FocusOf(w) != nullptr; });
        seen.push_back({step.caption, WindowText(w)});
        if (step.before) step.before(w);
        const std::string pressed = person::PressButton(w, step.button);
        if (!pressed.empty()) problems.push_back(pressed);
      }
      while (!finished) {
        HWND w = nullptr;
        if (!person::WaitUntil([&] { return (w = FindQuestion()) != nullptr || finished; }) ||
            !w)
          continue;
        seen.push_back({person::TextOf(w), WindowText(w)});
        problems.push_back("unexpected: " + WindowText(w));
        for (int id : {UNPACK_OVERWRITE_NO_TO_ALL, IDNO, IDCANCEL, IDOK})
          if (GetDlgItem(w, id) && IsWindowEnabled(GetDlgItem(w, id))) {
            PostMessageA(w, WM_COMMAND, id, 0);
            break;
          }
        person::WaitUntilGone(w);
      }
    });
    run();
    finished = true;
    person.join();
  }

  // A run of UnpackPackage with the person's answers; what it returned.
  BOOL Unpack(const std::string& package, const std::string& destination,
              const std::vector<Step>& steps) {
    BOOL result = FALSE;
    WithPerson(steps, [&] { result = UnpackPackage(main, package.c_str(), destination.c_str()); });
    EXPECT_TRUE(IsWindowEnabled(main)) << "the main window stayed disabled";
    EXPECT_EQ(nullptr, person::FindTopWindow(kLookDialog, "Package Status", GetCurrentProcessId()))
        << "the status window stayed";
    return result;
  }

  std::string root;
  HWND main = nullptr;
  std::vector<Seen> seen;
  std::vector<std::string> problems;
};

const Step kCompleted = {"Unpackage", IDOK};
const Seen kCompletedSeen = {"Unpackage", "Unpackage Completed."};
const Seen kCancelledSeen = {"Unpackage", "Unpackaging of files was cancelled."};

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * 7 + seed) ^ (i >> 9));
  return b;
}

// The time of last change that Windows gives the file.
FILETIME LastWrite(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

FILETIME ListTime(uint16_t date, uint16_t time) {
  FILETIME local, utc;
  DosDateTimeToFileTime(date, time, &local);
  LocalFileTimeToFileTime(&local, &utc);
  return utc;
}

// The meter as it stands while a window of the run is up.
struct Meter {
  LONG range = -1, position = -1;
};
Meter ReadMeter() {
  HWND status = person::FindTopWindow(kLookDialog, "Package Status", GetCurrentProcessId());
  HWND meter = status ? GetDlgItem(status, UNPACK_METER) : nullptr;
  return {LONG(SendMessageA(meter, PMM_GETRANGE, 0, 0)), LONG(SendMessageA(meter, PMM_GETPOS, 0, 0))};
}

TEST_F(DriverTest, WritesEveryFileWithItsDateAndCountsStartedKilobytes) {
  const std::vector<File> files = {
      {"ONE.TXT", Pattern(1, 1), 0x2A6F, 0x6C2E},                      // 1 KB
      {"K.DAT", Pattern(1024, 2), 0x1021, 0x0000},                     // 1 KB
      {"K1.DAT", Pattern(1025, 3), 0x3B9F, 0xBF7D},                    // 2 KB
      {"EMPTY", {}, 0x2A6F, 0x0001},                                   // 0 KB
      {"BLOCKS.BIN", tavtest::NoiseBytes(3 * 16384 + 100, 4), 0x4C21, 0x8421},  // 16+16+16+1
      {"\xC9T\xC9.TXT", tavtest::TextBytes(5000, 5), 0x2A70, 0x6C2E},  // 5 KB
      {"LAST", Pattern(10, 6), 0x2A6F, 0x6C2E},                        // 1 KB, asked for
  };
  const std::string package = PutPackage(files);
  WriteBytes(Out("LAST"), Pattern(3, 9));
  Meter atLast;
  const std::vector<Step> steps = {
      {"Unpackage", UNPACK_OVERWRITE_YES, [&](HWND) { atLast = ReadMeter(); }}, kCompleted};
  EXPECT_TRUE(Unpack(package, Out(), steps));
  EXPECT_EQ((std::vector<Seen>{{"Unpackage", "File " + Out("LAST") +
                                                 " already exists.\r\n\r\nWould you like to overwrite this file?"},
                               kCompletedSeen}),
            seen);
  EXPECT_TRUE(problems.empty()) << problems.front();
  // 1 + 1 + 2 + 0 + 49 + 5 + 1 in all; all but the last file's done.
  EXPECT_EQ(59, atLast.range);
  EXPECT_EQ(58, atLast.position);
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.data, ReadBytes(Out(f.name)));
    const FILETIME want = ListTime(f.date, f.time), got = LastWrite(Out(f.name));
    EXPECT_EQ(want.dwLowDateTime, got.dwLowDateTime);
    EXPECT_EQ(want.dwHighDateTime, got.dwHighDateTime);
  }
  EXPECT_EQ(files.size(), size_t(std::distance(fs::directory_iterator(root + "/out"),
                                               fs::directory_iterator())))
      << "a temporary file stayed";
}

}  // namespace
