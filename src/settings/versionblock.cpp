// Finding and querying a version block in a file's bytes.
#include "versionblock.h"

namespace versionblock {

namespace {

// Finds a version block inside a run of bytes and looks up values in it. The scan tries each
// occurrence of the magic and accepts it only when length, checksum and entry structure all hold;
// the lookup then walks the accepted payload entry by entry. Nothing is copied on the way:
// payloads and values are views into the caller's bytes, which must outlive them.
std::uint32_t getLE(const unsigned char* data, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = bytes; i-- > 0;) {
        // Goes from the last byte to the first: the bytes 04 01 give 0x01, then 0x0104 = 260.
        value = (value << 8) | data[i];
    }
    return value;
}

// Reads one length-prefixed field at pos; false when it runs past the end.
bool takeField(std::string_view payload, std::size_t& pos, std::string_view& field) {
    // pos never passes the end, so this difference cannot wrap below zero.
    if (payload.size() - pos < kFieldSize) {
        return false;
    }
    const std::size_t length =
        getLE(reinterpret_cast<const unsigned char*>(payload.data() + pos), kFieldSize);
    pos += kFieldSize;
    if (payload.size() - pos < length) {
        return false;
    }
    field = payload.substr(pos, length);
    pos += length;
    return true;
}

// Calls visit(key, value) for each entry until it returns true; the result
// says whether the entries were well formed up to there.
template <typename Visit>
bool walk(std::string_view payload, Visit visit) {
    std::size_t pos = 0;
    while (pos < payload.size()) {
        std::string_view key;
        std::string_view value;
        if (!takeField(payload, pos, key) || !takeField(payload, pos, value)) {
            return false;
        }
        if (visit(key, value)) {
            return true;
        }
    }
    return true;
}

std::optional<std::string_view> payloadAt(const unsigned char* block, std::size_t room) {
    if (room < kHeaderSize) {
        return std::nullopt;
    }
    const std::size_t length = getLE(block + kLengthOffset, 4);
    if (length > kMaxPayload || length > room - kHeaderSize) {
        return std::nullopt;
    }
    // Hashes the length field first and carries that hash on into the payload, in the order
    // encodeInto uses; the checksum's own four bytes stay out.
    const std::uint32_t sum = fnv1a(block + kHeaderSize, length, fnv1a(block + kLengthOffset, 4));
    if (sum != getLE(block + kChecksumOffset, 4)) {
        return std::nullopt;
    }
    const std::string_view payload(reinterpret_cast<const char*>(block + kHeaderSize), length);
    // The visitor never stops the walk early, so it succeeds only if the entries end exactly at
    // the payload's end; an empty payload passes.
    if (!walk(payload, [](std::string_view, std::string_view) { return false; })) {
        return std::nullopt;
    }
    return payload;
}

}  // namespace

std::vector<unsigned char> encode(std::initializer_list<Entry> entries) {
    std::vector<unsigned char> bytes(encodedSize(entries.begin(), entries.size()));
    encodeInto(entries.begin(), entries.size(), bytes.data());
    return bytes;
}

std::optional<std::string_view> findPayload(const unsigned char* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // A rejected hit moves the search on by a single byte, so a stray magic cannot hide a block
    // that starts soon after it.
    for (std::size_t pos = all.find(kMagic); pos != std::string_view::npos;
         pos = all.find(kMagic, pos + 1)) {
        if (const auto payload = payloadAt(data + pos, size - pos)) {
            return payload;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> query(std::string_view payload, std::string_view key) {
    std::optional<std::string_view> found;
    walk(payload, [&](std::string_view entryKey, std::string_view value) {
        // The first match ends the walk, so a duplicate key further on is ignored.
        if (entryKey == key) {
            found = value;
        }
        return found.has_value();
    });
    return found;
}

}  // namespace versionblock
