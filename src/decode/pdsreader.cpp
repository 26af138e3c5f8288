// Record reader, code tree and line decoder of compressed PDS image files.
#include "pdsreader.h"

#include "tabledecode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

namespace {

constexpr char kEndRecord[] = {'E', 'N', 'D'};
constexpr int kEndRecordLength = 3;
constexpr int kImageHistogramRecords = 2;
constexpr std::size_t kFileBufferSize = 64 * 1024;
// How many samples more than its width a line's last bits may give.
constexpr int kLineSlack = 7;

// The decoder's two fatal conditions: a message framed by line feeds on
// standard output, then exit status 1.
[[noreturn]] void fatal(const char* message) {
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::exit(1);
}

std::int32_t readLe32(const std::uint8_t* p) {
    const std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                            std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}

// The first sort of a tree's leaves: what sort_nodes gives over all of them
// (a stable sort, ascending by frequency, ties in table order), in n log n
// steps instead of n squared.
void sortLeaves(std::int32_t* freqs, huff_node** nodes) {
    std::pair<std::int32_t, huff_node*> entries[kLeafCount];
    for (int i = 0; i < kLeafCount; ++i) {
        entries[i] = {freqs[i], nodes[i]};
    }
    std::stable_sort(std::begin(entries), std::end(entries),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < kLeafCount; ++i) {
        freqs[i] = entries[i].first;
        nodes[i] = entries[i].second;
    }
}

// The sort after a merge: what sort_nodes gives over `count` entries of which
// only the first, the new node, may be out of order. The insertion sort moves
// it behind every entry of strictly smaller frequency and before the first of
// its own or a greater one; found here by halving.
void placeMerged(std::int32_t* freqs, huff_node** nodes, std::int32_t count) {
    const std::int32_t f = freqs[0];
    huff_node* const node = nodes[0];
    const std::int32_t at =
        static_cast<std::int32_t>(std::lower_bound(freqs + 1, freqs + count, f) - freqs) - 1;
    std::memmove(freqs, freqs + 1, sizeof *freqs * static_cast<std::size_t>(at));
    std::memmove(nodes, nodes + 1, sizeof *nodes * static_cast<std::size_t>(at));
    freqs[at] = f;
    nodes[at] = node;
}

// Sets the walk links of every node of the pool for the tree under `root`.
void linkTree(huff_node* pool, int used, const huff_node* root) {
    for (int i = 0; i < used; ++i) {
        huff_node& n = pool[i];
        if (n.value != kInteriorValue) {
            n.isLeaf = 1;
            n.delta = static_cast<std::uint8_t>(n.value);
            n.step[0] = root->zero;
            n.step[1] = root->one;
        } else {
            n.isLeaf = 0;
            n.delta = 0;
            n.step[0] = n.zero;
            n.step[1] = n.one;
        }
    }
}

// A line of w samples may give a few more when the bits that fill its last
// byte happen to complete codes.
bool linesAgree(const std::vector<int>& widths, int samples) {
    const auto fits = std::count_if(widths.begin(), widths.end(), [samples](int w) {
        return w >= samples && w <= samples + kLineSlack;
    });
    return !widths.empty() && static_cast<std::size_t>(fits) * 2 > widths.size();
}

// The frame size of a file without pointers whose label states a size other
// than the fixed one, from what its line records gave (`widths`, one a line):
// the stated width where most lines give it, else the fixed one; the stated
// height where the records number as many lines, or where the width proved
// the label right and the file holds fewer; else the fixed one. A size that
// disagrees with the records is damage, told with both numbers. The short
// lines are counted against the size kept.
void settleStatedSize(int statedLines, int statedSamples, const std::vector<int>& widths,
                      DecodeReport& facts) {
    const int records = facts.lines;
    const bool samplesAgree = statedSamples == kImageWidth || linesAgree(widths, statedSamples);
    const int samples = samplesAgree ? statedSamples : kImageWidth;
    const bool linesOk = records == statedLines ||
                         (samplesAgree && statedSamples != kImageWidth && records < statedLines);
    const int lines = linesOk ? statedLines : kImageHeight;
    if (!samplesAgree) {
        std::vector<int> sorted = widths;
        std::sort(sorted.begin(), sorted.end());
        const int median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        const int given = linesAgree(widths, kImageWidth) ? kImageWidth : median;
        facts.labelDamage.push_back("LINE_SAMPLES = " + std::to_string(statedSamples) +
                                    " in the label, but the lines give " + std::to_string(given) +
                                    " samples; read " + std::to_string(samples) + " wide");
    }
    if (!linesOk) {
        facts.labelDamage.push_back("LINES = " + std::to_string(statedLines) +
                                    " in the label, but the file holds " + std::to_string(records) +
                                    " line records; read " + std::to_string(lines) + " lines");
    }
    facts.expectedLines = lines;
    facts.expectedSamples = samples;
    facts.lines = std::min(records, lines);
    for (int row = 0; row < facts.lines && row < static_cast<int>(widths.size()); ++row) {
        if (widths[static_cast<std::size_t>(row)] < samples && facts.shortLines++ == 0) {
            facts.firstShortLine = row;
        }
    }
}

}  // namespace

