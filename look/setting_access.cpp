// Reading, changing and saving a registered class's settings by number. The
// class is reached through a temporary window of it; windows that exist keep
// their own copies and do not see the change.
#include "look/internal.h"

namespace {

// How a setting sits in its class value.
enum class Form : BYTE {
    Color,        // a colour, stored and read as it is
    UpperColor,   // the dialog's upper colour, absent while it is a bitmap
    UpperBitmap,  // the dialog's upper bitmap, absent while it is a colour
    FaceBitmap,   // the text button's face bitmap
    Source,       // the low 3 bits of a flags value
    Bit15,        // a flag in bit 15 of a flags value
    Bit14,        // a flag in bit 14 of a flags value
    Group,        // several settings at once
};

struct Place {
    BYTE classIndex;
    BYTE offset;  // for the text button, from lookGlobals.btnClsExtraBase
    Form form;
};

constexpr Place kPlaces[LookSettingCount] = {
    {LOOK_CLASS_DIALOG, DLG_CV_LOWER, Form::Color},
    {LOOK_CLASS_DIALOG, DLG_CV_UPPER, Form::UpperColor},
    {LOOK_CLASS_DIALOG, DLG_CV_UPPER, Form::UpperBitmap},
    {LOOK_CLASS_DIALOG, DLG_CV_HIGHLIGHT, Form::Color},
    {LOOK_CLASS_DIALOG, DLG_CV_SHADOW, Form::Color},
    {LOOK_CLASS_DIALOG, DLG_CV_TEXT, Form::Color},
    {LOOK_CLASS_DIALOG, DLG_CV_FLAGS, Form::Source},
    {LOOK_CLASS_TXTBTN, TXB_CV_FACE, Form::Color},
    {LOOK_CLASS_TXTBTN, TXB_CV_BITMAP, Form::FaceBitmap},
    {LOOK_CLASS_TXTBTN, TXB_CV_HIGHLIGHT, Form::Color},
    {LOOK_CLASS_TXTBTN, TXB_CV_SHADOW, Form::Color},
    {LOOK_CLASS_TXTBTN, TXB_CV_TEXT, Form::Color},
    {LOOK_CLASS_TXTBTN, TXB_CV_FLAGS, Form::Source},
    {LOOK_CLASS_TXTBTN, TXB_CV_FLAGS, Form::Bit15},
    {LOOK_CLASS_TXTBTN, TXB_CV_FLAGS, Form::Bit14},
    {LOOK_CLASS_VISUAL, VIS_CV_HIGHLIGHT, Form::Color},
    {LOOK_CLASS_VISUAL, VIS_CV_SHADOW, Form::Color},
    {LOOK_CLASS_VISUAL, VIS_CV_TEXT, Form::Color},
    {LOOK_CLASS_VISUAL, VIS_CV_SOURCE, Form::Source},
    {LOOK_CLASS_DIALOG, 0, Form::Group},
    {LOOK_CLASS_TXTBTN, 0, Form::Group},
    {LOOK_CLASS_VISUAL, 0, Form::Group},
    {LOOK_CLASS_DIALOG, 0, Form::Group},
    {LOOK_CLASS_TXTBTN, 0, Form::Group},
    {LOOK_CLASS_VISUAL, 0, Form::Group},
    {LOOK_CLASS_DIALOG, DLG_CV_FLAGS, Form::Bit14},
};

// The members of each group (19 to 24), in the order they are saved.
struct Members {
    BYTE count;
    BYTE numbers[8];
};
constexpr Members kGroups[] = {
    {5,
     {DialogColorLower, DialogColorUpper, DialogColorHighlight, DialogColorShadow,
      DialogColorText}},
    {4, {TxtBtnColorFace, TxtBtnColorHighlight, TxtBtnColorShadow, TxtBtnColorText}},
    {3, {VisualColorHighlight, VisualColorShadow, VisualColorText}},
    {8,
     {DialogBitmapUpper, DialogColorSource, DialogDrawNUI, DialogColorLower, DialogColorUpper,
      DialogColorHighlight, DialogColorShadow, DialogColorText}},
    {8,
     {TxtBtnBitmapFace, TxtBtnColorSource, TxtBtnBitmapSource, TxtBtnEmphasizeText, TxtBtnColorFace,
      TxtBtnColorHighlight, TxtBtnColorShadow, TxtBtnColorText}},
    {4, {VisualColorSource, VisualColorHighlight, VisualColorShadow, VisualColorText}},
};

constexpr int kValueCounts[LOOK_CLASS_COUNT] = {6, 6, 4};

// The string-table id of a single setting's profile key: the keys stand in
// the order of the settings, but for the switch, which follows them.
UINT KeyId(int number) {
    return number == DialogDrawNUI ? LOOK_IDS_DIALOG_DRAW_NUI
                                   : static_cast<UINT>(LOOK_IDS_DIALOG_COLOR_LOWER + number);
}

int ClassBase(int classIndex) {
    return classIndex == LOOK_CLASS_TXTBTN ? lookGlobals.btnClsExtraBase : 0;
}
int OffsetOf(const Place& p) { return ClassBase(p.classIndex) + p.offset; }
int FlagsOffset(const Place& p) { return ClassBase(p.classIndex); }

// A temporary window of one class, for as long as the class is worked on.
class ClassWindow {
public:
    explicit ClassWindow(LPCSTR className) : hwnd_(CreateLookTempWindow(className)) {}
    ~ClassWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    ClassWindow(const ClassWindow&) = delete;
    ClassWindow& operator=(const ClassWindow&) = delete;
    explicit operator bool() const { return hwnd_ != nullptr; }
    DWORD Get(int offset) const { return GetClassValue(hwnd_, offset); }
    void Set(int offset, DWORD value) const { SetClassValue(hwnd_, offset, value); }
    void SetBit(int offset, DWORD bit, bool on) const {
        DWORD flags = Get(offset);
        Set(offset, on ? flags | bit : flags & ~bit);
    }

private:
    HWND hwnd_;
};

DWORD ReadSetting(const ClassWindow& w, int number) {
    const Place& p = kPlaces[number];
    const DWORD value = w.Get(OffsetOf(p));
    switch (p.form) {
    case Form::UpperColor:
        return (w.Get(DLG_CV_FLAGS) & DLG_CVF_UPPERBITMAP) ? static_cast<DWORD>(-1) : value;
    case Form::UpperBitmap: return (w.Get(DLG_CV_FLAGS) & DLG_CVF_UPPERBITMAP) ? value : 0;
    case Form::Source: return value & CVF_SOURCE_MASK;
    case Form::Bit15: return (value & 0x8000) ? 1 : 0;
    case Form::Bit14: return (value & 0x4000) ? 1 : 0;
    default: return value;
    }
}

// Bitmap handles are never written: a bitmap setting is saved as 0, or not
// at all while the surface it stands for is in use.
BOOL SaveSetting(const ClassWindow& w, LPCSTR section, int number) {
    const Place& p = kPlaces[number];
    const UINT key = KeyId(number);
    switch (p.form) {
    case Form::Color: return WriteProfileValue(section, key, ReadSetting(w, number), PROFILE_COLOR);
    case Form::UpperColor:
        if (w.Get(DLG_CV_FLAGS) & DLG_CVF_UPPERBITMAP) return TRUE;
        return WriteProfileValue(section, key, ReadSetting(w, number), PROFILE_COLOR);
    case Form::UpperBitmap: return WriteProfileValue(section, key, 0, PROFILE_INTEGER);
    case Form::FaceBitmap:
        if (w.Get(FlagsOffset(p)) & TXB_CVF_FACEBITMAP) return TRUE;
        return WriteProfileValue(section, key, 0, PROFILE_INTEGER);
    default: return WriteProfileValue(section, key, ReadSetting(w, number), PROFILE_INTEGER);
    }
}

void StoreColors(const ClassWindow& w, int number, const LookColors& c) {
    if (number == DialogColors) {
        if (!(w.Get(DLG_CV_FLAGS) & DLG_CVF_UPPERBITMAP)) w.Set(DLG_CV_UPPER, c.Upper);
        w.Set(DLG_CV_LOWER, c.Lower);
        w.Set(DLG_CV_HIGHLIGHT, c.Highlight);
        w.Set(DLG_CV_SHADOW, c.Shadow);
        w.Set(DLG_CV_TEXT, c.Text);
    } else if (number == TxtBtnColors) {
        const int b = lookGlobals.btnClsExtraBase;
        w.Set(b + TXB_CV_FACE, c.Lower);
        w.Set(b + TXB_CV_HIGHLIGHT, c.Highlight);
        w.Set(b + TXB_CV_SHADOW, c.Shadow);
        w.Set(b + TXB_CV_TEXT, c.Text);
    } else {
        w.Set(VIS_CV_HIGHLIGHT, c.Highlight);
        w.Set(VIS_CV_SHADOW, c.Shadow);
        w.Set(VIS_CV_TEXT, c.Text);
    }
}

bool IsSetting(int number) { return number >= 0 && number < LookSettingCount; }

}  // namespace

