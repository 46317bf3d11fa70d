// --encoding: the names of a package made on an MS-DOS or Windows system of
// another code page, listed, shown, tested and extracted as the system
// spells them;
// a name with a byte that is no character of the code page is refused.
#include "tests/cli/harness.h"

#include <filesystem>

namespace tavtest {
namespace {

namespace fs = std::filesystem;

struct EncodingCase {
    const char* what;
    const char* encoding;  // nullptr: the default
    std::string name;      // in the package, in that code page
    std::string shown;     // as the system spells it (UTF-8)
};

class EncodingTest : public CliTest, public ::testing::WithParamInterface<EncodingCase> {
protected:
    // The command with --encoding, when the case gives one.
    std::vector<std::string> Args(std::vector<std::string> args) const {
        if (GetParam().encoding != nullptr)
            args.insert(args.end(), {"--encoding", GetParam().encoding});
        return args;
    }
};

TEST_P(EncodingTest, NamesAreListedTestedAndWrittenAsTheSystemSpellsThem) {
    const EncodingCase& c = GetParam();
    PutVolumes("demo.pkg",
               Package({{"PLAIN.TXT", 0, 0, 5}, {c.name.c_str(), 0, 0, 6}}, {"plain", "named!"}));
    const RunResult list = Run(Args({"list", "demo.pkg"}));
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("  " + c.shown + "\n"), std::string::npos) << list.out;

    const RunResult json = Run(Args({"list", "demo.pkg", "--json"}));
    EXPECT_NE(json.out.find("{\"name\":\"" + c.shown + "\",\"size\":6"), std::string::npos)
        << json.out;

    const RunResult info = Run(Args({"info", "demo.pkg", "--json"}));
    EXPECT_NE(info.out.find("\"name\":\"" + c.shown + "\""), std::string::npos) << info.out;

    const RunResult test = Run(Args({"test", "demo.pkg"}));
    EXPECT_EQ(test.status, 0) << test.err;
    EXPECT_EQ(test.out, "PLAIN.TXT: OK\n" + c.shown + ": OK\nAll 2 files are OK.\n");

