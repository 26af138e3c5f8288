// Test-image encoder.
#include "pdsencoder.h"

#include <algorithm>
#include <stdexcept>

namespace pdsenc {
namespace {

// Turns a grey image into a compressed file of length-prefixed records. EncodeImage counts the
// pixel levels and the differences between horizontal neighbours, and passes one frequency table
// both to HistogramRecords and to CodeBook, so the table in the file describes the very codes used
// for the lines. CodeBook merges the frequencies into a binary tree and reads the codes off it;
// encodeLine then packs one row at a time. Serialize comes last and fixes the record order, so
// callers may alter the FileParts before it runs.
constexpr int kDifferenceZeroLeaf = 256;
constexpr int kImageHistogramRecords = 2;
constexpr std::size_t kEngineeringBytes = 52;
constexpr int kPixelLevels = 256;

struct Node {
    int zero = -1;  // child indices into the node list; -1 in a leaf
    int one = -1;
    int leaf = 0;  // leaf number, 0 in an interior node
};

struct Entry {
    std::int32_t frequency;
    int node;
};

void appendLe32(Bytes& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// Walks the tree depth first with one shared prefix, which each call leaves as it found it. A root
// that is itself a leaf gets the empty code, which encodeLine cannot tell from a missing one.
void assignCodes(const std::vector<Node>& nodes, int index, std::string& prefix,
                 std::array<std::string, kLeaves + 1>& codes) {
    const Node& n = nodes[static_cast<std::size_t>(index)];
    if (n.leaf != 0) {
        codes[static_cast<std::size_t>(n.leaf)] = prefix;
        return;
    }
    prefix.push_back('0');
    assignCodes(nodes, n.zero, prefix, codes);
    prefix.back() = '1';
    assignCodes(nodes, n.one, prefix, codes);
    prefix.pop_back();
}

}  // namespace

void AppendLength(Bytes& out, std::int16_t length) {
    const auto v = static_cast<std::uint16_t>(length);
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void AppendRecord(Bytes& out, const Bytes& data) {
    // Checked before anything is written, so a throw leaves `out` unchanged.
    if (data.size() > 0x7FFF) {
        throw std::length_error("record longer than a signed 16-bit length");
    }
    AppendLength(out, static_cast<std::int16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) {
        out.push_back(0);
    }
}

void AppendRecord(Bytes& out, std::string_view text) {
    AppendRecord(out, Bytes(text.begin(), text.end()));
}

// The order here is the order of records in the file; EncodeLabelledFrame computes its record
// numbers from the same order, so the two must change together.
Bytes Serialize(const FileParts& parts) {
    Bytes out;
    for (const std::string& line : parts.label) {
        AppendRecord(out, line);
    }
    if (parts.endRecord) {
        AppendRecord(out, "END");
    }
    for (const Bytes& r : parts.labelPadding) {
        AppendRecord(out, r);
    }
    for (const Bytes& r : parts.imageHistogram) {
        AppendRecord(out, r);
    }
    for (const Bytes& r : parts.encodingHistogram) {
        AppendRecord(out, r);
    }
    AppendRecord(out, parts.engineering);
    for (const Bytes& r : parts.lineHeaders) {
        AppendRecord(out, r);
    }
    for (const Bytes& r : parts.lines) {
        AppendRecord(out, r);
    }
    return out;
}

int LeafFor(std::uint8_t left, std::uint8_t pixel) {
    // Equal pixels give leaf 256; a step from 10 up to 13 gives 253 and back down 259. Byte inputs
    // keep the result within 1 to 511.
    return kDifferenceZeroLeaf - (static_cast<int>(pixel) - static_cast<int>(left));
}

CodeBook::CodeBook(const Frequencies& frequencies) {
    std::vector<Node> nodes;
    std::vector<Entry> entries;
    for (int k = 1; k <= kLeaves; ++k) {
        nodes.push_back(Node{-1, -1, k});
        // Leaf k sits at node index k - 1. The last leaf counts as frequency 0 whatever the table
        // holds, because HistogramRecords does not write that value.
        entries.push_back(
            Entry{k == kLeaves ? 0 : frequencies[static_cast<std::size_t>(k - 1)], k - 1});
    }
    // Stability matters: equal frequencies stay in leaf order, and another order would give other
    // codes.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.frequency < b.frequency; });
    // Leading zero frequencies take no part; a negative one sorts before them,
    // so then nothing is left out.
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [](const Entry& e) { return e.frequency != 0; });
    entries.erase(entries.begin(), first);
    m_leafCount = static_cast<int>(entries.size());
    if (entries.empty()) {
        return;
    }
    // Joins the two lowest entries, the first as the '0' branch. Frequencies 1, 1, 2 first merge
    // to a 2 that goes before the old 2, giving the codes 00, 01 and 1.
    while (entries.size() > 1) {
        const Entry a = entries[0];
        const Entry b = entries[1];
        entries.erase(entries.begin(), entries.begin() + 2);
        nodes.push_back(Node{a.node, b.node, 0});
        // Adding as unsigned lets an overflowing sum wrap instead of being undefined; a sum that
        // wraps to negative sorts towards the front.
        const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.frequency) +
                                                   static_cast<std::uint32_t>(b.frequency));
        // The merged entry goes in front of every entry of its own frequency.
        const auto at =
            std::lower_bound(entries.begin(), entries.end(), sum,
                             [](const Entry& e, std::int32_t f) { return e.frequency < f; });
        entries.insert(at, Entry{sum, static_cast<int>(nodes.size()) - 1});
    }
    std::string prefix;
    assignCodes(nodes, entries.front().node, prefix, m_codes);
}

