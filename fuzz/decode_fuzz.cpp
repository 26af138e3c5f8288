// Feeds arbitrary bytes to the decoder as a whole file, decoding into a frame of
// exactly 800 x 800 bytes, so that any read or write outside a buffer or a row
// is caught by the sanitizers. Each input is decoded with both line decoders,
// into frames filled alike beforehand; any byte that differs aborts the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pdsreader.h"

namespace {

constexpr std::size_t kFrameBytes = std::size_t(kImageWidth) * kImageHeight;

void decodeInto(PdsDecoder& decoder, std::uint8_t* frame, std::uint8_t fill,
                const std::uint8_t* data, std::size_t size) {
    std::memset(frame, fill, kFrameBytes);
    MemorySource source(data, size);
    DecodeReport report;
    decoder.decode(source, RowTarget{frame, kImageWidth, kImageHeight, kImageWidth}, &report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PdsDecoder tree;
    static PdsDecoder table;
    // One heap frame per decoder for the whole run: its end is guarded by the sanitizer.
    static const std::unique_ptr<std::uint8_t[]> byTree(new std::uint8_t[kFrameBytes]);
    static const std::unique_ptr<std::uint8_t[]> byTable(new std::uint8_t[kFrameBytes]);
    table.setLineDecoder(LineDecoderKind::Table);
    // A fill that changes from input to input, so that a byte written where
    // none should be cannot hide behind one constant.
    const auto fill = static_cast<std::uint8_t>(size * 151 + 7);
    decodeInto(tree, byTree.get(), fill, data, size);
    decodeInto(table, byTable.get(), fill, data, size);
    if (std::memcmp(byTree.get(), byTable.get(), kFrameBytes) != 0) {
        std::abort();
    }
    return 0;
}
