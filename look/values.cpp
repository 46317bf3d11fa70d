// What the three look classes' windows share: the record in the window word,
// the look messages and the colour sources. One table says, for every number
// of LM_GETVALUE and LM_SETVALUE, which class has it and where it lies in that
// class's record; another gives each class's members of LookColors and the
// colour sources it follows. The dialog, the text button and the visual frame
// thus keep one meaning for every number and answer by one procedure.
#include <cstddef>

#include "look/internal.h"

namespace {

// How a setting sits in its field of a window's record.
enum class Form : BYTE {
    Color,         // a COLORREF
    SurfaceColor,  // a COLORREF that takes the place of the bitmap at `bitmap`
    Bitmap,        // an HBITMAP, its size in the ints at `width` and `height`
    Source,        // a ColorSource in the low 3 bits of a BYTE of flags
    Flag,          // a bool that any nonzero value sets
    FlagIfOne,     // a bool that only the value 1 sets
    Colors,        // the class's colour group, set from a LookColors record
};

struct Value {
    BYTE classIndex;
    Form form;
    WORD field;          // offsets in the class's record
    bool frame = false;  // shown on the dialog's frame, which is repainted at once
    WORD bitmap = 0;
    WORD width = 0, height = 0;
};

// By setting number; the groups of whole records (22 to 24) and the
// dialog's drawing flag are class settings only, no window's.
constexpr Value kValues[] = {
    {LOOK_CLASS_DIALOG, Form::Color, offsetof(DialogLook, Lower)},
    {LOOK_CLASS_DIALOG, Form::SurfaceColor, offsetof(DialogLook, Upper), false,
     offsetof(DialogLook, upperBitmap)},
    {LOOK_CLASS_DIALOG, Form::Bitmap, offsetof(DialogLook, upperBitmap), false, 0,
     offsetof(DialogLook, bitmapWidth), offsetof(DialogLook, bitmapHeight)},
    {LOOK_CLASS_DIALOG, Form::Color, offsetof(DialogLook, Highlight), true},
    {LOOK_CLASS_DIALOG, Form::Color, offsetof(DialogLook, Shadow), true},
    {LOOK_CLASS_DIALOG, Form::Color, offsetof(DialogLook, Text)},
    {LOOK_CLASS_DIALOG, Form::Source, offsetof(DialogLook, flags), true},
    {LOOK_CLASS_TXTBTN, Form::Color, offsetof(TxtBtnState, Face)},
    {LOOK_CLASS_TXTBTN, Form::Bitmap, offsetof(TxtBtnState, FaceBitmap), false, 0,
     offsetof(TxtBtnState, FaceBitmapWidth), offsetof(TxtBtnState, FaceBitmapHeight)},
    {LOOK_CLASS_TXTBTN, Form::Color, offsetof(TxtBtnState, Highlight)},
    {LOOK_CLASS_TXTBTN, Form::Color, offsetof(TxtBtnState, Shadow)},
    {LOOK_CLASS_TXTBTN, Form::Color, offsetof(TxtBtnState, Text)},
    {LOOK_CLASS_TXTBTN, Form::Source, offsetof(TxtBtnState, ColorSource)},
    {LOOK_CLASS_TXTBTN, Form::FlagIfOne, offsetof(TxtBtnState, ParentBitmap)},
    {LOOK_CLASS_TXTBTN, Form::Flag, offsetof(TxtBtnState, EmphasizeText)},
    {LOOK_CLASS_VISUAL, Form::Color, offsetof(VisualState, Highlight)},
    {LOOK_CLASS_VISUAL, Form::Color, offsetof(VisualState, Shadow)},
    {LOOK_CLASS_VISUAL, Form::Color, offsetof(VisualState, Text)},
    {LOOK_CLASS_VISUAL, Form::Source, offsetof(VisualState, ColorSource)},
    {LOOK_CLASS_DIALOG, Form::Colors, 0, true},
    {LOOK_CLASS_TXTBTN, Form::Colors, 0},
    {LOOK_CLASS_VISUAL, Form::Colors, 0},
};
static_assert(sizeof kValues / sizeof kValues[0] == VisualColors + 1, "one row per number");

// Where a record keeps each member of LookColors; NONE where its class has
// none. The text button's face is its Lower.
constexpr WORD NONE = 0xFFFF;
struct Colors {
    WORD lower, upper, highlight, shadow, text;
};
struct Class {
    Colors colors;
    LRESULT unknown;  // LM_GETVALUE's answer for a number the class lacks
    BOOL erase;       // LM_SETVALUE invalidates the window with erasing
    BYTE source;      // the number of its ColorSource setting
    BYTE follows;     // the sources it follows, as bits 1 << ColorSource
};
constexpr BYTE FROM_PARENT = 1 << ColorSourceParent, FROM_WINDOW = 1 << ColorSourceWindow,
               FROM_BUTTON = 1 << ColorSourceButton;
constexpr Class kClasses[LOOK_CLASS_COUNT] = {
    {{offsetof(DialogLook, Lower), offsetof(DialogLook, Upper), offsetof(DialogLook, Highlight),
      offsetof(DialogLook, Shadow), offsetof(DialogLook, Text)},
     -1,
     TRUE,
     DialogColorSource,
     FROM_WINDOW | FROM_BUTTON},
    {{offsetof(TxtBtnState, Face), NONE, offsetof(TxtBtnState, Highlight),
      offsetof(TxtBtnState, Shadow), offsetof(TxtBtnState, Text)},
     0,
     FALSE,
     TxtBtnColorSource,
     FROM_PARENT | FROM_BUTTON},
    {{NONE, NONE, offsetof(VisualState, Highlight), offsetof(VisualState, Shadow),
      offsetof(VisualState, Text)},
     static_cast<LONG>(-1),
     FALSE,
     VisualColorSource,
     FROM_PARENT | FROM_WINDOW | FROM_BUTTON},
};

// Each member of LookColors beside the place of its field in a record.
struct Member {
    WORD Colors::*field;
    COLORREF LookColors::*color;
};
constexpr Member kMembers[] = {
    {&Colors::lower, &LookColors::Lower},         {&Colors::upper, &LookColors::Upper},
    {&Colors::highlight, &LookColors::Highlight}, {&Colors::shadow, &LookColors::Shadow},
    {&Colors::text, &LookColors::Text},
};

template <typename T>
T& FieldOf(void* record, WORD offset) {
    return *reinterpret_cast<T*>(static_cast<BYTE*>(record) + offset);
}
template <typename T>
const T& FieldOf(const void* record, WORD offset) {
    return *reinterpret_cast<const T*>(static_cast<const BYTE*>(record) + offset);
}

void StoreRecordColors(int classIndex, void* record, const LookColors& colors) {
    const Colors& fields = kClasses[classIndex].colors;
    for (const Member& m : kMembers)
        if (fields.*m.field != NONE) FieldOf<COLORREF>(record, fields.*m.field) = colors.*m.color;
}

void FillColors(int classIndex, const void* record, LookColors* colors) {
    const Colors& fields = kClasses[classIndex].colors;
    for (const Member& m : kMembers)
        if (fields.*m.field != NONE) colors->*m.color = FieldOf<COLORREF>(record, fields.*m.field);
}

LookColors SystemLookColors(BYTE source) {
    if (source == ColorSourceWindow) {
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        return {window, GetSysColor(COLOR_APPWORKSPACE), window, window,
                GetSysColor(COLOR_WINDOWTEXT)};
    }
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    return {face, face, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW),
            GetSysColor(COLOR_BTNTEXT)};
}