Bytes CodeBook::encodeLine(const std::uint8_t* pixels, int count, bool padBit) const {
    Bytes out;
    if (count <= 0) {
        return out;
    }
    out.push_back(pixels[0]);
    std::uint8_t current = 0;
    int used = 0;
    auto putBit = [&](bool bit) {
        current = static_cast<std::uint8_t>(current << 1 | (bit ? 1 : 0));
        if (++used == 8) {
            out.push_back(current);
            current = 0;
            used = 0;
        }
    };
    for (int i = 1; i < count; ++i) {
        const std::string& c = m_codes[static_cast<std::size_t>(LeafFor(pixels[i - 1], pixels[i]))];
        // Also reached when the tree is a single leaf, since its code has no bits.
        if (c.empty()) {
            throw std::invalid_argument("difference without a code in this table");
        }
        for (char ch : c) {
            putBit(ch == '1');
        }
    }
    // putBit resets `used` at a full byte, which ends the loop. Codes of 11 bits take 5 pad bits,
    // and a line ending on a byte boundary takes none.
    while (used != 0) {
        putBit(padBit);
    }
    return out;
}

std::vector<Bytes> HistogramRecords(const Frequencies& frequencies) {
    return HistogramRecords(frequencies,
                            {kHistogramRecordSizes.begin(), kHistogramRecordSizes.end()});
}

std::vector<Bytes> HistogramRecords(const Frequencies& frequencies, const std::vector<int>& sizes) {
    Bytes all;
    for (int k = 0; k < kLeaves - 1; ++k) {
        appendLe32(all, frequencies[static_cast<std::size_t>(k)]);
    }
    std::vector<Bytes> records;
    std::size_t at = 0;
    for (int size : sizes) {
        // Sizes beyond the data give short or empty records; sizes adding up to less than 2044
        // drop the tail of the table.
        const std::size_t end = std::min(all.size(), at + static_cast<std::size_t>(size));
        records.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                             all.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return records;
}

Frequencies DifferenceFrequencies(const Image& image) {
    Frequencies f{};
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        // Starts at 1 because the first pixel of a row is stored as it is, so no difference
        // crosses from one row to the next.
        for (int x = 1; x < image.width; ++x) {
            ++f[static_cast<std::size_t>(LeafFor(row[x - 1], row[x]) - 1)];
        }
    }
    // A tree needs two leaves before any code can be followed.
    int used = 0;
    for (std::int32_t v : f) {
        used += v != 0 ? 1 : 0;
    }
    // A flat image uses leaf 256 alone, so leaf 255 gets a count of 1. An image one pixel wide has
    // no differences and gets both.
    for (int leaf : {kDifferenceZeroLeaf, kDifferenceZeroLeaf - 1}) {
        if (used < 2 && f[static_cast<std::size_t>(leaf - 1)] == 0) {
            f[static_cast<std::size_t>(leaf - 1)] = 1;
            ++used;
        }
    }
    return f;
}

FileParts EncodeImage(const Image& image, const std::vector<std::string>& label) {
    FileParts parts;
    parts.label = label;

    Bytes levels;
    std::array<std::int32_t, kPixelLevels> histogram{};
    for (std::uint8_t p : image.pixels) {
        ++histogram[p];
    }
    for (std::int32_t v : histogram) {
        appendLe32(levels, v);
    }
    // 256 levels of 4 bytes make 1024, so each record holds 512 bytes, or 128 levels.
    const std::size_t half = levels.size() / kImageHistogramRecords;
    parts.imageHistogram = {
        Bytes(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(half)),
        Bytes(levels.begin() + static_cast<std::ptrdiff_t>(half), levels.end())};

    const Frequencies frequencies = DifferenceFrequencies(image);
    parts.encodingHistogram = HistogramRecords(frequencies);
    parts.engineering = Bytes(kEngineeringBytes, 0);

    const CodeBook book(frequencies);
    for (int y = 0; y < image.height; ++y) {
        Bytes line = book.encodeLine(image.row(y), image.width);
        // The limit depends on the width alone: up to 800 pixels a line may take 2047 bytes, above
        // that 32767.
        const int room = image.width <= kWidth ? kMaxRecord : kMaxLongRecord;
        if (line.size() > static_cast<std::size_t>(room)) {
            throw std::length_error("line record longer than the decoder's record buffer");
        }
        parts.lines.push_back(std::move(line));
    }
    return parts;
}

Bytes EncodeFile(const Image& image, const std::vector<std::string>& label) {
    return Serialize(EncodeImage(image, label));
}

}  // namespace pdsenc
