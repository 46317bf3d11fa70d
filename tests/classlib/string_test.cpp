// The class layer's string class: searches, parts, and buffers written in
// place, zeros inside included.
#include <gtest/gtest.h>

#include <cstring>

#include "classlib/classlib.h"

namespace {

TEST(CString, FindsCharactersFromEitherEnd) {
    // Counted from 0, the colon is at 1 and the backslashes are at 2 and 6, so the two search
    // directions give different answers.
    const CString path("A:\\DIR\\PRES.PKG");
    EXPECT_EQ(path.Find(':'), 1);
    EXPECT_EQ(path.Find('\\'), 2);
    EXPECT_EQ(path.ReverseFind('\\'), 6);
    EXPECT_EQ(path.Find('~'), -1);
    EXPECT_EQ(path.ReverseFind('~'), -1);
    EXPECT_EQ(CString().Find('a'), -1);
}

struct PartCase {
    int first, count;
    const char* part;
};

// A start below 0 counts as 0 without shortening the count, so -2, 3 gives "abc" and not "a". A
// count past the end is cut, a negative one gives nothing, and so does a start at or past the end.
TEST(CString, PartsAreCutToTheString) {
    const CString text("abcdef");
    const PartCase cases[] = {
        {0, 3, "abc"}, {2, 2, "cd"},   {4, 10, "ef"}, {6, 1, ""},
        {9, 1, ""},    {-2, 3, "abc"}, {1, -1, ""},   {0, 6, "abcdef"},
    };
    for (const PartCase& c : cases)
        EXPECT_STREQ(text.Mid(c.first, c.count), c.part) << c.first << ", " << c.count;
    EXPECT_STREQ(text.Left(4), "abcd");
    EXPECT_STREQ(text.Left(99), "abcdef");
    EXPECT_STREQ(text.Left(-1), "");
}

TEST(CString, ABufferWrittenInPlaceTakesTheLengthGiven) {
    CString s("old");
    char* buffer = s.GetBuffer(10);
    // Seven bytes: the six of the string, two zeros among them, and the literal's own terminator.
    std::memcpy(buffer, "ab\0cd\0", 7);
    s.ReleaseBuffer(6);
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(s), "ab\0cd\0", 7), 0);

    buffer = s.GetBuffer(20);
    std::strcpy(buffer, "a path");
    // Without a length the string ends at the first zero, so this form does not suit data with
    // zeros inside.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_STREQ(s, "a path");

    // A smaller request leaves the string as it is.
    EXPECT_STREQ(s.GetBuffer(2), "a path");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "a path");
}

TEST(CString, BuildsAndCompares) {
    CString s;
    EXPECT_TRUE(s.IsEmpty());
    s = "C:\\DATA";
    s += '\\';
    s += "SUB";
    EXPECT_TRUE(s == "C:\\DATA\\SUB");
    EXPECT_TRUE(s != "C:\\DATA");
    EXPECT_EQ(s.GetAt(2), '\\');
    // A null pointer counts as the empty string, in assignment as in construction.
    s = nullptr;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(CString(nullptr), "");
    s = "x";
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
}

}  // namespace