    const RunResult extract = Run(Args({"extract", "demo.pkg", "-C", "out", "--yes", "-q"}));
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(ReadFile(Path("out/" + c.shown)), "named!");
    EXPECT_EQ(ReadFile(Path("out/PLAIN.TXT")), "plain");
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, EncodingTest,
    ::testing::Values(
        EncodingCase{"default_1252", nullptr, "CAF\xC9.TXT", "CAF\xC3\x89.TXT"},
        EncodingCase{"same_bytes_in_1252", "1252", "\xCF\xD0\xC8\xC2\xC5\xD2.TXT",
                     "\xC3\x8F\xC3\x90\xC3\x88\xC3\x82\xC3\x85\xC3\x92.TXT"},
        // MS-DOS's own: é and É, then ø, where 437 has ¢.
        EncodingCase{"oem_437", "437", "CAF\x90.\x82", "CAF\xC3\x89.\xC3\xA9"},
        EncodingCase{"oem_850", "850", "S\x9BR.TXT", "S\xC3\xB8R.TXT"},
        EncodingCase{"oem_437_not_850", "437", "S\x9BR.TXT", "S\xC2\xA2R.TXT"},
        // Windows's Central European, Cyrillic and Greek.
        EncodingCase{"central_european_1250", "1250", "\x8Akoda.\xE8s", "\xC5\xA0koda.\xC4\x8Ds"},
        EncodingCase{"cyrillic_1251", "1251", "\xCF\xD0\xC8\xC2\xC5\xD2.TXT",
                     "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.TXT"},
        EncodingCase{"greek_1253", "1253", "\xC1\xD8.TXT", "\xCE\x91\xCE\xA8.TXT"},
        // Vietnamese, whose conversion holds a character back in case a
        // combining one follows: the name's last is still there.
        EncodingCase{"vietnamese_1258", "1258", "\xD0\xC3.\xF0", "\xC4\x90\xC4\x82.\xC4\x91"},
        EncodingCase{"vietnamese_cp1258", "CP1258", "\xD0.TXT", "\xC4\x90.TXT"},
        // Names the system's conversion gives: the code page's number after a
        // prefix, and one of another family.
        EncodingCase{"cp_prefix", "cp1251", "\xE4\xE0.TXT", "\xD0\xB4\xD0\xB0.TXT"},
        EncodingCase{"koi8_r", "KOI8-R", "\xD0\xD2\xC9\xD7\xC5\xD4",
                     "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}),
    [](const auto& info) { return std::string(info.param.what); });

// The other way: a name the system's spelling does not take back to the same
// bytes (a byte that is no character of the code page) is refused with the
// 1021 text, and nothing is written for it.
struct RefusedCase {
    const char* what;
    const char* encoding;
    std::string name;
    std::string shown;
};

class RefusedNameTest : public CliTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedNameTest, EndsTheExtraction) {
    const RefusedCase& c = GetParam();
    PutVolumes("demo.pkg",
               Package({{"FIRST.TXT", 0, 0, 5}, {c.name.c_str(), 0, 0, 4}}, {"first", "evil"}));
    const RunResult r =
        Run({"extract", "demo.pkg", "-C", "out", "--yes", "--encoding", c.encoding});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File name " + c.shown + " is not a valid file name."), std::string::npos)
        << r.err;
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(Path("out")))
        written.push_back(e.path().filename());
    EXPECT_EQ(written, std::vector<std::string>{"FIRST.TXT"});
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, RefusedNameTest,
    ::testing::Values(RefusedCase{"undefined_in_1251", "1251", "A\x98.TXT", "A?.TXT"},
                      RefusedCase{"undefined_in_1253", "1253", "\xD2.TXT", "?.TXT"},
                      // ISO-8859-5 gives 0x80-0x9F the C1 controls.
                      RefusedCase{"c1_control", "ISO-8859-5", "A\x9B.TXT", "A?.TXT"},
                      // Bytes that are no UTF-8: one '?' for each character meant.
                      RefusedCase{"utf8_beyond_10ffff", "UTF-8", "A\xF4\x90\x80\x80.TXT", "A?.TXT"},
                      RefusedCase{"utf8_five_bytes", "UTF-8", "A\xF8\x88\x80\x80\x80.TXT",
                                  "A?.TXT"},
                      RefusedCase{"utf8_overlong_slash", "utf8",
                                  "..\xC0\xAF"
                                  "A.TXT",
                                  "..?A.TXT"},
                      // 437's superscript 2 (0xFD): in the system's spelling a
                      // device of Windows, COM2.
                      RefusedCase{"device_in_437", "437", "COM\xFD", "COM\xC2\xB2"}),
    [](const auto& info) { return std::string(info.param.what); });

// Whatever bytes a name holds, in whatever code page it is read, every
// output of list, info, test and extract, lines and JSON, is UTF-8 with no
// control character: a byte that is no character of the code page (in UTF-8:
// a form beyond U+10FFFF, the five and six bytes of old, an overlong form, a
// surrogate, a sequence cut short) is '?', one for each character meant,
// and the file is not written.
struct HostileCase {
    const char* what;
    const char* encoding;
    std::string name;   // in the package
    std::string shown;  // in list's lines
};

class HostileNameTest : public CliTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileNameTest, EveryOutputIsUtf8WithoutControls) {
    const HostileCase& c = GetParam();
    PutVolumes("demo.pkg",
               Package({{"FIRST.TXT", 0, 0, 5}, {c.name.c_str(), 0, 0, 4}}, {"first", "evil"}));
    const std::vector<std::vector<std::string>> runs = {
        {"list", "demo.pkg"},
        {"list", "demo.pkg", "--json"},
        {"info", "demo.pkg"},
        {"info", "demo.pkg", "--json"},
        {"test", "demo.pkg"},
        {"test", "demo.pkg", "--json"},
        {"extract", "demo.pkg", "-C", "out", "--yes"},
        {"extract", "demo.pkg", "-C", "json", "--yes", "--json"},
    };
    for (std::vector<std::string> args : runs) {
        args.insert(args.end(), {"--encoding", c.encoding});
        std::string what;
        for (const std::string& a : args) what += a + " ";
        const RunResult r = Run(args);
        ExpectCleanOutput(r, what);
        if (args[0] == "list" && args[2] != "--json") {
            EXPECT_NE(r.out.find("  " + c.shown + "\n"), std::string::npos) << r.out;
        }
    }
    // No such name is written: it is no character's, or a control's.
    for (const char* into : {"out", "json"}) {
        std::vector<std::string> written;
        for (const auto& e : fs::directory_iterator(Path(into)))
            written.push_back(e.path().filename());
        EXPECT_EQ(written, std::vector<std::string>{"FIRST.TXT"}) << into;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(
        HostileCase{"beyond_10ffff", "UTF-8", "A\xF4\x90\x80\x80.TXT", "A?.TXT"},
        HostileCase{"lead_f5", "UTF-8", "A\xF5\x80\x80\x80.TXT", "A?.TXT"},
        HostileCase{"five_bytes", "UTF-8", "A\xF8\x88\x80\x80\x80.TXT", "A?.TXT"},
        HostileCase{"six_bytes", "UTF-8", "A\xFC\x84\x80\x80\x80\x80.TXT", "A?.TXT"},
        HostileCase{"fe_ff", "UTF-8", "A\xFE\xFF.TXT", "A??.TXT"},
        HostileCase{"overlong", "UTF-8", "A\xC0\xAF\xE0\x80\xAF.TXT", "A??.TXT"},
        HostileCase{"surrogates", "UTF-8", "A\xED\xA0\x80\xED\xBF\xBF.TXT", "A??.TXT"},
        HostileCase{"cut_short", "UTF-8", "A\xE2\x82.\xF0\x9F\x98", "A?.?"},
        HostileCase{"continuations_alone", "UTF-8", "A\x80\xBF.TXT", "A?.TXT"},
        HostileCase{"c1_csi", "UTF-8",
                    "A\xC2\x9B"
                    "2J.TXT",
                    "A?2J.TXT"},
        HostileCase{"c1_in_iso_8859_1", "ISO-8859-1", "A\x9B\x85.TXT", "A??.TXT"},
        HostileCase{"escape", "1252", "A\x1B[2J.TXT", "A\\x1B[2J.TXT"},
        HostileCase{"undefined_in_1252", "1252", "A\x81\x8D\x8F\x90\x9D.TXT", "A?????.TXT"}),
    [](const auto& info) { return std::string(info.param.what); });

// A path is bytes too: one given that is no UTF-8, or holds a C1 control,
// is said with those bytes escaped, and in JSON as U+FFFD and the control's
// escape.
TEST_F(CliTest, APathOfAnyBytesIsSaidInUtf8WithoutControls) {
    TAV_SKIP_UNDER_WINE("a Windows path is characters, never bytes");
    const std::string name = "\xFF\xF4\x90\x80\x80\xC2\x9B.pkg";
    PutVolumes(name, Package({{"FIRST.TXT", 0, 0, 5}}, {"first"}));
    const RunResult text = Run({"info", name});
    ExpectCleanOutput(text, "info");
    EXPECT_NE(text.out.find("/\\xFF\\xF4\\x90\\x80\\x80\\xC2\\x9B.pkg\n"), std::string::npos)
        << text.out;
    const RunResult json = Run({"info", name, "--json"});
    ExpectCleanOutput(json, "info --json");
    EXPECT_NE(json.out.find("/\\ufffd\\ufffd\\u009b.pkg\""), std::string::npos) << json.out;
    const RunResult missing = Run({"list", "\xFE\x9B.pkg"});
    ExpectCleanOutput(missing, "list of a missing package");
    EXPECT_NE(missing.err.find("\\xFE\\x9B.pkg"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace tavtest
