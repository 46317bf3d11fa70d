// Names in the code pages of MS-DOS and Windows and their UTF-8, for the
// tests of both platforms' conversions: each way, and a character that the
// code page lacks.
#ifndef TAV_TESTS_SUPPORT_CODE_PAGES_H
#define TAV_TESTS_SUPPORT_CODE_PAGES_H

#include <string>
#include <vector>

namespace tavtest {

struct CodePageCase {
    const char* name;   // as --encoding takes it
    unsigned number;    // Windows's number of it
    std::string bytes;  // a name in the code page
    std::string utf8;   // the same name in UTF-8
};

inline const std::vector<CodePageCase>& CodePageCases() {
    static const std::vector<CodePageCase> cases = {
        {"CP1252", 1252, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"CP437", 437, "CAF\x90.\x82 \xB0", "CAF\xC3\x89.\xC3\xA9 \xE2\x96\x91"},
        {"CP850", 850, "S\x9BR \xD5", "S\xC3\xB8R \xC4\xB1"},
        {"CP1250", 1250, "\x8Akoda \xE8", "\xC5\xA0koda \xC4\x8D"},
        {"CP1251", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"CP1253", 1253, "\xC1\xD8 \xE1", "\xCE\x91\xCE\xA8 \xCE\xB1"},
    };
    return cases;
}

// A character of none of them (U+4E2D).
constexpr const char* kUtf8NotInAnyCodePage = "\xE4\xB8\xAD";

}  // namespace tavtest

#endif  // TAV_TESTS_SUPPORT_CODE_PAGES_H
