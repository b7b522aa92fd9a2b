/*
 * Asks GDI which face it would pick for a family, weight, slant and language, then asks
 * DirectWrite which local file holds that face. MapFontFace selects the font into a memory DC and
 * reads back its name. FaceFile then follows that same DC to the face's file, so it must run while
 * the font is still selected.
 */
#include "platform/font/windows/font_mapper.h"

#include <windows.h>
#include <dwrite.h>

#include <cstring>

namespace {

// Releases a COM interface on every way out.
template <typename T>
struct Held {
    T* p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
};

// Null gives DEFAULT_CHARSET, "ko" the Hangul set, and any other string, "ja" included, the
// Shift-JIS set.
BYTE CharSetOf(const char* language) {
    if (language == nullptr) return DEFAULT_CHARSET;
    return std::strcmp(language, "ko") == 0 ? HANGEUL_CHARSET : SHIFTJIS_CHARSET;
}

// The file and face index of the face selected into dc; 0 when the face does
// not come from a local file.
int FaceFile(HDC dc, MappedFace* out, DWRITE_FONT_SIMULATIONS* simulations) {
    Held<IDWriteFactory> factory;
    Held<IDWriteGdiInterop> interop;
    Held<IDWriteFontFace> face;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(&factory.p))) ||
        FAILED(factory.p->GetGdiInterop(&interop.p)) || FAILED(interop.p->CreateFontFaceFromHdc(dc, &face.p)))
        return 0;
    // GetFiles fills at most this many entries, so only the face's first file is taken.
    UINT32 files = 1;
    Held<IDWriteFontFile> file;
    Held<IDWriteFontFileLoader> loader;
    Held<IDWriteLocalFontFileLoader> local;
    const void* key = nullptr;
    UINT32 keySize = 0;
    // A face whose loader is not the local file loader fails the QueryInterface and gives 0.
    if (FAILED(face.p->GetFiles(&files, &file.p)) || file.p == nullptr ||
        FAILED(file.p->GetReferenceKey(&key, &keySize)) || FAILED(file.p->GetLoader(&loader.p)) ||
        FAILED(loader.p->QueryInterface(__uuidof(IDWriteLocalFontFileLoader), reinterpret_cast<void**>(&local.p))))
        return 0;
    wchar_t path[MAX_PATH * 2];
    if (FAILED(local.p->GetFilePathFromKey(key, keySize, path, sizeof path / sizeof path[0]))) return 0;
    // The path is narrowed to the ANSI code page; one too long for out->file makes the call fail,
    // and the face counts as not found.
    if (WideCharToMultiByte(CP_ACP, 0, path, -1, out->file, sizeof out->file, nullptr, nullptr) == 0) return 0;
    out->faceIndex = static_cast<int>(face.p->GetIndex());
    *simulations = face.p->GetSimulations();
    return 1;
}

}  // namespace

int MapFontFace(const char* family, int monospace, int weight, int italic, const char* language,
                MappedFace* out) {
    LOGFONTW wanted = {};
    wanted.lfHeight = -16;
    wanted.lfWeight = weight > 0 ? weight : FW_DONTCARE;
    wanted.lfItalic = italic ? TRUE : FALSE;
    wanted.lfCharSet = CharSetOf(language);
    wanted.lfOutPrecision = OUT_OUTLINE_PRECIS;
    wanted.lfPitchAndFamily = monospace ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
    if (family && family[0])
        MultiByteToWideChar(CP_UTF8, 0, family, -1, wanted.lfFaceName, LF_FACESIZE);
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return 0;
    HFONT font = CreateFontIndirectW(&wanted);
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    int found = 0;
    DWRITE_FONT_SIMULATIONS simulations = DWRITE_FONT_SIMULATIONS_NONE;
    wchar_t name[LF_FACESIZE];
    // FaceFile runs only once the name is read.
    if (font && GetTextFaceW(dc, LF_FACESIZE, name) > 0 && FaceFile(dc, out, &simulations)) {
        WideCharToMultiByte(CP_UTF8, 0, name, -1, out->family, sizeof out->family, nullptr, nullptr);
        // What the mapper would draw by making a face bolder or slanted is
        // not the face's own.
        out->bold = weight >= FW_SEMIBOLD && !(simulations & DWRITE_FONT_SIMULATIONS_BOLD);
        out->italic = italic && !(simulations & DWRITE_FONT_SIMULATIONS_OBLIQUE);
        found = 1;
    }
    // The old font goes back into the DC before the new one is deleted, so the deleted font is no
    // longer selected.
    if (previous) SelectObject(dc, previous);
    if (font) DeleteObject(font);
    DeleteDC(dc);
    return found;
}