void TakeParentColors(HWND hwnd, int classIndex, void* record) {
    LookColors colors = {};
    FillColors(classIndex, record, &colors);
    SendMessageA(GetParent(hwnd), LM_GETCOLORS, 0, reinterpret_cast<LPARAM>(&colors));
    StoreRecordColors(classIndex, record, colors);
}

// The class's row for a number; null for a number of another class.
const Value* Find(int classIndex, WPARAM number) {
    if (number >= sizeof kValues / sizeof kValues[0]) return nullptr;
    const Value& v = kValues[number];
    return v.classIndex == classIndex ? &v : nullptr;
}

LRESULT GetValue(const LookWindowClass& cls, void* record, WPARAM number) {
    const Value* v = Find(cls.classIndex, number);
    if (!v || v->form == Form::Colors)
        return cls.getOther ? cls.getOther(record, number) : kClasses[cls.classIndex].unknown;
    switch (v->form) {
    case Form::Bitmap: return LookValueOfHandle(FieldOf<HBITMAP>(record, v->field));
    case Form::Source: return FieldOf<BYTE>(record, v->field) & CVF_SOURCE_MASK;
    case Form::Flag:
    case Form::FlagIfOne: return FieldOf<bool>(record, v->field);
    default: return FieldOf<COLORREF>(record, v->field);
    }
}