struct FileSource::Buffer {
    std::unique_ptr<char[]> storage = std::make_unique<char[]>(kFileBufferSize);
    std::filebuf file;
};

FileSource::FileSource() : m_buffer(std::make_unique<Buffer>()) {}

FileSource::~FileSource() = default;

bool FileSource::open(const std::filesystem::path& path) {
    m_buffer->file.pubsetbuf(m_buffer->storage.get(), kFileBufferSize);
    return m_buffer->file.open(path, std::ios::in | std::ios::binary) != nullptr;
}

std::size_t FileSource::read(std::uint8_t* dst, std::size_t n) {
    return static_cast<std::size_t>(
        m_buffer->file.sgetn(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n)));
}

std::size_t ByteSource::skip(std::size_t n) {
    std::uint8_t scratch[256];
    std::size_t done = 0;
    while (done < n) {
        const std::size_t chunk = std::min(n - done, sizeof scratch);
        const std::size_t got = read(scratch, chunk);
        done += got;
        if (got < chunk) {
            break;
        }
    }
    return done;
}

std::size_t MemorySource::read(std::uint8_t* dst, std::size_t n) {
    const std::size_t take = std::min(n, m_size - m_pos);
    std::memcpy(dst, m_data + m_pos, take);
    m_pos += take;
    return take;
}

std::size_t MemorySource::skip(std::size_t n) {
    const std::size_t take = std::min(n, m_size - m_pos);
    m_pos += take;
    return take;
}

void sort_nodes(std::int32_t* freqs, huff_node** nodes, std::int32_t count) {
    for (std::int32_t i = 1; i < count; ++i) {
        const std::int32_t f = freqs[i];
        huff_node* const node = nodes[i];
        std::int32_t j = i;
        for (; j > 0 && freqs[j - 1] > f; --j) {
            freqs[j] = freqs[j - 1];
            nodes[j] = nodes[j - 1];
        }
        freqs[j] = f;
        nodes[j] = node;
    }
}

int dcmprs_count(const std::uint8_t* input, std::uint8_t* output, const std::int32_t& count,
                 const std::int32_t& capacity, const huff_node* root) {
    if (count <= 0 || capacity <= 0) {
        fatal("\nInvalid byte count in dcmprs!\n");
    }
    std::uint8_t pixel = input[0];
    output[0] = pixel;
    // With fewer than two leaves there is no child to follow: the line is its
    // first pixel alone.
    if (root == nullptr || root->isLeaf) {
        return 1;
    }
    const std::int32_t n = count;
    const std::int32_t cap = capacity;
    std::int32_t written = 1;
    std::uint8_t sink;  // takes the writes of leaves that come after the row is full
    const huff_node* node = root;
    for (std::int32_t i = 1; i < n; ++i) {
        // Once the row is full nothing more can be written, so the rest of the
        // input need not be looked at.
        if (written >= cap) {
            break;
        }
        const unsigned byte = input[i];
        // Branch-free per bit: the only chain from one bit to the next is the
        // link load; a leaf writes its pixel and moves the write position on.
#pragma GCC unroll 8
        for (int bit = 7; bit >= 0; --bit) {
            node = node->step[(byte >> bit) & 1u];
            const std::int32_t take = node->isLeaf & static_cast<std::int32_t>(written < cap);
            pixel = static_cast<std::uint8_t>(pixel - node->delta);
            std::uint8_t* dst = take ? output + written : &sink;
            *dst = pixel;
            written += take;
        }
    }
    return written;
}

void dcmprs(const std::uint8_t* input, std::uint8_t* output, const std::int32_t& count,
            const std::int32_t& capacity, const huff_node* root) {
    dcmprs_count(input, output, count, capacity, root);
}

PdsDecoder::PdsDecoder()
    : m_pool(std::make_unique<huff_node[]>(kNodePoolSize)),
      m_record(std::make_unique<std::uint8_t[]>(kLongRecordRoom + 1)) {}

