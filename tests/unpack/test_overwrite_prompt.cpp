// The overwrite prompt on the Wine desktop, answered as a person would: by
// its four buttons, by Enter, and not by Escape or Close.
#include <gtest/gtest.h>

#include "tests/look/test_dialog_support.h"
#include "unpack/unpack.h"

using namespace looktest;

namespace {

constexpr char kPath[] = "C:\\PRESENT\\SLIDES\\TITLE.PRS";
constexpr char kCaption[] = "Unpackage";

class OverwritePromptTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(UseLook(true));
    InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
  }
  // Asks about the file while a person acts on the prompt.
  int Ask(const char* path, std::function<void(Person&, HWND)> act) {
    Person person([&](Person& p) {
      HWND prompt = p.WaitFor(LOOK_DIALOG_CLASS, kCaption);
      if (!prompt) return;
      question = TextOf(GetDlgItem(prompt, UNPACK_OVERWRITE_QUESTION));
      act(p, prompt);
    });
    const int answer = AskOverwrite(nullptr, path);
    person.Join();
    failures = person.failures;
    return answer;
  }
  std::string question;
  std::vector<std::string> failures;
};

class ButtonTest : public OverwritePromptTest, public testing::WithParamInterface<int> {};

TEST_P(ButtonTest, EachButtonIsItsAnswer) {
  const int id = GetParam();
  const int answer = Ask(kPath, [id](Person& p, HWND prompt) { p.Click(GetDlgItem(prompt, id)); });
  ASSERT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(answer, id);
  EXPECT_EQ(question, std::string("File ") + kPath +
                          " already exists.\r\n\r\nWould you like to overwrite this file?");
}

INSTANTIATE_TEST_SUITE_P(Answers, ButtonTest,
                         testing::Values(UNPACK_OVERWRITE_YES, UNPACK_OVERWRITE_NO,
                                         UNPACK_OVERWRITE_YES_TO_ALL, UNPACK_OVERWRITE_NO_TO_ALL));

