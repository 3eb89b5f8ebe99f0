// The menu picture as the form decodes it, against libjpeg-turbo's reference decoder djpeg.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "artwork.h"
#include "peer_testing/child_process.h"
#include "vcl/jpeg_image.h"

namespace discmenu {
namespace {

TEST(MenuPicture, DecodesAsDjpegDoesPixelForPixel) {
    std::ifstream file(DISCMENU_PICTURE_FILE, std::ios::binary);
    const std::vector<uint8_t> on_disk{std::istreambuf_iterator<char>(file),
                                       std::istreambuf_iterator<char>()};
    // The form's decoder reads the array and djpeg reads the file, so the comparison below means
    // something only if both hold the same bytes.
    ASSERT_EQ(on_disk, std::vector<uint8_t>(kMenuPicture, kMenuPicture + kMenuPictureSize));

    std::string reference;
    ASSERT_EQ(krltest::RunCommand({"djpeg", "-pnm", DISCMENU_PICTURE_FILE}, &reference), 0);
    // A binary PPM has this 15-byte text header, followed by three bytes a pixel: 600 * 450 * 3 =
    // 810000 bytes.
    const std::string header = "P6\n600 450\n255\n";
    ASSERT_EQ(reference.substr(0, header.size()), header);
    const std::vector<uint8_t> expected(reference.begin() + header.size(), reference.end());

    vcl::TJPEGImage picture;
    picture.LoadFromMemory(kMenuPicture, kMenuPictureSize);
    EXPECT_EQ(picture.Width(), 600);
    EXPECT_EQ(picture.Height(), 450);
    // Equal sizes are required before the loop indexes both buffers with one counter.
    ASSERT_EQ(picture.Pixels().size(), expected.size());
    // Counting the differences gives one failure with a total instead of one for each byte.
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        differing += picture.Pixels()[i] != expected[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace discmenu
