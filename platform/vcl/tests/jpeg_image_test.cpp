// The decoder against libjpeg-turbo's reference decoder djpeg, pixel for pixel, on pictures
// cjpeg makes from one test pattern in the encodings a picture may come in.
#include "vcl/jpeg_image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peer_testing/child_process.h"

namespace vcl {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A PPM of gradients, hard edges and noise-like detail, so upsampling and the IDCT matter.
void WritePattern(const fs::path& path, int width, int height) {
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Tiles of 7 × 5 pixels alternate: x = 6, y = 0 gives 230 and x = 7 gives 20. Neither
            // side divides 8, so edges also fall inside the 8 × 8 blocks that JPEG transforms.
            const bool edge = ((x / 7) + (y / 5)) % 2 == 0;
            file.put(static_cast<char>(x * 255 / width));
            file.put(static_cast<char>(edge ? 230 : 20));
            // Keeps the low byte, so neighbours differ sharply: in row 0, x = 8 gives 248 and x =
            // 9 gives 279 - 256 = 23.
            file.put(static_cast<char>((x * 31 + y * 17) & 0xFF));
        }
    }
}

// A decoded PNM (P6, or P5 expanded to RGB) as width, height and RGB rows.
struct Pnm {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Relies on a header without comment lines and on one byte per sample; the maximum value is read
// only to get past it.
Pnm ParsePnm(const std::string& data) {
    std::istringstream in(data);
    std::string magic;
    int max = 0;
    Pnm pnm;
    in >> magic >> pnm.width >> pnm.height >> max;
    // Takes exactly the one whitespace byte after the header. Skipping more could swallow samples,
    // since a raw sample may have the value of a space or line end.
    in.get();
    const size_t pixels = static_cast<size_t>(pnm.width) * static_cast<size_t>(pnm.height);
    const size_t channels = magic == "P5" ? 1 : 3;
    std::vector<uint8_t> raw(pixels * channels);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    for (size_t i = 0; i < pixels; ++i) {
        // A gray sample is repeated for red, green and blue, so one P5 byte of 90 becomes 90, 90,
        // 90.
        for (size_t c = 0; c < 3; ++c)
            pnm.rgb.push_back(raw[i * channels + (channels == 1 ? 0 : c)]);
    }
    return pnm;
}

class JpegImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("vcl_jpeg_" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Encodes the pattern with cjpeg's options; the JPEG file.
    fs::path Encode(const std::string& name, int width, int height,
                    const std::vector<std::string>& options) {
        const fs::path ppm = folder_ / (name + ".ppm");
        const fs::path jpg = folder_ / (name + ".jpg");
        WritePattern(ppm, width, height);
        std::vector<std::string> argv = {"cjpeg"};
        // The options must come before the file names on the command line.
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-outfile", jpg.string(), ppm.string()});
        EXPECT_EQ(krltest::RunCommand(argv), 0) << name;
        return jpg;
    }

    fs::path folder_;
};

TEST_F(JpegImageTest, DecodesAsDjpegDoesPixelForPixel) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::string> options;
    };
    // The sizes matter as much as the options: 17 × 9 is one pixel more than whole 8 × 8 blocks in
    // each direction, so the last blocks are mostly padding that must not reach the result.
    const std::vector<Case> cases = {
        {"baseline_420", 600, 450, {"-quality", "90"}},
        {"odd_size_420", 17, 9, {"-quality", "75"}},
        {"sampling_444", 33, 21, {"-sample", "1x1", "-quality", "95"}},
        {"sampling_422", 40, 31, {"-sample", "2x1"}},
        {"progressive", 64, 48, {"-progressive"}},
        {"restart_markers", 96, 64, {"-restart", "1"}},
        {"grayscale", 30, 20, {"-grayscale"}},
        {"one_pixel", 1, 1, {}},
    };
    for (const Case& c : cases) {
        const fs::path jpg = Encode(c.name, c.width, c.height, c.options);
        std::string reference;
        ASSERT_EQ(krltest::RunCommand({"djpeg", "-pnm", jpg.string()}, &reference), 0) << c.name;
        const Pnm expected = ParsePnm(reference);
        // Both decoders get the same file, so whatever cjpeg lost in encoding does not count as a
        // difference.
        const std::vector<uint8_t> bytes = ReadBytes(jpg);
        TJPEGImage image;
        image.LoadFromMemory(bytes.data(), bytes.size());
        EXPECT_EQ(image.Width(), c.width) << c.name;
        EXPECT_EQ(image.Height(), c.height) << c.name;
        EXPECT_EQ(expected.width, c.width) << c.name;
        // No tolerance is allowed: for the 600 × 450 case all 810,000 bytes must agree, so a
        // different rounding in the transform, upsampling or colour conversion shows up here.
        EXPECT_TRUE(image.Pixels() == expected.rgb) << c.name;
    }
}

TEST_F(JpegImageTest, RefusesWhatIsNoWholePicture) {
    const std::vector<uint8_t> good = ReadBytes(Encode("good", 48, 32, {}));
    // A single pixel over the limit, with a height of 1 so that the file stays small.
    const std::vector<uint8_t> wide = ReadBytes(Encode("wide", TJPEGImage::kMaxSide + 1, 1, {}));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The last 40 bytes hold the end marker and the tail of the scan, so that case has intact
    // headers and fails only while the pixels are decoded.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
        {"cut in the scan", std::vector<uint8_t>(good.begin(), good.end() - 40)},
        {"wider than the limit", wide},
    };
    for (const Case& c : cases) {
        TJPEGImage image;
        // Each refusal meets an object that already holds a picture; otherwise the checks below
        // could not tell whether a failed load leaves it alone.
        image.LoadFromMemory(good.data(), good.size());
        EXPECT_THROW(image.LoadFromMemory(c.bytes.data(), c.bytes.size()), EJPEGError) << c.name;
        EXPECT_EQ(image.Width(), 48) << c.name;  // the previous picture stays
        // 48 × 32 pixels of 3 bytes are 4608 bytes.
        EXPECT_EQ(image.Pixels().size(), 48u * 32u * 3u) << c.name;
    }
}

}  // namespace
}  // namespace vcl
