// The class layer's string class: a thin owner of its characters.
#include "classlib/classlib.h"

#include <algorithm>
#include <cstring>

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Mid(int first, int count) const {
    const int length = GetLength();
    first = std::clamp(first, 0, length);
    count = std::clamp(count, 0, length - first);
    return CString(text_.data() + first, count);
}

char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) text_.resize(static_cast<size_t>(minLength));
    return &text_[0];
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) newLength = static_cast<int>(std::strlen(text_.c_str()));
    text_.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

#ifdef _WIN32
bool CString::LoadString(unsigned id) {
    // A string-table text has at most 4097 characters with its zero.
    char text[4097];
    const int length = ::LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    text_.assign(text, static_cast<size_t>(length > 0 ? length : 0));
    return length > 0;
}
#endif
