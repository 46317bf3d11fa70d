// Registration of the look's three window classes.
#include "tests/look/test_settings_fixture.h"

namespace {

class LookClassesTest : public LookProfileTest {
protected:
    static WNDCLASSEXA ClassInfo(HINSTANCE instance, const char* name) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        EXPECT_TRUE(GetClassInfoExA(instance, name, &wc)) << name;
        return wc;
    }
};

TEST_F(LookClassesTest, RegistersTheThreeClassesWithTheirShapes) {
    ASSERT_TRUE(RegisterLookClasses());
    const HINSTANCE self = GetModuleHandleA(nullptr);

    const WNDCLASSEXA dialog = ClassInfo(self, LOOK_DIALOG_CLASS);
    EXPECT_EQ(dialog.style, static_cast<UINT>(CS_GLOBALCLASS | CS_DBLCLKS));
    EXPECT_EQ(dialog.cbClsExtra, 24);
    // The dialog manager's bytes, then the record's slot at byte 34.
    EXPECT_EQ(dialog.cbWndExtra, DLGWINDOWEXTRA + 4 + static_cast<int>(sizeof(void*)));
    EXPECT_EQ(dialog.hbrBackground, nullptr);
    EXPECT_EQ(dialog.hCursor, LoadCursor(nullptr, IDC_ARROW));

    const WNDCLASSEXA visual = ClassInfo(self, LOOK_VISUAL_CLASS);
    EXPECT_EQ(visual.style, static_cast<UINT>(CS_GLOBALCLASS));
    EXPECT_EQ(visual.cbClsExtra, 16);
    EXPECT_EQ(visual.cbWndExtra, static_cast<int>(sizeof(void*)));
}

// The text button's class values and its record follow the system button's
// own extra bytes, each count made even.
TEST_F(LookClassesTest, TheTextButtonsExtraBytesFollowTheSystemButtons) {
    ASSERT_TRUE(RegisterLookClasses());
    const WNDCLASSEXA button = ClassInfo(nullptr, "button");
    const WNDCLASSEXA txtBtn = ClassInfo(GetModuleHandleA(nullptr), LOOK_TXTBTN_CLASS);
    const int clsBase = (button.cbClsExtra + 1) & ~1;
    const int wndBase = (button.cbWndExtra + 1) & ~1;
    EXPECT_EQ(lookGlobals.btnClsExtraBase, clsBase);
    EXPECT_EQ(lookGlobals.btnWndExtraBase, wndBase);
    EXPECT_EQ(txtBtn.cbClsExtra, clsBase + 24);
    EXPECT_EQ(txtBtn.cbWndExtra, wndBase + static_cast<int>(sizeof(void*)));
    EXPECT_EQ(txtBtn.style, static_cast<UINT>(CS_GLOBALCLASS));
    EXPECT_EQ(lookGlobals.buttonProc, button.lpfnWndProc);
    // The values are stored from the base on: the face colour at base + 4, the
    // face bitmap at base + 20, the last value.
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnColorFace), GetSysColor(COLOR_BTNFACE));
    ASSERT_TRUE(SetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnBitmapFace, 0x1234));
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnBitmapFace), 0x1234u);
}

TEST_F(LookClassesTest, ASecondRegistrationRegistersNothing) {
    ASSERT_TRUE(RegisterLookClasses());
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogColorLower, RGB(1, 2, 3)));
    EXPECT_TRUE(RegisterLookClasses());
    EXPECT_EQ(GetLookSetting(LOOK_DIALOG_CLASS, DialogColorLower), RGB(1, 2, 3))
        << "the class was not registered anew";
}

TEST_F(LookClassesTest, AClassWithARejectedRecordIsNotRegistered) {
    VisualSettings visual = {0, 0, 0, 4};
    EXPECT_FALSE(RegisterLookClass(LOOK_CLASS_VISUAL, "TavUnpkg.Test", CS_GLOBALCLASS, &visual));
    EXPECT_FALSE(IsRegistered("TavUnpkg.Test"));
    visual.ColorSource = ColorSourceOwn;
    EXPECT_FALSE(RegisterLookClass(3, "TavUnpkg.Test", CS_GLOBALCLASS, &visual));
    EXPECT_FALSE(IsRegistered("TavUnpkg.Test"));
    EXPECT_TRUE(RegisterLookClass(LOOK_CLASS_VISUAL, "TavUnpkg.Test", CS_GLOBALCLASS, &visual));
    EXPECT_TRUE(IsRegistered("TavUnpkg.Test"));
    UnregisterClassA("TavUnpkg.Test", GetModuleHandleA(nullptr));
}

// Refuses the creation of every window of one class, as a system out of
// resources would: the class's values cannot be stored, so its registration
// fails.
class RefusedWindows {
public:
    explicit RefusedWindows(const char* className) {
        refusedClass_ = className;
        hook_ = SetWindowsHookExA(WH_CBT, Refuse, nullptr, GetCurrentThreadId());
    }
    ~RefusedWindows() { UnhookWindowsHookEx(hook_); }

private:
    static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            char name[64];
            if (GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name) &&
                lstrcmpiA(name, refusedClass_) == 0)
                return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static const char* refusedClass_;
    HHOOK hook_;
};
const char* RefusedWindows::refusedClass_;

TEST_F(LookClassesTest, AFailedRegistrationUndoesTheClassesItRegistered) {
    for (const char* refused : {LOOK_VISUAL_CLASS, LOOK_TXTBTN_CLASS, LOOK_DIALOG_CLASS}) {
        {
            RefusedWindows hook(refused);
            EXPECT_FALSE(RegisterLookClasses()) << refused;
        }
        for (const char* name : {LOOK_DIALOG_CLASS, LOOK_TXTBTN_CLASS, LOOK_VISUAL_CLASS})
            EXPECT_FALSE(IsRegistered(name)) << name << " after refusing " << refused;
    }
    // The next call starts again.
    EXPECT_TRUE(RegisterLookClasses());
}

TEST_F(LookClassesTest, AClassRegisteredBeforeIsKept) {
    ASSERT_TRUE(RegisterLookClasses());
    UnregisterClassA(LOOK_VISUAL_CLASS, GetModuleHandleA(nullptr));
    {
        RefusedWindows hook(LOOK_VISUAL_CLASS);
        EXPECT_FALSE(RegisterLookClasses());
    }
    // Only what the failed call registered is undone.
    EXPECT_TRUE(IsRegistered(LOOK_DIALOG_CLASS));
    EXPECT_TRUE(IsRegistered(LOOK_TXTBTN_CLASS));
    EXPECT_FALSE(IsRegistered(LOOK_VISUAL_CLASS));
}

}  // namespace
