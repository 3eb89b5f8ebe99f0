// A JPEG picture decoded with libjpeg into 8-bit RGB pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vcl {

// The picture could not be decoded: not a JPEG, damaged (libjpeg warned), too large or of a
// colour space that has no RGB form.
class EJPEGError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TJPEGImage {
public:
    // Each side at most this many pixels; larger pictures are refused before any pixel memory is
    // taken.
    static constexpr int kMaxSide = 4096;

    // Decodes the whole picture or throws EJPEGError and keeps the previous one.
    void LoadFromMemory(const uint8_t* data, size_t size);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Rows top to bottom, three bytes (red, green, blue) a pixel, no padding.
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace vcl