PdsDecoder::~PdsDecoder() = default;

huff_node* PdsDecoder::new_node(std::int16_t value) {
    if (m_poolUsed >= kNodePoolSize) {
        fatal("\nOut of memory in new_node!\n");
    }
    huff_node* node = &m_pool[m_poolUsed++];
    *node = huff_node{};
    node->value = value;
    return node;
}

huff_node* PdsDecoder::huff_tree(const std::uint8_t* table) {
    std::int32_t freqs[kLeafCount];
    huff_node* nodes[kLeafCount];
    for (int k = 1; k <= kLeafCount; ++k) {
        freqs[k - 1] = readLe32(table + 4 * (k - 1));
        nodes[k - 1] = new_node(static_cast<std::int16_t>(k));
    }
    freqs[kLeafCount - 1] = 0;
    sortLeaves(freqs, nodes);

    int p = 0;
    while (p < kLeafCount && freqs[p] == 0) {
        ++p;
    }
    std::int32_t remaining = kLeafCount - p;
    m_treeLeaves = remaining;
    if (remaining == 0) {
        return nullptr;
    }
    huff_node* result = nodes[p];
    while (remaining > 1) {
        --remaining;
        huff_node* t = new_node(kInteriorValue);
        t->zero = nodes[p];
        t->one = nodes[p + 1];
        nodes[p + 1] = t;
        freqs[p + 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(freqs[p + 1]) +
                                                 static_cast<std::uint32_t>(freqs[p]));
        ++p;
        placeMerged(freqs + p, nodes + p, remaining);
        result = t;
    }
    // Leaves that took no part stay in the pool until the tree is released.
    linkTree(m_pool.get(), m_poolUsed, result);
    return result;
}

void PdsDecoder::build_decoder(const std::uint8_t* table) {
    m_root = huff_tree(table);
}

std::int32_t PdsDecoder::release_node(huff_node* node, std::int32_t total) {
    if (node == nullptr) {
        return total;
    }
    if (node->zero != nullptr) {
        total = release_node(node->zero, total);
    }
    if (node->one != nullptr) {
        total = release_node(node->one, total);
    }
    return total + 1;
}

void PdsDecoder::release_tree(std::int32_t& count) {
    count = release_node(m_root, 0);
    // The nodes live in the pool: releasing them is making the pool free again.
    m_poolUsed = 0;
    m_root = nullptr;
    m_treeLeaves = 0;
}

void PdsDecoder::decode_line(const std::uint8_t* data, std::uint8_t* row, const std::int32_t& count,
                             const std::int32_t& capacity) {
    dcmprs(data, row, count, capacity, m_root);
}

int PdsDecoder::decodeRow(const std::uint8_t* input, std::int32_t count, std::uint8_t* output,
                          std::int32_t capacity) {
    if (m_lineDecoder == LineDecoderKind::Table) {
        return m_table->decode(input, count, output, capacity);
    }
    return dcmprs_count(input, output, count, capacity, m_root);
}

std::int16_t PdsDecoder::read_record(ByteSource& source, std::uint8_t* buffer, int room) {
    std::uint8_t header[2];
    m_lastKept = 0;
    const std::size_t headerBytes = source.read(header, 2);
    m_bytesRead += static_cast<std::int64_t>(headerBytes);
    if (headerBytes < 2) {
        buffer[0] = 0;
        m_atEnd = true;
        return 0;
    }
    ++m_recordsRead;
    const auto length =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(header[0] | header[1] << 8));
    if (length <= 0) {
        buffer[0] = 0;
        return length;
    }
    const std::size_t wanted = std::min<std::size_t>(length, static_cast<std::size_t>(room));
    const std::size_t got = source.read(buffer, wanted);
    m_bytesRead += static_cast<std::int64_t>(got);
    buffer[got] = 0;
    m_lastKept = static_cast<int>(got);
    if (got < wanted) {
        // Cut short by the end of the file: the length stays what the header
        // says, only the bytes that arrived are used.
        m_truncated = true;
        m_atEnd = true;
        return length;
    }
    const std::size_t rest = static_cast<std::size_t>(length) - wanted;
    if (rest > 0) {
        ++m_oversize;
    }
    // The pad byte behind an odd length is not data: a file may end without it.
    const std::size_t skipped = source.skip(rest + (length & 1));
    m_bytesRead += static_cast<std::int64_t>(skipped);
    if (skipped < rest) {
        m_truncated = true;
        m_atEnd = true;
    }
    return length;
}

