// JPEG through libjpeg. libjpeg reports errors by calling error_exit, which
// must not return; it jumps back into this file, never past its caller.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

#include "platform/imagefile/imagefile_internal.h"

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    ImageFileInfo* info;
};

void OnError(j_common_ptr common) {
    JpegErrors* errors = (JpegErrors*)common->err;
    char message[JMSG_LENGTH_MAX];
    (*common->err->format_message)(common, message);
    ImageFileFail(errors->info, message);
    longjmp(errors->jump, 1);
}

// Warnings stay quiet, except a file that ends early: libjpeg would fill
// the missing rows with grey and call the picture good.
void OnMessage(j_common_ptr common, int level) {
    if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF) OnError(common);
}

void OnOutput(j_common_ptr) {}

// Every scan codes each 8 x 8 block of its components in one bit at the
// least, and a block of the widest component covers at most 8 x 32 pixels.
enum { MOST_PIXELS_PER_BYTE = 8 * 256 };

int ReadJpeg(const void* data, size_t size, ImageFileInfo* info, uint32_t* pixels, int pitch) {
    if (!LooksLikeJpeg(data, size)) return ImageFileFail(info, "not a JPEG file");
    jpeg_decompress_struct decoder;
    JpegErrors errors;
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnError;
    errors.manager.emit_message = OnMessage;
    errors.manager.output_message = OnOutput;
    errors.info = info;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&decoder);
        return -1;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, (unsigned char*)data, (unsigned long)size);
    jpeg_read_header(&decoder, TRUE);
    if (pixels == nullptr) {
        info->width = (int)decoder.image_width, info->height = (int)decoder.image_height, info->hasAlpha = 0;
        jpeg_destroy_decompress(&decoder);
        if (ImageFileSizeFits(info) != 0) return -1;
        return ImageFileDataHolds(info, (uint64_t)info->width * (uint64_t)info->height,
                                  (uint64_t)size * MOST_PIXELS_PER_BYTE);
    }
    if ((int)decoder.image_width != info->width || (int)decoder.image_height != info->height) {
        ImageFileFail(info, "picture changed size");
        jpeg_destroy_decompress(&decoder);
        return -1;
    }
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);
    if (decoder.output_components != 3 || (int)decoder.output_width != info->width) {
        ImageFileFail(info, "unexpected output layout");
        jpeg_destroy_decompress(&decoder);
        return -1;
    }
    // From the decoder's own pool, so that an error jump frees it too.
    JSAMPARRAY row = (*decoder.mem->alloc_sarray)((j_common_ptr)&decoder, JPOOL_IMAGE,
                                                  decoder.output_width * 3, 1);
    while (decoder.output_scanline < decoder.output_height) {
        int y = (int)decoder.output_scanline;
        if (jpeg_read_scanlines(&decoder, row, 1) != 1) {
            ImageFileFail(info, "no row decoded");
            jpeg_destroy_decompress(&decoder);
            return -1;
        }
        uint32_t* out = (uint32_t*)((char*)pixels + (size_t)y * pitch);
        const JSAMPLE* in = row[0];
        for (int x = 0; x < info->width; ++x, in += 3) {
            out[x] = 0xFF000000u | (uint32_t)in[0] << 16 | (uint32_t)in[1] << 8 | in[2];
        }
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return 0;
}

}  // namespace

int LooksLikeJpeg(const void* data, size_t size) {
    const unsigned char* bytes = (const unsigned char*)data;
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

int ReadJpegInfo(const void* data, size_t size, ImageFileInfo* info) {
    return ReadJpeg(data, size, info, nullptr, 0);
}

int DecodeJpeg(const void* data, size_t size, ImageFileInfo* info, uint32_t* pixels, int pitch) {
    if (pixels == nullptr || pitch < info->width * 4) return ImageFileFail(info, "no room for the pixels");
    return ReadJpeg(data, size, info, pixels, pitch);
}
