/*
 * Builds picture files in memory as byte strings for the reader tests. BMP and TGA are assembled
 * field by field in little-endian order through Put16 and Put32, while PNG and JPEG are encoded by
 * libpng and libjpeg into a string or a memory buffer. Each maker takes pixels top row first and
 * reorders them into the format's own row and column order, so a correct reader gives back the
 * same top-first array. The functions share no state.
 */
#include "image_fixtures.h"

#include <png.h>

#include <cstdio>
#include <jpeglib.h>

namespace imagefixtures {

namespace {

// Appends the low 16 bits of v, least significant byte first; higher bits are dropped, so 0x12345
// becomes the bytes 0x45, 0x23.
void Put16(std::string* s, uint32_t v) {
    s->push_back(char(v & 0xFF));
    s->push_back(char(v >> 8 & 0xFF));
}
// Writes two 16-bit halves, low half first, so 0x11223344 gives the bytes 44 33 22 11.
void Put32(std::string* s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

}  // namespace

std::string MakeBmp(const BmpLayout& layout) {
    std::string rows;
    // Pads each row to a multiple of four bytes by rounding its bits up to whole 32-bit words: 3
    // pixels at 24 bits is (72 + 31) / 32 = 3 words, 12 bytes, 3 of them padding.
    size_t stride = (size_t(layout.width) * layout.bits + 31) / 32 * 4;
    for (int r = 0; r < layout.height; ++r) {
        // Bottom-up files store the last picture row first, so file row r takes picture row height
        // - 1 - r.
        int y = layout.topDown ? r : layout.height - 1 - r;
        std::string row(stride, '\0');
        for (int x = 0; x < layout.width; ++x) {
            uint32_t v = layout.pixels[size_t(y) * layout.width + x];
            if (layout.bits <= 8) {
                int perByte = 8 / layout.bits;
                // Packs pixels from the most significant bit down: at 4 bits, pixel 0 is shifted
                // left by 4 and pixel 1 by 0; at 1 bit, pixel 0 lands in bit 7. v is not masked,
                // so each index must fit in bits.
                row[x / perByte] = char(uint8_t(row[x / perByte]) | v << (8 - layout.bits * (x % perByte + 1)));
            } else {
                int bytes = layout.bits / 8;
                // Writes wider pixels low byte first, so a 24-bit 0xRRGGBB becomes B, G, R.
                for (int b = 0; b < bytes; ++b) row[size_t(x) * bytes + b] = char(v >> (8 * b) & 0xFF);
            }
        }
        rows += row;
    }
    std::string header;
    // The 12-byte core header has only 16-bit width and height, planes and bit count, with no
    // compression, sizes or direction sign.
    if (layout.headerSize == 12) {
        Put32(&header, 12);
        Put16(&header, layout.width);
        Put16(&header, layout.height);
        Put16(&header, 1);
        Put16(&header, layout.bits);
    } else {
        Put32(&header, layout.headerSize);
        Put32(&header, layout.width);
        // A negative height marks a top-down file; its two's complement goes into the unsigned
        // field.
        Put32(&header, layout.topDown ? uint32_t(-layout.height) : layout.height);
        Put16(&header, 1);
        Put16(&header, layout.bits);
        Put32(&header, layout.compression);
        Put32(&header, uint32_t(rows.size()));
        Put32(&header, 2835);
        Put32(&header, 2835);
        Put32(&header, uint32_t(layout.palette.size()));
        Put32(&header, 0);
        // With a 40-byte header the masks follow it directly. With 108 they fill its first mask
        // fields, and the resize zero-pads 56 bytes out to 108.
        for (uint32_t m : layout.masks) Put32(&header, m);
        if (layout.headerSize > 40) header.resize(layout.headerSize, '\0');
    }
    // Palette entries are written as B, G, R plus a zero byte, except after the core header, where
    // entries are three bytes.
    for (uint32_t entry : layout.palette) {
        header.push_back(char(entry & 0xFF));
        header.push_back(char(entry >> 8 & 0xFF));
        header.push_back(char(entry >> 16 & 0xFF));
        if (layout.headerSize != 12) header.push_back('\0');
    }
    std::string file = "BM";
    // File header: total size, a zero for the two reserved words, and the pixel offset just past
    // the 14-byte file header, info header and palette.
    Put32(&file, uint32_t(14 + header.size() + rows.size()));
    Put32(&file, 0);
    Put32(&file, uint32_t(14 + header.size()));
    return file + header + rows;
}

std::string MakeTga(int type, int depth, int descriptor, int width, int height, const std::vector<uint32_t>& pixels,
                    const std::string& idText, int mapEntries) {
    std::string file;
    // ID length, color map type (1 only when map entries are asked for) and image type.
    file.push_back(char(idText.size()));
    file.push_back(mapEntries ? 1 : 0);
    file.push_back(char(type));
    Put16(&file, 0);
    // Map spec: first index 0, then mapEntries entries, at 24 bits each when there are any.
    Put16(&file, mapEntries);
    file.push_back(mapEntries ? 24 : 0);
    // X and Y origin, both zero.
    Put32(&file, 0);
    Put16(&file, width);
    Put16(&file, height);
    file.push_back(char(depth));
    file.push_back(char(descriptor));
    file += idText;
    // The map entries are filler that a true-color or grey reader only has to skip.
    file += std::string(size_t(mapEntries) * 3, '\x55');
    // Pixels in file order, then each as its bytes.
    std::vector<std::string> order;
    for (int r = 0; r < height; ++r) {
        // Descriptor bit 0x20 means rows run top to bottom; otherwise file row 0 is the last
        // picture row.
        int y = descriptor & 0x20 ? r : height - 1 - r;
        for (int c = 0; c < width; ++c) {
            // Bit 0x10 means right to left: on a width of 3, file column 0 takes x = 2.
            int x = descriptor & 0x10 ? width - 1 - c : c;
            uint32_t v = pixels[size_t(y) * width + x];
            std::string bytes;
            // Writes depth / 8 bytes, low byte first: B, G, R at 24 bits, B, G, R, A at 32, and
            // the grey level at 8.
            for (int b = 0; b < depth / 8; ++b) bytes.push_back(char(v >> (8 * b) & 0xFF));
            order.push_back(bytes);
        }
    }
    // Types without the 0x8 bit store the pixels unpacked.
    if (!(type & 8)) {
        for (const std::string& p : order) file += p;
        return file;
    }
    // Runs of equal pixels as run packets, every other pixel alone.
    for (size_t i = 0; i < order.size();) {
        size_t n = 1;
        while (i + n < order.size() && n < 128 && order[i + n] == order[i]) ++n;
        // A header with the top bit set repeats the next pixel (low 7 bits + 1) times, so five
        // equal pixels give 0x84. A zero header is a raw packet of one pixel. Since order is flat,
        // runs can cross rows.
        file.push_back(char(n > 1 ? 0x80 | (n - 1) : 0));
        file += order[i];
        i += n;
    }
    return file;
}

namespace {

void WriteToString(png_structp png, png_bytep data, size_t length) {
    // This libpng write callback appends each block of output to the string given as the io
    // pointer.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Output goes straight into the string, so flushing has nothing to do.
void Flush(png_structp) {}

}  // namespace

std::string MakePng(int width, int height, int colorType, const std::vector<uint32_t>& pixels,
                    const std::vector<uint32_t>& palette, bool interlaced) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, WriteToString, Flush);
    // Uses 8 bits per sample for every color type.
    png_set_IHDR(png, info, width, height, 8, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (uint32_t p : palette) entries.push_back({png_byte(p >> 16), png_byte(p >> 8), png_byte(p)});
    if (!entries.empty()) png_set_PLTE(png, info, entries.data(), int(entries.size()));
    // Any color type other than RGB or RGBA gets one byte per pixel: a grey level or palette index
    // from the low byte.
    int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(size_t(width) * channels));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixels[size_t(y) * width + x];
            png_byte* p = &rows[y][size_t(x) * channels];
            if (channels == 1) {
                p[0] = png_byte(v);
            } else {
                p[0] = png_byte(v >> 16), p[1] = png_byte(v >> 8), p[2] = png_byte(v);
                if (channels == 4) p[3] = png_byte(v >> 24);
            }
        }
        pointers.push_back(rows[y].data());
    }
    // png_set_rows keeps only these pointers, so rows and pointers must outlive png_write_png.
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string MakeJpeg(int width, int height, int components, const std::vector<uint32_t>& pixels, JpegCoding coding) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and sets size as it writes; the result is copied out before free.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = width;
    encoder.image_height = height;
    encoder.input_components = components;
    // Any component count other than 3 is labelled greyscale.
    encoder.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 100, TRUE);
    encoder.arith_code = coding == JPEG_ARITHMETIC;
    if (coding == JPEG_PROGRESSIVE) jpeg_simple_progression(&encoder);
    // Sets every component to 1x1 sampling after the defaults, so chroma keeps full resolution and
    // the 8x8 one-color blocks stay nearly exact.
    for (int i = 0; i < encoder.num_components; ++i) {
        encoder.comp_info[i].h_samp_factor = 1;
        encoder.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&encoder, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * components);
    while (encoder.next_scanline < encoder.image_height) {
        // Each jpeg_write_scanlines call advances next_scanline by one, so it names the picture
        // row to fill.
        int y = int(encoder.next_scanline);
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixels[size_t(y) * width + x];
            if (components == 1) {
                row[x] = JSAMPLE(v);
            } else {
                row[size_t(x) * 3] = JSAMPLE(v >> 16), row[size_t(x) * 3 + 1] = JSAMPLE(v >> 8);
                row[size_t(x) * 3 + 2] = JSAMPLE(v);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

}  // namespace imagefixtures
