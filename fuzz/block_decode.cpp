// Block-codec streams from arbitrary bytes: the decoder stays inside the
// stream and an output of exactly the decoded size, whatever they say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/file/block_codec.h"

static const int LARGEST_OUTPUT = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // A copy of exactly the input's size, so that any read past it is seen.
    unsigned char* stream = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    for (size_t i = 0; i < size; i++) stream[i] = data[i];
    int decoded = BlockDecodeChecked(stream, int(size), nullptr, 0);
    if (decoded >= 0 && decoded <= LARGEST_OUTPUT) {
        unsigned char* out = static_cast<unsigned char*>(std::malloc(decoded > 0 ? size_t(decoded) : 1));
        int result = BlockDecodeChecked(stream, int(size), out, decoded);
        if (result != -1 && result != decoded) std::abort();
        // The unchecked form reads a stream the checked one accepts the same
        // way once the header's stream size lies inside the input (it also
        // takes a stream cut short, which the checked form refuses).
        if (result >= 0 && BlockDecode(stream, out) != result) std::abort();
        std::free(out);
    }
    std::free(stream);
    return 0;
}
