#include "vcl/jpeg_image.h"

// libjpeg's header needs size_t and FILE declared first.
#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace vcl {
namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// decoder. Warnings (damaged data that libjpeg would patch over) end the decode too.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Refuse(j_common_ptr info, const char* why) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "%s", why);
    std::longjmp(errors->escape, 1);
}

[[noreturn]] void OnFatalError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->escape, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level < 0)
        OnFatalError(info);
}

// A progressive picture may hold any number of scans; far more than an encoder writes is refused.
constexpr int kMaxScans = 256;

void OnProgress(j_common_ptr info) {
    auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (decoder->input_scan_number > kMaxScans)
        Refuse(info, "too many scans");
}

// libjpeg's records for one decode, owned by the caller of Decode.
struct DecodeState {
    jpeg_decompress_struct decoder;
    jpeg_progress_mgr progress;
    ErrorManager errors;
};

// Decodes into `out` (RGB, `width` × `height`); false with `state.errors.message` set on failure.
// The caller owns every object this changes after setjmp, so the jump back leaves no local of
// this frame undefined.
bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& out, int& width, int& height,
            DecodeState& state) {
    jpeg_decompress_struct& decoder = state.decoder;
    jpeg_progress_mgr& progress = state.progress;
    ErrorManager& errors = state.errors;
    decoder.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnFatalError;
    errors.base.emit_message = OnMessage;
    if (setjmp(errors.escape) != 0) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    progress.progress_monitor = OnProgress;
    decoder.progress = &progress;
    jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
    jpeg_read_header(&decoder, TRUE);
    if (decoder.image_width > static_cast<JDIMENSION>(TJPEGImage::kMaxSide) ||
        decoder.image_height > static_cast<JDIMENSION>(TJPEGImage::kMaxSide))
        Refuse(reinterpret_cast<j_common_ptr>(&decoder), "picture too large");
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);
    width = static_cast<int>(decoder.output_width);
    height = static_cast<int>(decoder.output_height);
    const size_t stride = static_cast<size_t>(width) * 3;
    out.assign(stride * static_cast<size_t>(height), 0);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = out.data() + stride * decoder.output_scanline;
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

}  // namespace

void TJPEGImage::LoadFromMemory(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0)
        throw EJPEGError("JPEG error: no picture data");
    DecodeState state{};
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!Decode(data, size, pixels, width, height, state))
        throw EJPEGError(std::string("JPEG error: ") + state.errors.message);
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
}

}  // namespace vcl
