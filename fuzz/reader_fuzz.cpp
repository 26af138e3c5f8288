// Feeds arbitrary bytes to the record reader alone, built without the file
// description. The first byte picks the room the reader gets (the buffer is
// allocated at exactly that room and its terminating zero, so a byte written
// past it is caught by the sanitizers); the rest is read as a sequence of
// records and compared with the framing walked here independently: each
// record's stated length, the bytes kept, the terminating zero. Then the same
// bytes are read as label records, one line each. A difference traps, and the fuzzer keeps
// the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "pdsreader.h"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// Rooms the reader is given: small ones stress records cut to the room, the
// two the decoder itself uses stress nothing but the framing.
int roomFor(std::uint8_t selector) {
    constexpr int kRooms[] = {1, 2, 3, 7, 64, kRecordRoom, kLongRecordRoom};
    constexpr int kRoomCount = static_cast<int>(sizeof(kRooms) / sizeof(kRooms[0]));
    return kRooms[selector % kRoomCount];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static PdsDecoder decoder;
    const int room = roomFor(data[0]);
    ++data;
    --size;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[room + 1]);

    MemorySource source(data, size);
    std::size_t pos = 0;
    while (pos + 2 <= size) {
        const auto stated =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(data[pos] | data[pos + 1] << 8));
        pos += 2;
        const std::int16_t length = decoder.read_record(source, buffer.get(), room);
        check(length == stated);
        if (stated <= 0) {
            check(decoder.lastKept() == 0 && buffer[0] == 0);
            continue;
        }
        const std::size_t kept = std::min(
            {static_cast<std::size_t>(stated), static_cast<std::size_t>(room), size - pos});
        check(decoder.lastKept() == static_cast<int>(kept));
        check(std::memcmp(buffer.get(), data + pos, kept) == 0);
        check(buffer[kept] == 0);
        // The data and, behind an odd length, the pad byte.
        pos = std::min(size, pos + static_cast<std::size_t>(stated) + (stated & 1));
    }
    // At the end of the bytes every further read finds nothing.
    check(decoder.read_record(source, buffer.get(), room) == 0 && decoder.lastKept() == 0);

    MemorySource again(data, size);
    decoder.readLabel(again);
    // One line per label record, each ended by CR LF.
    const std::string& label = decoder.LabelText();
    check(label.empty() || (label.size() >= 2 && label.compare(label.size() - 2, 2, "\r\n") == 0));
    return 0;
}