bool PdsDecoder::readLabel(ByteSource& source) {
    std::uint8_t* const buffer = m_record.get();
    m_label.clear();
    for (;;) {
        const std::int16_t length = read_record(source, buffer);
        if (length == kEndRecordLength && m_lastKept == kEndRecordLength &&
            std::memcmp(buffer, kEndRecord, kEndRecordLength) == 0) {
            return true;
        }
        // A record's text is its data up to the first zero byte.
        m_label.append(reinterpret_cast<const char*>(buffer));
        m_label.append("\r\n");
        if (length <= 0) {
            return false;
        }
    }
}

bool PdsDecoder::skipTo(ByteSource& source, std::int64_t at, bool inBytes) {
    while (!m_atEnd && (inBytes ? m_bytesRead < at - 1 : m_recordsRead < at - 1)) {
        read_record(source, m_record.get(), kLongRecordRoom);
    }
    return !m_atEnd;
}

void PdsDecoder::readEncodingHistogram(ByteSource& source, const CompressedLayout& layout,
                                       std::uint8_t* table) {
    if (layout.histogramInSlots()) {
        // The fixed sequence, or pointers that give the histogram its three
        // records: three records in slots of their own, whatever their lengths.
        for (int i = 0; i < kHistogramRecords; ++i) {
            read_record(source, table + kHistogramOffset[i], kHistogramRoom[i]);
        }
        return;
    }
    // Placed by the label in another layout: its records one after the
    // other, as many as the label gives it (or until the table's values are there), each keeping
    // room for the terminating zero inside the table.
    const int wantedBytes = kLeafCount * 4 - 4;
    int offset = 0;
    for (int i = 0; layout.encodingRecords > 0 ? i < layout.encodingRecords : offset < wantedBytes;
         ++i) {
        const int room = kFrequencyTableSize - 1 - offset;
        read_record(source, table + offset, room);
        offset += m_lastKept;
        if (m_atEnd) {
            break;
        }
    }
}

void PdsDecoder::decode(ByteSource& source, const RowTarget& target, DecodeReport* report) {
    decode(
        source, [&target](const CompressedLayout&) { return target; }, report);
}