// False when the value is refused and nothing may be repainted.
bool SetField(int classIndex, void* record, const Value& v, LPARAM lParam) {
    const DWORD value = static_cast<DWORD>(lParam);
    switch (v.form) {
    case Form::Color: FieldOf<COLORREF>(record, v.field) = value; break;
    case Form::SurfaceColor:
        FieldOf<COLORREF>(record, v.field) = value;
        FieldOf<HBITMAP>(record, v.bitmap) = nullptr;
        break;
    case Form::Bitmap: {
        HBITMAP bitmap = LookBitmapOfValue(value);
        int width = 0, height = 0;
        if (bitmap && !LookDescribeBitmap(bitmap, &width, &height)) return false;  // not a bitmap
        FieldOf<HBITMAP>(record, v.field) = bitmap;
        FieldOf<int>(record, v.width) = width;
        FieldOf<int>(record, v.height) = height;
        break;
    }
    case Form::Source: {
        BYTE& flags = FieldOf<BYTE>(record, v.field);
        flags = static_cast<BYTE>((flags & ~CVF_SOURCE_MASK) | (value & CVF_SOURCE_MASK));
        break;
    }
    case Form::Flag: FieldOf<bool>(record, v.field) = value != 0; break;
    case Form::FlagIfOne: FieldOf<bool>(record, v.field) = value == 1; break;
    case Form::Colors:
        if (auto* colors = reinterpret_cast<const LookColors*>(lParam))
            StoreRecordColors(classIndex, record, *colors);
        break;
    }
    return true;
}

void SetValue(HWND hwnd, const LookWindowClass& cls, void* record, WPARAM number, LPARAM lParam) {
    if (const Value* v = Find(cls.classIndex, number)) {
        if (!SetField(cls.classIndex, record, *v, lParam)) return;
        if (v->frame && cls.frameChanged) cls.frameChanged(hwnd, record);
    } else if (cls.setOther) {
        cls.setOther(hwnd, record, number, lParam);
    }
    InvalidateRect(hwnd, nullptr, kClasses[cls.classIndex].erase);
}

int RecordWord(int classIndex) {
    switch (classIndex) {
    case LOOK_CLASS_DIALOG: return DLG_WW_LOOK;
    case LOOK_CLASS_TXTBTN: return lookGlobals.btnWndExtraBase;
    default: return VIS_WW_STATE;
    }
}

}  // namespace

void RefreshLookColors(HWND hwnd, int classIndex, void* record) {
    const Class& c = kClasses[classIndex];
    const BYTE source = FieldOf<BYTE>(record, kValues[c.source].field) & CVF_SOURCE_MASK;
    if (!(c.follows & (1 << source))) return;
    if (source == ColorSourceParent)
        TakeParentColors(hwnd, classIndex, record);
    else
        StoreRecordColors(classIndex, record, SystemLookColors(source));
}

void* LookRecordOf(HWND hwnd, int classIndex) {
    return reinterpret_cast<void*>(GetWindowLongPtrA(hwnd, RecordWord(classIndex)));
}

void KeepLookRecord(HWND hwnd, int classIndex, void* record) {
    SetWindowLongPtrA(hwnd, RecordWord(classIndex), reinterpret_cast<LONG_PTR>(record));
}

LRESULT LookWindowProc(const LookWindowClass& cls, HWND hwnd, UINT message, WPARAM wParam,
                       LPARAM lParam) {
    void* record = nullptr;
    if (message == WM_NCCREATE) {
        if (!cls.create(hwnd, reinterpret_cast<CREATESTRUCTA*>(lParam))) return 0;
    } else {
        record = LookRecordOf(hwnd, cls.classIndex);
    }
    switch (message) {
    case LM_GETCOLORS:
        if (record && lParam) {
            if (cls.refresh)
                cls.refresh(hwnd, record);
            else
                RefreshLookColors(hwnd, cls.classIndex, record);
            FillColors(cls.classIndex, record, reinterpret_cast<LookColors*>(lParam));
        }
        return 0;
    case LM_GETVALUE:
        return record ? GetValue(cls, record, wParam) : kClasses[cls.classIndex].unknown;
    case LM_SETVALUE:
        if (record) SetValue(hwnd, cls, record, wParam, lParam);
        return 0;
    default: return cls.handle(hwnd, record, message, wParam, lParam);
    }
}
