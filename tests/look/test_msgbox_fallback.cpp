// When the look cannot show the message box, the platform's box shows the
// same request; the look's registration is tried again at the next call.
// A program of its own, so that no other test has registered the classes.
#include <gtest/gtest.h>

#include "test_dialog_support.h"

using namespace looktest;

namespace {

constexpr char kCaption[] = "Unpackage";

// Shows a box and answers it with Enter in whichever window of the class
// comes; the failures name the window that never came.
int ShowAndAnswer(const char* expectedClass, std::vector<std::string>* failures) {
    Person person([expectedClass](Person& p) {
        if (p.WaitFor(expectedClass, kCaption)) p.Key(VK_RETURN);
    });
    char text[] = "Unable to open file C:\\PKG\\DATA.PKG.";
    const int result = LookMessageBox(nullptr, text, kCaption, MB_ICONHAND);
    person.Join();
    *failures = person.failures;
    return result;
}

TEST(MsgBoxFallback, ThePlatformsBoxStandsInAndRegistrationIsTriedAgain) {
    HINSTANCE program = GetModuleHandleA(nullptr);
    // A module without the program's string table or templates.
    HINSTANCE bare = GetModuleHandleA("ntdll.dll");
    char probe[8];
    ASSERT_EQ(LoadStringA(bare, LOOK_IDS_SECTION, probe, sizeof probe), 0);
    ASSERT_EQ(FindResourceA(bare, MAKEINTRESOURCEA(256), MAKEINTRESOURCEA(5)), nullptr);
    InitDialogLook(program, TRUE);
    std::vector<std::string> failures;

    // The look's settings cannot be read, so its classes cannot be registered.
    lookGlobals.hInstance = bare;
    EXPECT_EQ(ShowAndAnswer("#32770", &failures), IDOK);
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_FALSE(MsgBoxClassesReady);

    // The next call tries again, and the look's box comes.
    lookGlobals.hInstance = program;
    EXPECT_EQ(ShowAndAnswer(LOOK_DIALOG_CLASS, &failures), IDOK);
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_TRUE(MsgBoxClassesReady);

    // The classes are there but the dialog cannot be made: no template.
    lookGlobals.hInstance = bare;
    EXPECT_EQ(ShowAndAnswer("#32770", &failures), IDOK);
    EXPECT_EQ(failures, std::vector<std::string>{});
    lookGlobals.hInstance = program;
}

}  // namespace