DWORD GetLookSetting(LPCSTR className, int number) {
    if (!IsSetting(number)) return static_cast<DWORD>(-1);
    if (kPlaces[number].form == Form::Group) return 0;
    ClassWindow w(className);
    if (!w) return static_cast<DWORD>(-1);
    return ReadSetting(w, number);
}

BOOL SetLookSetting(LPCSTR className, int number, LONG_PTR value) {
    if (!IsSetting(number)) return FALSE;
    const Place& p = kPlaces[number];
    DWORD values[6];
    const bool wholeRecord = number >= DialogAll && number <= VisualAll;
    if (wholeRecord &&
        !BuildClassValues(p.classIndex, reinterpret_cast<const void*>(value), values))
        return FALSE;
    if (number == DialogBitmapUpper && static_cast<DWORD>(value) == 0) return FALSE;
    if (p.form == Form::Source && (value < 0 || value > 7)) return FALSE;

    ClassWindow w(className);
    if (!w) return FALSE;
    const DWORD v = static_cast<DWORD>(value);
    switch (p.form) {
    case Form::Color:
    case Form::FaceBitmap: w.Set(OffsetOf(p), v); break;
    case Form::UpperColor:
    case Form::UpperBitmap:
        w.SetBit(DLG_CV_FLAGS, DLG_CVF_UPPERBITMAP, p.form == Form::UpperBitmap);
        w.Set(DLG_CV_UPPER, v);
        break;
    case Form::Source: w.Set(OffsetOf(p), (w.Get(OffsetOf(p)) & ~CVF_SOURCE_MASK) | v); break;
    case Form::Bit15: w.SetBit(OffsetOf(p), 0x8000, v != 0); break;
    case Form::Bit14: {
        bool on = v != 0;
        if (number == DialogDrawNUI) {
            const DWORD mode = v == DrawNUIColorOnly ? lookGlobals.colorDisplay : v;
            on = mode == DrawNUIOn;
        }
        w.SetBit(OffsetOf(p), 0x4000, on);
        break;
    }
    case Form::Group:
        if (wholeRecord) {
            const int base = ClassBase(p.classIndex);
            for (int i = 0; i < kValueCounts[p.classIndex]; ++i) w.Set(base + 4 * i, values[i]);
        } else {
            StoreColors(w, number, *reinterpret_cast<const LookColors*>(value));
        }
        break;
    }
    return TRUE;
}

BOOL SaveLookSetting(LPCSTR className, int number) {
    if (!IsSetting(number)) return FALSE;
    char section[LOOK_NAME_CHARS];
    if (!LoadLookName(LOOK_IDS_SECTION, section)) return FALSE;
    ClassWindow w(className);
    if (!w) return FALSE;
    if (kPlaces[number].form != Form::Group) return SaveSetting(w, section, number);
    // Every member is saved, even after one has failed.
    const Members& group = kGroups[number - DialogColors];
    BOOL all = TRUE;
    for (int i = 0; i < group.count; ++i)
        if (!SaveSetting(w, section, group.numbers[i])) all = FALSE;
    return all;
}
