// The Win32 host's conversions of a package's names, in a program whose
// manifest makes its narrow texts UTF-8 as tavpkg.exe's does: each way, a
// character the code page lacks, the names of code pages, and no
// look-alike put in for a character.
#include "package/hosts/win32/win32_host.h"
#include "tests/support/code_pages.h"

#include <gtest/gtest.h>

namespace {

using namespace tavtest;

TEST(CodePageTest, TheProgramsTextsAreUtf8) { ASSERT_EQ(GetACP(), UINT(CP_UTF8)); }

TEST(CodePageTest, TextsConvertInEveryCodePageBothWays) {
    for (const CodePageCase& c : CodePageCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Win32CodePageOf(c.name), c.number);
        EXPECT_EQ(c.utf8, Win32FromPackageText(c.bytes.c_str(), c.number));
        EXPECT_EQ(c.bytes, Win32ToPackageText(c.utf8.c_str(), c.number));
        EXPECT_EQ("a?b", Win32ToPackageText(
                             (std::string("a") + kUtf8NotInAnyCodePage + "b").c_str(), c.number));
    }
}

TEST(CodePageTest, BytesNoCharacterAndC1ControlsBecomeQuestionMarks) {
    EXPECT_EQ("A?.TXT", Win32FromPackageText("A\x81.TXT", 1252));  // no character in 1252
    EXPECT_EQ("A?.TXT", Win32FromPackageText("A\x98.TXT", 1251));
    EXPECT_EQ("?", Win32FromPackageText("\xD2", 1253));
    EXPECT_EQ("a?b", Win32FromPackageText("a\x9B"
                                          "b",
                                          28591));  // ISO-8859-1's C1
    // Bytes that are no UTF-8: one '?' for each character meant, as on
    // other systems, whatever this version of Windows counts.
    EXPECT_EQ("a?b?c?d", Win32FromPackageText("a\xF4\x90\x80\x80"
                                              "b\xF8\x88\x80\x80\x80"
                                              "c\xED\xA0\x80"
                                              "d",
                                              CP_UTF8));
    // A character that 1252 lacks is '?', never a look-alike: U+FF0F, the
    // full-width solidus, is no '/'.
    EXPECT_EQ("a?b", Win32ToPackageText("a\xEF\xBC\x8F"
                                        "b",
                                        1252));
}

TEST(CodePageTest, CodePagesByName) {
    const struct {
        const char* name;
        unsigned number;
    } cases[] = {
        {"437", 437},
        {"cp850", 850},
        {"IBM437", 437},
        {"windows-1251", 1251},
        {"ISO-8859-5", 28595},
        {"iso-8859-15", 28605},
        {"KOI8-R", 20866},
        {"UTF-8", CP_UTF8},
        {"nosuch", 0},
        {"", 0},
        {"99999", 0},
        {"ISO-8859-10", 0},
        {"CP", 0},
        {"ISO-8859-", 0},
        {"12345678901", 0},
        {"cp 850", 0},
    };
    for (const auto& k : cases) EXPECT_EQ(Win32CodePageOf(k.name), k.number) << k.name;
}

}  // namespace
