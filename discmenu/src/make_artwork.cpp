// Draws the disc menu's artwork: the 600 × 450 menu picture, with one entry under each click
// area of the form, and the 32 × 32 icon (a disc). Writes the picture as a JPEG file and both as
// C++ arrays. Usage: discmenu_make_artwork PICTURE.jpg ARTWORK.cpp
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "click_areas.h"
#include "glyphs.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 450;

struct Rgb {
    uint8_t r, g, b;
};

// Pixels lie row by row from the top, three bytes each in the order red, green, blue and without
// padding, so WriteJpeg can hand a row to the encoder as it stands. A new canvas is black, since
// the vector starts at zero.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height * 3) {}

    void Put(int x, int y, Rgb c) {
        // Fill, Text and Ring draw through Put, so this check clips them at the edges and keeps
        // the index below inside the vector.
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        uint8_t* p = &pixels_[static_cast<size_t>((y * width_ + x) * 3)];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    void Fill(int left, int top, int width, int height, Rgb c) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                Put(x, y, c);
    }
    // Capitals, digits and ". - /" at `scale` pixels a font pixel, one font pixel apart.
    void Text(int left, int top, const std::string& text, int scale, Rgb c) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char* const* rows = discmenu_art::Glyph(text[i]);
            // A character without a glyph still takes up its cell, because x0 is counted from the
            // index i and not from the glyphs drawn.
            if (rows == nullptr)
                continue;
            // At scale 2 a cell is (5 + 1) * 2 = 12 pixels wide, so the letters of "EXIT" start at
            // 0, 12, 24 and 36 from the left.
            const int x0 = left + static_cast<int>(i) * (discmenu_art::kGlyphWidth + 1) * scale;
            for (int gy = 0; gy < discmenu_art::kGlyphHeight; ++gy)
                for (int gx = 0; gx < discmenu_art::kGlyphWidth; ++gx)
                    if (rows[gy][gx] == '#')
                        Fill(x0 + gx * scale, top + gy * scale, scale, scale, c);
        }
    }
    // Compares squared distances, which avoids roots; both radii belong to the ring, and an inner
    // radius of 0 gives a full disc.
    void Ring(int cx, int cy, int outer, int inner, Rgb c) {
        for (int y = cy - outer; y <= cy + outer; ++y)
            for (int x = cx - outer; x <= cx + outer; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= outer * outer && d >= inner * inner)
                    Put(x, y, c);
            }
    }

    const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

Canvas DrawMenu() {
    Canvas canvas(kWidth, kHeight);
    // The background runs from {16, 36, 84} in the top row to {38, 92, 158} at y = 449, so no
    // channel overflows its byte.
    for (int y = 0; y < kHeight; ++y)
        canvas.Fill(0, y, kWidth, 1,
                    {static_cast<uint8_t>(16 + y / 20), static_cast<uint8_t>(36 + y / 8),
                     static_cast<uint8_t>(84 + y / 6)});
    const Rgb white{250, 250, 250};
    canvas.Text(40, 36, "SKYLANE GO N", 4, white);
    canvas.Text(40, 80, "802.11N WIRELESS USB 2.0 ADAPTER", 2, {190, 210, 240});
    canvas.Fill(40, 112, 514, 2, {120, 160, 220});
    // A disc beside the entries.
    canvas.Ring(130, 290, 92, 20, {196, 204, 214});
    // Later rings paint over the silver one: a thin groove, then a darker edge around the hole.
    // Inside radius 20 the background stays visible.
    canvas.Ring(130, 290, 60, 56, {150, 160, 175});
    canvas.Ring(130, 290, 26, 20, {120, 130, 145});
    // One entry under each click area: a band, a bullet and its text.
    for (const discmenu::ClickArea& area : discmenu::kClickAreas) {
        const vcl::TRect& r = area.bounds;
        // The band comes first because it would cover the bullet and the text.
        canvas.Fill(r.left, r.top, r.width, r.height, {44, 88, 160});
        canvas.Fill(r.left + 4, r.top + (r.height - 8) / 2, 8, 8, {255, 200, 60});
        // The 14 is the glyph height of 7 at scale 2; in a 21-pixel band the text starts (21 - 14)
        // / 2 = 3 pixels down.
        canvas.Text(r.left + 18, r.top + (r.height - 14) / 2, area.picture_text, 2, white);
    }
    return canvas;
}