// Escape and Close arrive as Cancel, which the prompt ignores; the Enter
// typed after them is what ends it.
TEST_F(OverwritePromptTest, EscapeAndCloseDoNothing) {
  const int answer = Ask(kPath, [](Person& p, HWND prompt) {
    p.Key(VK_ESCAPE);
    PostMessageA(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
    p.Key(VK_RETURN);
  });
  ASSERT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(answer, UNPACK_OVERWRITE_NO);
}

struct EnterCase {
  const char* name;
  int tabs;
  int focus;  // where the focus is then
  int answer;
};

class EnterTest : public OverwritePromptTest, public testing::WithParamInterface<EnterCase> {};

// The prompt opens with the focus on "&Yes" and "&No" as its default: Enter
// presses "&No". Tab moves the focus along the four buttons and makes the
// one it reaches the default, which Enter then presses.
TEST_P(EnterTest, EnterPressesTheDefaultOrTheButtonTabbedTo) {
  const EnterCase& c = GetParam();
  int focus = 0;
  const int answer = Ask(kPath, [&c, &focus](Person& p, HWND) {
    for (int i = 0; i < c.tabs; ++i) {
      HWND before = p.Focus();
      p.Key(VK_TAB);
      const DWORD start = GetTickCount();
      while (p.Focus() == before && GetTickCount() - start < 5000) Sleep(5);
    }
    focus = GetDlgCtrlID(p.Focus());
    p.Key(VK_RETURN);
  });
  ASSERT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(focus, c.focus);
  EXPECT_EQ(answer, c.answer);
}

const EnterCase kEnterCases[] = {
    {"AtFirst", 0, UNPACK_OVERWRITE_YES, UNPACK_OVERWRITE_NO},
    {"OnNo", 1, UNPACK_OVERWRITE_NO, UNPACK_OVERWRITE_NO},
    {"OnYesToAll", 2, UNPACK_OVERWRITE_YES_TO_ALL, UNPACK_OVERWRITE_YES_TO_ALL},
    {"OnNoToAll", 3, UNPACK_OVERWRITE_NO_TO_ALL, UNPACK_OVERWRITE_NO_TO_ALL},
    {"BackOnYes", 4, UNPACK_OVERWRITE_YES, UNPACK_OVERWRITE_YES},
};

INSTANTIATE_TEST_SUITE_P(Focus, EnterTest, testing::ValuesIn(kEnterCases),
                         [](const testing::TestParamInfo<EnterCase>& info) {
                           return info.param.name;
                         });

// The name is an argument of the question, not part of its format.
TEST_F(OverwritePromptTest, APercentSignInThePathIsShownUnchanged) {
  const char path[] = "C:\\100% DONE\\%s%d.TXT";
  const int answer = Ask(path, [](Person& p, HWND) { p.Char('y'); });
  ASSERT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(question, std::string("File ") + path +
                          " already exists.\r\n\r\nWould you like to overwrite this file?");
  EXPECT_EQ(answer, UNPACK_OVERWRITE_YES);
}

// The lines the question takes as its static control draws it, and whether
// they fit the control.
bool FitsItsControl(HWND control, const std::string& text) {
  RECT client, needed;
  GetClientRect(control, &client);
  needed = client;
  HDC hdc = GetDC(control);
  HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  DrawTextA(hdc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(hdc, old);
  ReleaseDC(control, hdc);
  return needed.right <= client.right && needed.bottom <= client.bottom;
}

struct LongPathCase {
  const char* name;
  const char* path;
  const char* head;  // what the question shows of the path: its start
  const char* tail;  // and its end
};

class LongPathTest : public OverwritePromptTest, public testing::WithParamInterface<LongPathCase> {};

// A path too long for the prompt's lines is shortened in its middle: the
// question below it stays in sight, the start of the path and its file name
// are shown as they are, percent signs and ampersands too.
TEST_P(LongPathTest, IsShortenedInTheMiddleAndTheQuestionStays) {
  const LongPathCase& c = GetParam();
  bool fits = false;
  const int answer = Ask(c.path, [&](Person& p, HWND prompt) {
    fits = FitsItsControl(GetDlgItem(prompt, UNPACK_OVERWRITE_QUESTION),
                          TextOf(GetDlgItem(prompt, UNPACK_OVERWRITE_QUESTION)));
    p.Char('n');
  });
  ASSERT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(answer, UNPACK_OVERWRITE_NO);
  EXPECT_TRUE(fits) << question;
  const std::string start = std::string("File ") + c.head;
  const std::string end =
      std::string(c.tail) + " already exists.\r\n\r\nWould you like to overwrite this file?";
  EXPECT_EQ(question.compare(0, start.size(), start), 0) << question;
  ASSERT_GE(question.size(), end.size());
  EXPECT_EQ(question.compare(question.size() - end.size(), end.size(), end), 0) << question;
  EXPECT_NE(question.find("..."), std::string::npos) << question;
}

const LongPathCase kLongPaths[] = {
    {"WithSpaces",
     "C:\\PRESENTATIONS\\QUARTERLY REVIEW 1994\\REGIONAL SALES\\SLIDES\\SUMMARY.PRS", "C:\\PRES",
     "\\SUMMARY.PRS"},
    {"WithoutSpaces",
     "C:\\PRESENTATIONS\\QUARTERLYREVIEW1994\\REGIONALSALES\\NORTHWEST\\SLIDES\\ARCHIVE\\SUMMARY.PRS",
     "C:\\PRES", "\\SUMMARY.PRS"},
    {"PercentAndAmpersand",
     "C:\\100% DONE\\SALES & MARKETING\\QUARTERLY REVIEW 1994\\REGIONAL SALES\\%s%d R&D.PRS",
     "C:\\100% DONE", "\\%s%d R&D.PRS"},
    // A file name too long for the lines by itself keeps its end.
    {"LongName",
     "C:\\PRESENT\\AN EXCEPTIONALLY LONG FILE NAME OF THE KIND A LATER SYSTEM ALLOWS, FOR THE "
     "QUARTERLY REVIEW OF ALL REGIONAL SALES.PRS",
     "C:\\", "REGIONAL SALES.PRS"},
};

INSTANTIATE_TEST_SUITE_P(Paths, LongPathTest, testing::ValuesIn(kLongPaths),
                         [](const testing::TestParamInfo<LongPathCase>& info) {
                           return info.param.name;
                         });

// -1 when the question cannot be loaded, or the dialog cannot be made.
TEST_F(OverwritePromptTest, WithoutItsTextOrTemplateTheAnswerIsMinusOne) {
  HMODULE templatesOnly = LoadLibraryA("unpack_templates_only.dll");
  ASSERT_NE(templatesOnly, nullptr);
  ASSERT_NE(FindResourceA(templatesOnly, MAKEINTRESOURCEA(1048), MAKEINTRESOURCEA(5)), nullptr);
  char probe[8];
  ASSERT_EQ(LoadStringA(templatesOnly, UNPACK_IDS_FILE_EXISTS, probe, sizeof probe), 0);
  InitUnpackWindows(templatesOnly, FALSE);
  EXPECT_EQ(AskOverwrite(nullptr, kPath), -1);
  InitUnpackWindows(GetModuleHandleA("ntdll.dll"), FALSE);
  EXPECT_EQ(AskOverwrite(nullptr, kPath), -1);
  InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
  FreeLibrary(templatesOnly);
}

}  // namespace
