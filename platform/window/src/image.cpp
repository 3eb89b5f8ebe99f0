// Icons and bitmaps of the layer, and image lists.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "window/image.h"
#include "window/image_list.h"
#include "window/resources.h"
#include "window/win_app.h"

namespace {

// Keeps icons and bitmaps in one process-wide table and hands out their addresses as handles.
// Creating an image moves it into the table, and destroying the handle removes and frees it, with
// a mutex guarding each access. CBitmap owns one such handle, while CImageList stores its own
// pixel copies of equal size cut from bitmaps or icons.
struct Images {
    std::mutex mutex;
    std::map<const void*, std::unique_ptr<KrlImage>> images;
};

Images& TheImages() {
    static Images images;
    return images;
}

void* Keep(KrlImage image) {
    auto held = std::make_unique<KrlImage>(std::move(image));
    // Read before held is moved into the table. The address stays valid as the key because the
    // image itself does not move.
    void* handle = held.get();
    Images& images = TheImages();
    std::lock_guard lock(images.mutex);
    images.images.emplace(handle, std::move(held));
    return handle;
}

bool Drop(const void* handle) {
    Images& images = TheImages();
    std::lock_guard lock(images.mutex);
    // An unknown or already dropped handle erases nothing and gives false.
    return images.images.erase(handle) > 0;
}

}  // namespace

const KrlImage* KrlImageOf(const void* handle) {
    Images& images = TheImages();
    // The lock covers only the lookup; the returned pointer is good until the handle is destroyed.
    std::lock_guard lock(images.mutex);
    auto it = images.images.find(handle);
    return it == images.images.end() ? nullptr : it->second.get();
}

HICON KrlCreateIcon(KrlImage image) {
    return static_cast<HICON>(Keep(std::move(image)));
}

HBITMAP KrlCreateBitmap(KrlImage image) {
    return Keep(std::move(image));
}

BOOL DestroyIcon(HICON icon) {
    return Drop(icon) ? TRUE : FALSE;
}

BOOL DeleteObject(void* object) {
    return Drop(object) ? TRUE : FALSE;
}

CBitmap::~CBitmap() {
    DeleteObject();
}

BOOL CBitmap::LoadBitmap(UINT id) {
    // The old bitmap goes first, so after a failed load the object is empty.
    DeleteObject();
    m_hObject = LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0);
    if (m_hObject == nullptr) {
        m_hObject = LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0);
    }
    return m_hObject != nullptr ? TRUE : FALSE;
}

BOOL CBitmap::Attach(HBITMAP bitmap) {
    if (m_hObject != nullptr || bitmap == nullptr) {
        return FALSE;
    }
    m_hObject = bitmap;
    return TRUE;
}

HBITMAP CBitmap::Detach() {
    HBITMAP bitmap = m_hObject;
    m_hObject = nullptr;
    return bitmap;
}

BOOL CBitmap::DeleteObject() {
    // Detaching first leaves the member null, so the destructor has nothing left to delete.
    HBITMAP bitmap = Detach();
    return bitmap != nullptr ? ::DeleteObject(bitmap) : FALSE;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int /*grow*/) {
    if (cx <= 0 || cy <= 0) {
        return FALSE;
    }
    cx_ = cx;
    cy_ = cy;
    flags_ = flags;
    images_.clear();
    // A negative count would turn into a huge size_t, hence the lower bound of 0.
    images_.reserve(static_cast<size_t>(std::max(initial, 0)));
    return TRUE;
}

// The bitmap is cut into cx-wide images from the left; with ILC_MASK, pixels of the mask colour
// become transparent.
int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    const KrlImage* source = bitmap != nullptr ? KrlImageOf(bitmap->m_hObject) : nullptr;
    if (cx_ == 0 || source == nullptr || source->height != cy_ || source->width < cx_) {
        return -1;
    }
    int first = GetImageCount();
    // Only full widths are taken: a bitmap 50 wide with cx_ 16 gives images at 0, 16 and 32, and
    // the last two columns are dropped. The index of the first new image is returned.
    for (int left = 0; left + cx_ <= source->width; left += cx_) {
        KrlImage image;
        image.width = cx_;
        image.height = cy_;
        image.pixels.reserve(static_cast<size_t>(cx_ * cy_));
        for (int y = 0; y < cy_; ++y) {
            for (int x = 0; x < cx_; ++x) {
                COLORREF pixel = source->pixels[static_cast<size_t>(y * source->width + left + x)];
                bool masked = (flags_ & ILC_MASK) != 0 && pixel == mask;
                image.pixels.push_back(masked ? KRL_TRANSPARENT_PIXEL : pixel);
            }
        }
        images_.push_back(std::move(image));
    }
    return first;
}

int CImageList::Add(HICON icon) {
    const KrlImage* source = KrlImageOf(icon);
    if (cx_ == 0 || source == nullptr || source->width != cx_ || source->height != cy_) {
        return -1;
    }
    // The pixels are copied, so the icon may be destroyed afterwards.
    images_.push_back(*source);
    return GetImageCount() - 1;
}

const KrlImage* CImageList::Image(int index) const {
    // The pointer refers into the vector, so adding or clearing images can invalidate it.
    return index >= 0 && index < GetImageCount() ? &images_[static_cast<size_t>(index)] : nullptr;
}

BOOL CImageList::DeleteImageList() {
    images_.clear();
    // A zero width makes both Add methods fail until Create is called again.
    cx_ = cy_ = 0;
    return TRUE;
}
