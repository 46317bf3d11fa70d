// The paths module: directories and names as the system separates them (on
// Windows by a backslash too, so that a name given as dir\A.TXT is A.TXT there),
// the plain names of the file list, and the room on a simulated disk. Run on
// both platforms.
#include "package/package.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PathsTest, DirectoriesAndNames) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* inFolder;
    } cases[] = {
        {"/a/b/C.PKG", "/a/b", "C.PKG", "/a/b/disk2/C.PKG"},
        {"/C.PKG", "/", "C.PKG", "/disk2/C.PKG"},
        {"C.PKG", ".", "C.PKG", "./disk2/C.PKG"},
        {"dir/", "dir", "", "dir/disk2/"},
#ifdef _WIN32
        {"A:\\DEMO.PKG", "A:", "DEMO.PKG", "A:\\disk2\\DEMO.PKG"},
        {"dir\\A.TXT", "dir", "A.TXT", "dir\\disk2\\A.TXT"},
        {"c:DEMO.PKG", "c:.", "DEMO.PKG", "c:disk2\\DEMO.PKG"},
        {"C:\\DIR/A.TXT", "C:\\DIR", "A.TXT", "C:\\DIR/disk2/A.TXT"},
#else
        {"C:DEMO.PKG", ".", "C:DEMO.PKG", "./disk2/C:DEMO.PKG"},
        // A backslash is a character of a name here.
        {"dir\\A.TXT", ".", "dir\\A.TXT", "./disk2/dir\\A.TXT"},
#endif
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(k.directory, PkgDirectoryOf(k.path));
        EXPECT_EQ(k.name, PkgNameOf(k.path));
        EXPECT_EQ(k.inFolder, PkgPathInFolder(k.path, "disk2"));
    }
}

TEST(PathsTest, NamesInADirectory) {
    const struct {
        const char* directory;
        const char* path;
    } cases[] = {
        {"out", "out/A.TXT"},
        {"out/", "out/A.TXT"},
        {"/", "/A.TXT"},
        {"a/b", "a/b/A.TXT"},
#ifdef _WIN32
        {"C:\\OUT", "C:\\OUT\\A.TXT"},
        {"C:\\", "C:\\A.TXT"},
        {"C:", "C:A.TXT"},
        {"C:\\OUT/SUB", "C:\\OUT/SUB/A.TXT"},
        {"out\\", "out\\A.TXT"},
#else
        {"out\\", "out\\/A.TXT"}, {"C:", "C:/A.TXT"},
#endif
    };
    for (const auto& k : cases) EXPECT_EQ(k.path, PkgPathIn(k.directory, "A.TXT")) << k.directory;
}

TEST(PathsTest, PlainNames) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {
        {"README.TXT", true},
        {"\xC9T\xC9", true},
        {"", false},
        {".", false},
        {"..", false},
        {"A:B", false},
        {"A\\B", false},
        {"A/B", false},
        {"A\x1F", false},
        {"A B", true},
        // Characters that no Windows name may hold.
        {"A\x7F", false},
        {"\x7F", false},
        {"A?", false},
        {"A*", false},
        {"A<B", false},
        {"A>B", false},
        {"A\"B", false},
        {"A|B", false},
        // Devices, in any case and with any extension; names that only begin
        // like one are files.
        {"CON", false},
        {"con", false},
        {"NUL.TXT", false},
        {"Prn.", false},
        {"AUX.A.B", false},
        {"COM1", false},
        {"com9.log", false},
        {"LPT1", false},
        {"LPT9.X", false},
        {"COM0", true},
        {"COM10", true},
        {"LPT", true},
        {"CONSOLE", true},
        {"NULL.TXT", true},
        {"XCON", true},
        {"CON_", true},
        // Windows drops spaces at the end and before the extension.
        {"NUL ", false},
        {"CON .TXT", false},
        {"com1  .log", false},
        {" NUL", true},
        {"NUL X", true},
        // Windows drops dots and spaces at the end of a name: these would be
        // made under another name, or be the directory itself or its parent.
        {"trail.", false},
        {"trail ", false},
        {"A.TXT.", false},
        {"A. ", false},
        {"...", false},
        {".. ", false},
        {". .", false},
        {" ", false},
        {".A", true},
        {"A..B", true},
        {" A", true},
        // The console's devices, and COM and LPT with a superscript digit
        // (code page 1252 and UTF-8), which Windows takes for 1 to 3.
        {"CONIN$", false},
        {"conout$", false},
        {"CONIN$.TXT", false},
        {"CONIN", true},
        {"CONOUT$X", true},
        {"COM\xB9", false},
        {"COM\xB2", false},
        {"lpt\xB3", false},
        {"LPT\xB2.TXT", false},
        {"COM\xC2\xB9", false},
        {"LPT\xC2\xB2.TXT", false},
        {"COM\xB9\xB9", true},
        {"COM\xBC", true},
        {"COM\xC2", true},
        {"COM\xC3\xB9", true},
        {"COM", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.plain, PkgIsPlainName(k.name));
    }
}

TEST(PathsTest, RoomOnASimulatedDisk) {
    EXPECT_EQ(1000u, PkgDiskRoom(1000, 0));
    EXPECT_EQ(1u, PkgDiskRoom(1000, 999));
    EXPECT_EQ(0u, PkgDiskRoom(1000, 1000));
    EXPECT_EQ(0u, PkgDiskRoom(1000, 5000));
    EXPECT_EQ(0u, PkgDiskRoom(1000, -1));
    EXPECT_EQ(UINT32_MAX - 10, PkgDiskRoom(UINT32_MAX, 10));
}

}  // namespace
