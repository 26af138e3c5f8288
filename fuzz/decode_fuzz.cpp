// Feeds arbitrary bytes to the decoder as a whole file, decoding into a frame of
// exactly 800 x 800 bytes, so that any read or write outside a buffer or a row
// is caught by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pdsreader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PdsDecoder decoder;
    // One heap frame for the whole run: its end is guarded by the sanitizer.
    static const std::unique_ptr<std::uint8_t[]> frame(
        new std::uint8_t[std::size_t(kImageWidth) * kImageHeight]);
    MemorySource source(data, size);
    DecodeReport report;
    decoder.decode(source, RowTarget{frame.get(), kImageWidth, kImageHeight, kImageWidth}, &report);
    return 0;
}
