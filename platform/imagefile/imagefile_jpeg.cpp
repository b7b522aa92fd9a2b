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

// Warnings stay quiet, except a file or a scan that ends early: libjpeg
// would fill the missing rows with grey and call the picture good (and a
// header would get all the rows it claims out of a few bytes).
void OnMessage(j_common_ptr common, int level) {
    int code = common->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) OnError(common);
}

void OnOutput(j_common_ptr) {}

// A Huffman-coded scan codes each 8 x 8 block of its components in one bit
// at the least, and a block of the widest component covers at most 8 x 32
// pixels. Arithmetic coding can take less than a bit for a flat block.
enum { MOST_PIXELS_PER_BYTE = 8 * 256 };

// A file of several scans has the decoder keep the whole picture's
// coefficients before the first row comes out; one scan goes row by row.
// Only a file of several scans is bounded by its bytes, and only when
// Huffman-coded (where the bound holds); the rows of any file are taken as
// they are delivered, so a header alone costs no more than the rows its
// data decodes to.
int BoundBuffering(jpeg_decompress_struct* decoder, size_t size, ImageFileInfo* info) {
    if (!jpeg_has_multiple_scans(decoder) || decoder->arith_code) return 0;
    return ImageFileDataHolds(info, (uint64_t)info->width * (uint64_t)info->height,
                              (uint64_t)size * MOST_PIXELS_PER_BYTE);
}

int ReadJpeg(const void* data, size_t size, ImageFileInfo* info, ImageFileRowAt rowAt, void* context) {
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
    if (rowAt == nullptr) {
        info->width = (int)decoder.image_width, info->height = (int)decoder.image_height, info->hasAlpha = 0;
        int fits = ImageFileSizeFits(info) == 0 && BoundBuffering(&decoder, size, info) == 0;
        jpeg_destroy_decompress(&decoder);
        return fits ? 0 : -1;
    }
    if ((int)decoder.image_width != info->width || (int)decoder.image_height != info->height) {
        ImageFileFail(info, "picture changed size");
        jpeg_destroy_decompress(&decoder);
        return -1;
    }
    if (BoundBuffering(&decoder, size, info) != 0) {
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
        uint32_t* out = rowAt(context, y);
        if (out == nullptr) {
            ImageFileFail(info, "no memory for the rows");
            jpeg_destroy_decompress(&decoder);
            return -1;
        }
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
    return ReadJpeg(data, size, info, nullptr, nullptr);
}

int DecodeJpeg(const void* data, size_t size, ImageFileInfo* info, ImageFileRowAt rowAt, void* context) {
    if (rowAt == nullptr) return ImageFileFail(info, "no room for the pixels");
    return ReadJpeg(data, size, info, rowAt, context);
}
