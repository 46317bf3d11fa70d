// A memory device context over a 32-bit top-down DIB whose pixels a test can
// read back exactly.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Canvas {
public:
    Canvas(int width, int height, COLORREF background) : width_(width), height_(height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                                   nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        Fill(background);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    // Takes the bitmap out of the canvas's device context, for a caller that
    // selects it elsewhere; the pixels stay readable.
    void Deselect() { SelectObject(dc_, old_); }
    HBITMAP bitmap() const { return bitmap_; }

    void Fill(COLORREF color) {
        for (int i = 0; i < width_ * height_; ++i) bits_[i] = ToPixel(color);
    }
    void Set(int x, int y, COLORREF color) { bits_[y * width_ + x] = ToPixel(color); }
    // The pixels, top-down, as 0x00RRGGBB.
    const DWORD* Bits() const {
        GdiFlush();
        return bits_;
    }
    COLORREF At(int x, int y) const {
        GdiFlush();
        const DWORD p = bits_[y * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

    // One character a pixel: the letter of the first of the colours it has, or
    // '?' for a colour not listed.
    std::vector<std::string> Map(const std::vector<std::pair<char, COLORREF>>& legend) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) {
                char c = '?';
                for (const auto& entry : legend)
                    if (At(x, y) == entry.second) {
                        c = entry.first;
                        break;
                    }
                row += c;
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    static DWORD ToPixel(COLORREF c) {
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    DWORD* bits_ = nullptr;
};
