// CImageList: images of one size; bitmaps are cut into images of that width, and with a mask
// colour every pixel of that colour becomes transparent.
#pragma once

#include <vector>

#include "window/image.h"

constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILC_MASK = 0x0001;

class CBitmap {
public:
    HBITMAP m_hObject = nullptr;
    ~CBitmap();
    BOOL LoadBitmap(UINT id);  // from the resource chain
    BOOL Attach(HBITMAP bitmap);
    HBITMAP Detach();
    BOOL DeleteObject();
};

class CImageList {
public:
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Answers the index of the first image added, or -1 (bitmap missing or not cx high).
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(HICON icon);
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    const KrlImage* Image(int index) const;
    BOOL DeleteImageList();

private:
    int cx_ = 0;
    int cy_ = 0;
    UINT flags_ = 0;
    std::vector<KrlImage> images_;
};