bool WriteJpeg(const Canvas& canvas, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    encoder.err = jpeg_std_error(&errors);  // a failure ends this build tool with its message
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, file);
    encoder.image_width = kWidth;
    encoder.image_height = kHeight;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; the quality follows because
    // this call would reset it.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        // The library advances next_scanline with each row written, which ends the loop. The cast
        // is needed because JSAMPROW is not const, though the encoder only reads the row.
        JSAMPROW row = const_cast<uint8_t*>(&canvas.Pixels()[encoder.next_scanline * kWidth * 3]);
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    // Finishing writes the encoder's remaining output to the file, so it has to come before
    // fclose.
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    return std::fclose(file) == 0;
}

// The icon: a silver disc with a blue rim, a highlight and a hole, on a transparent ground.
std::vector<std::string> DrawIcon() {
    std::vector<std::string> rows(32, std::string(32, '.'));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The centre lies between pixels 15 and 16, which keeps the disc symmetric in 32
            // columns. The highlight is confined to the upper left: at (9, 9) d is 84.5, between
            // 64 and 100, and gives 'w', while the mirrored (22, 22) gives 's'.
            const double dx = x - 15.5;
            const double dy = y - 15.5;
            const double d = dx * dx + dy * dy;
            if (d <= 15.5 * 15.5 && d > 13.5 * 13.5)
                rows[y][x] = 'b';
            else if (d <= 13.5 * 13.5 && d > 4.5 * 4.5)
                rows[y][x] = (dx < 0 && dy < 0 && d > 8 * 8 && d < 10 * 10) ? 'w' : 's';
            else if (d <= 4.5 * 4.5 && d > 3 * 3)
                rows[y][x] = 'b';
        }
    return rows;
}

bool WriteSource(const std::vector<uint8_t>& jpeg, const std::vector<std::string>& icon,
                 const std::string& path) {
    std::ofstream out(path);
    // The generated source must include artwork.h: a const at namespace scope has internal linkage
    // unless an extern declaration comes first, and the menu would not link.
    out << "// Made by discmenu_make_artwork.\n#include \"artwork.h\"\n\nnamespace discmenu {\n\n"
           "const unsigned char kMenuPicture[] = {";
    // The cast makes the stream print a number; a uint8_t would go out as a character.
    for (size_t i = 0; i < jpeg.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(jpeg[i]) << ",";
    // The XPM header gives width, height, number of colours and characters per pixel. The four
    // colour lines must match the characters DrawIcon uses.
    out << "\n};\nconst size_t kMenuPictureSize = sizeof kMenuPicture;\n\n"
           "const char* const kMenuIcon[] = {\n    \"32 32 4 1\",\n    \". c None\",\n"
           "    \"b c #1C3C8C\",\n    \"s c #C4CCD6\",\n    \"w c #FFFFFF\",\n";
    for (const std::string& row : icon)
        out << "    \"" << row << "\",\n";
    out << "};\n\n}  // namespace discmenu\n";
    return static_cast<bool>(out);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: discmenu_make_artwork PICTURE.jpg ARTWORK.cpp\n";
        return 2;
    }
    // The order matters: the picture is written and closed before ReadFile takes it back, so the
    // array holds the bytes of the file. If the picture fails, no source is written.
    if (!WriteJpeg(DrawMenu(), argv[1]) || !WriteSource(ReadFile(argv[1]), DrawIcon(), argv[2])) {
        std::cerr << "discmenu_make_artwork: cannot write " << argv[1] << " or " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
