// The version block: the version strings of a program, stored as bytes in
// its own executable and found again by scanning the file.
//
// Layout (integers little-endian):
//
//   offset  size  field
//   0       8     magic "ORNVBLK1"
//   8       4     payload length L, at most kMaxPayload
//   12      4     FNV-1a (32-bit) checksum of the length field and the payload
//   16      L     entries, back to back, filling the payload exactly:
//                   2 bytes  key length K, then K bytes of key
//                   2 bytes  value length V, then V bytes of value
//
// Keys are paths: "\VarFileInfo\Translation" holds the translation table, a
// list of 32-bit entries (language in the low half, code page in the high
// half); "\StringFileInfo\<language><code page>\<name>", with the key in
// eight lower-case hexadecimal digits ("080904e4"), holds a string value
// without terminator. The checksum means that the magic alone, as it stands
// in the reader's own code, never passes for a block.
//
// The writer is constexpr, so that the build can lay a program's block out at
// compile time; tests use the same writer at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace versionblock {

constexpr std::string_view kMagic{"ORNVBLK1", 8};
constexpr std::size_t kLengthOffset = 8;
constexpr std::size_t kChecksumOffset = 12;
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kMaxPayload = 64 * 1024;
constexpr std::size_t kFieldSize = 2;  // each key or value length
constexpr std::size_t kMaxField = 0xFFFF;
constexpr std::string_view kTranslationKey{"\\VarFileInfo\\Translation"};
constexpr std::size_t kTranslationEntrySize = 4;

constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

// One key and its value; neither may be longer than kMaxField bytes.
struct Entry {
    std::string_view key;
    std::string_view value;
};

// A translation-table entry as the four bytes that the block stores.
constexpr std::array<char, kTranslationEntrySize> translation(std::uint16_t language,
                                                              std::uint16_t codePage) {
    return {static_cast<char>(language & 0xFF), static_cast<char>(language >> 8),
            static_cast<char>(codePage & 0xFF), static_cast<char>(codePage >> 8)};
}

constexpr std::uint32_t fnv1a(const unsigned char* data, std::size_t size,
                              std::uint32_t hash = kFnvOffsetBasis) {
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * kFnvPrime;
    }
    return hash;
}

constexpr std::size_t payloadSize(const Entry* entries, std::size_t count) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i) {
        size += kFieldSize + entries[i].key.size() + kFieldSize + entries[i].value.size();
    }
    return size;
}

constexpr std::size_t encodedSize(const Entry* entries, std::size_t count) {
    return kHeaderSize + payloadSize(entries, count);
}

namespace detail {

constexpr void putLE(unsigned char* out, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    }
}

constexpr unsigned char* putField(unsigned char* out, std::string_view text) {
    putLE(out, static_cast<std::uint32_t>(text.size()), kFieldSize);
    out += kFieldSize;
    for (char c : text) {
        *out++ = static_cast<unsigned char>(c);
    }
    return out;
}

}  // namespace detail

// Writes the block of entries into out, which holds encodedSize() bytes.
constexpr void encodeInto(const Entry* entries, std::size_t count, unsigned char* out) {
    for (std::size_t i = 0; i < kMagic.size(); ++i) {
        out[i] = static_cast<unsigned char>(kMagic[i]);
    }
    const std::size_t length = payloadSize(entries, count);
    detail::putLE(out + kLengthOffset, static_cast<std::uint32_t>(length), 4);
    unsigned char* p = out + kHeaderSize;
    for (std::size_t i = 0; i < count; ++i) {
        p = detail::putField(p, entries[i].key);
        p = detail::putField(p, entries[i].value);
    }
    const std::uint32_t sum = fnv1a(out + kHeaderSize, length, fnv1a(out + kLengthOffset, 4));
    detail::putLE(out + kChecksumOffset, sum, 4);
}

// The block as a fixed-size array, for laying it out at compile time.
template <std::size_t Size, std::size_t Count>
constexpr std::array<unsigned char, Size> encodeArray(const Entry (&entries)[Count]) {
    std::array<unsigned char, Size> out{};
    encodeInto(entries, Count, out.data());
    return out;
}

// The block as bytes, at run time.
std::vector<unsigned char> encode(std::initializer_list<Entry> entries);

// The payload of the first valid block in data: magic, a length that fits,
// a matching checksum and entries that fill the payload exactly.
std::optional<std::string_view> findPayload(const unsigned char* data, std::size_t size);

// The value stored under key in a payload that findPayload returned.
std::optional<std::string_view> query(std::string_view payload, std::string_view key);

}  // namespace versionblock