void PdsDecoder::decode(ByteSource& source, const TargetFor& targetFor, DecodeReport* report) {
    DecodeReport facts;
    facts.opened = true;
    m_truncated = false;
    m_oversize = 0;
    m_atEnd = false;
    m_recordsRead = 0;
    m_bytesRead = 0;
    std::uint8_t* const buffer = m_record.get();

    facts.labelEnded = readLabel(source);
    CompressedLayout layout = CompressedLayoutOf(ParseLabelRecords(m_label, facts.labelEnded));
    // A pointer must lead forward from the label; one that does not is not used.
    const auto ahead = [this](std::int64_t at, bool inBytes) {
        return inBytes ? at - 1 >= m_bytesRead : at > m_recordsRead;
    };
    if (layout.encodingAt > 0 && !ahead(layout.encodingAt, layout.encodingInBytes)) {
        layout.notes.push_back(
            "^ENCODING_HISTOGRAM points into the label; its records are read "
            "where the fixed sequence puts them");
        layout.encodingAt = 0;
    }
    // Without pointers the records are the fixed sequence: a size the label
    // states is kept only where the line records agree with it. Until they
    // are read the frame is asked for room for both sizes, and a little more
    // width, to see how many samples each line gives.
    const bool sizeToCheck = !layout.byPointers() && layout.sizeStated &&
                             (layout.lines != kImageHeight || layout.samples != kImageWidth);
    const int statedLines = layout.lines;
    const int statedSamples = layout.samples;
    if (sizeToCheck) {
        layout.lines = std::max(statedLines, kImageHeight);
        layout.samples = std::max(statedSamples, kImageWidth) + kLineSlack;
    }
    facts.expectedLines = layout.lines;
    facts.expectedSamples = layout.samples;
    facts.refusal = layout.refusal;
    facts.labelDamage = layout.labelDamage;
    const RowTarget target = targetFor(layout);
    if (!layout.refusal.empty()) {
        facts.notes = layout.notes;
        if (report != nullptr) {
            *report = std::move(facts);
        }
        return;
    }

    if (layout.encodingAt > 0) {
        skipTo(source, layout.encodingAt, layout.encodingInBytes);
    } else {
        for (int i = 0; i < kImageHistogramRecords; ++i) {
            read_record(source, buffer);
        }
    }
    std::uint8_t table[kFrequencyTableSize] = {};
    readEncodingHistogram(source, layout, table);
    if (layout.imageAt > 0 && !ahead(layout.imageAt, layout.imageInBytes)) {
        layout.notes.push_back(
            "^IMAGE points before the encoding histogram's end; the lines are "
            "read where the fixed sequence puts them");
        layout.imageAt = 0;
    }
    if (layout.imageAt > 0) {
        if (!skipTo(source, layout.imageAt, layout.imageInBytes)) {
            layout.notes.push_back("^IMAGE points past the end of the file");
        }
    } else {
        read_record(source, buffer);  // engineering record
    }
    facts.byPointers = layout.byPointers();

    build_decoder(table);
    if (m_lineDecoder == LineDecoderKind::Table) {
        if (!m_table) {
            m_table = std::make_unique<TableLineDecoder>();
        }
        m_table->build(m_root);
    }
    facts.leaves = m_treeLeaves;

    // The fixed frame keeps the record buffer's designed room; wider frames
    // take records as long as a header can state.
    const int widest = sizeToCheck ? layout.samples - kLineSlack : layout.samples;
    const int room = widest <= kImageWidth ? kRecordRoom : kLongRecordRoom;
    const std::int32_t capacity = std::min(layout.samples, target.width);
    std::vector<int> widths;  // samples each line gave, while the size is checked
    for (int row = 0; row < layout.lines; ++row) {
        const bool wasCut = m_truncated;
        const int wasOversize = m_oversize;
        const std::int16_t length = read_record(source, buffer, room);
        if (length <= 0 || m_lastKept == 0) {
            break;
        }
        ++facts.lines;
        // A cut or oversize record is decoded even when not wanted: it is
        // where a line short of pixels is most often found.
        const bool odd = m_truncated != wasCut || m_oversize != wasOversize;
        if (row >= target.rows || capacity <= 0 ||
            (target.wanted != nullptr && target.wanted[row] == 0 && !odd)) {
            continue;
        }
        std::uint8_t* const out = target.base + row * target.stride;
        const int written = decodeRow(buffer, m_lastKept, out, capacity);
        if (sizeToCheck) {
            widths.push_back(written);
        } else if (written < layout.samples) {
            if (facts.shortLines++ == 0) {
                facts.firstShortLine = row;
            }
        }
    }
    if (sizeToCheck) {
        settleStatedSize(statedLines, statedSamples, widths, facts);
    }

    std::int32_t released = 0;
    release_tree(released);
    facts.truncated = m_truncated;
    facts.oversizeRecords = m_oversize;
    facts.notes = std::move(layout.notes);
    if (report != nullptr) {
        *report = std::move(facts);
    }
}

std::string PdsDecoder::LoadPdsImage(const std::filesystem::path& path, const RowTarget& target,
                                     DecodeReport* report) {
    // Only regular files are opened: a directory cannot be read as an image, and
    // opening a FIFO or a device could block for ever.
    std::error_code ec;
    FileSource source;
    if (!std::filesystem::is_regular_file(path, ec) || !source.open(path)) {
        if (report != nullptr) {
            *report = DecodeReport{};
        }
        return "File not found";
    }
    decode(source, target, report);
    return "";
}

PdsDecoder& DefaultDecoder() {
    static PdsDecoder decoder;
    return decoder;
}

std::string LoadPdsImage(const std::filesystem::path& path, const RowTarget& target) {
    return DefaultDecoder().LoadPdsImage(path, target);
}

const std::string& LabelText() {
    return DefaultDecoder().LabelText();
}

huff_node* huff_root() {
    return DefaultDecoder().huff_root();
}

std::int16_t read_record(ByteSource& source, std::uint8_t* buffer) {
    return DefaultDecoder().read_record(source, buffer);
}

void build_decoder(const std::uint8_t* table) {
    DefaultDecoder().build_decoder(table);
}

void release_tree(std::int32_t& count) {
    DefaultDecoder().release_tree(count);
}

std::int32_t release_node(huff_node* node, std::int32_t total) {
    return DefaultDecoder().release_node(node, total);
}

huff_node* huff_tree(const std::uint8_t* table) {
    return DefaultDecoder().huff_tree(table);
}

huff_node* new_node(std::int16_t value) {
    return DefaultDecoder().new_node(value);
}

void decode_line(const std::uint8_t* data, std::uint8_t* row, const std::int32_t& count,
                 const std::int32_t& capacity) {
    DefaultDecoder().decode_line(data, row, count, capacity);
}
