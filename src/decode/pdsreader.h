// Decoder of compressed PDS image files: the record reader, the Huffman
// decoding tree and the first-difference line decoder. The format itself is
// described in pdsformat.h. No Qt here: the viewer, the converter, the tests,
// the benchmarks and the fuzzer all link this library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compressedlayout.h"
#include "pdsformat.h"

// One node of a file's code tree.
struct huff_node {
    huff_node* zero;     // child on a 0 bit; null in a leaf
    std::int16_t value;  // leaf number 1..512, or kInteriorValue
    huff_node* one;      // child on a 1 bit; null in a leaf

    // Walk links, set once the tree is complete: the node reached from here on a
    // 0 or a 1 bit. A leaf goes on as the root does, so the line decoder follows
    // exactly one link per input bit and never returns to the root explicitly.
    const huff_node* step[2];
    std::uint8_t delta;   // a leaf's number modulo 256; 0 in an interior node
    std::uint8_t isLeaf;  // 1 in a leaf, 0 otherwise
};

// Something the record reader takes bytes from, in order, once.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes into dst; returns how many arrived (fewer only at the end).
    virtual std::size_t read(std::uint8_t* dst, std::size_t n) = 0;
    // Passes over up to n bytes; returns how many there were.
    virtual std::size_t skip(std::size_t n);
};

// Bytes already in memory.
class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t read(std::uint8_t* dst, std::size_t n) override;
    std::size_t skip(std::size_t n) override;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A regular file read from its start, through a buffer of its own.
class FileSource final : public ByteSource {
public:
    FileSource();
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool open(const std::filesystem::path& path);
    std::size_t read(std::uint8_t* dst, std::size_t n) override;

private:
    struct Buffer;
    std::unique_ptr<Buffer> m_buffer;
};

// The rows a file is decoded into: row i starts at base + i * stride and has
// room for `width` bytes. Rows beyond `rows` and bytes beyond `width` are never
// touched.
//
// With `wanted` set, only the rows whose flag is non-zero are decoded: a line
// record starts with its own first pixel, so the records of the others are
// read and counted (missing, cut and oversize records are found as before)
// and passed over undecoded, and their rows left as they were (but for a
// record cut by the end of the file or longer than the reader keeps, which
// is decoded). A line short of pixels is then found only among the rows
// decoded.
struct RowTarget {
    std::uint8_t* base = nullptr;
    std::ptrdiff_t stride = 0;
    int rows = 0;
    int width = 0;
    const std::uint8_t* wanted = nullptr;  // a flag for each of the `rows` rows; null: every row
};

// Facts about a decoded file that a caller may want to report. Gathering them
// never changes what is decoded.
struct DecodeReport {
    bool opened = false;
    bool labelEnded = false;  // an "END" record closed the label
    bool huffman = true;      // a compressed frame: its code table and lines count
    int leaves = 0;           // leaves in the code tree; 0 means no code table
    int lines = 0;            // line records decoded
    int shortLines = 0;       // lines that yielded fewer pixels than the frame is wide
    int firstShortLine = -1;
    bool truncated = false;             // a record was cut short by the end of the file
    int oversizeRecords = 0;            // records longer than the room the reader has for them
    int expectedLines = kImageHeight;   // lines the frame has
    int expectedSamples = kImageWidth;  // pixels each line should yield
    bool byPointers = false;            // the records were found through the label's pointers
    std::string refusal;                // why the file was not decoded at all; "" when it was
    std::vector<std::string> notes;     // what the label said that could not be used, in words
    // Label values found damaged and read otherwise, and a stated frame size
    // the records disagree with: part of the damage, in words.
    std::vector<std::string> labelDamage;
};

// Sorts the first `count` entries of the parallel lists by ascending frequency,
// keeping entries of equal frequency in their order (stable insertion sort).
void sort_nodes(std::int32_t* freqs, huff_node** nodes, std::int32_t count);

// Decodes one line with the tree under `root` into `output`. Writes at most
// `capacity` bytes, the first pixel included; writes only the first pixel when
// the tree has fewer than two leaves. Count or capacity below 1 is a fatal
// error. Returns the number of pixels written.
int dcmprs_count(const std::uint8_t* input, std::uint8_t* output, const std::int32_t& count,
                 const std::int32_t& capacity, const huff_node* root);
void dcmprs(const std::uint8_t* input, std::uint8_t* output, const std::int32_t& count,
            const std::int32_t& capacity, const huff_node* root);

class TableLineDecoder;

// How a PdsDecoder decodes line records: Tree walks the code tree one bit at a
// time (the viewer's way); Table uses lookup tables built per file, several
// times faster, with identical output (batch work).
enum class LineDecoderKind { Tree, Table };

// One decode's whole state. Instances are independent: a converter runs one per
// worker thread. Not copyable; its node pool is allocated once.
class PdsDecoder {
public:
    PdsDecoder();
    ~PdsDecoder();
    PdsDecoder(const PdsDecoder&) = delete;
    PdsDecoder& operator=(const PdsDecoder&) = delete;

    // Decodes the file at `path` into `target`; returns "" when the file was
    // opened (whatever it holds) and "File not found" when it cannot be opened for
    // reading, in which case the label and the rows are untouched. Only regular
    // files are opened.
    std::string LoadPdsImage(const std::filesystem::path& path, const RowTarget& target,
                             DecodeReport* report = nullptr);
    // Decodes a file already opened as a byte source. The records are found
    // and the frame sized as the file's label states (CompressedLayout); a
    // label that states nothing gives the fixed sequence and 800 x 800. A
    // label without pointers that states another size asks for room for both
    // sizes; the report's expectedLines and expectedSamples give the size
    // kept, which lies in the top-left corner of the rows asked for.
    void decode(ByteSource& source, const RowTarget& target, DecodeReport* report = nullptr);
    // The same, asking `targetFor` for the rows once the label has told the
    // frame's size. A refused file (its layout's refusal set) is asked too, and
    // nothing of it is decoded.
    using TargetFor = std::function<RowTarget(const CompressedLayout&)>;
    void decode(ByteSource& source, const TargetFor& targetFor, DecodeReport* report = nullptr);
    // Reads only the label records, up to the "END" record, into LabelText().
    // Returns whether an "END" record closed them.
    bool readLabel(ByteSource& source);

    // The label of the last file opened: one line per label record, each ended by
    // CR LF, bytes as they stand in the file.
    const std::string& LabelText() const { return m_label; }

    // Reads the next record into `buffer`, which has room for `room` data bytes and
    // one more for the terminating zero. A longer record is consumed whole and only
    // its first `room` bytes are kept; a record cut short by the end of the file
    // keeps the bytes that arrived. Returns the record's length as its header
    // states it (0 at the end of the file); lastKept() tells how many data bytes
    // are in the buffer.
    std::int16_t read_record(ByteSource& source, std::uint8_t* buffer, int room = kRecordRoom);
    int lastKept() const { return m_lastKept; }

    huff_node* new_node(std::int16_t value);
    huff_node* huff_tree(const std::uint8_t* table);
    void build_decoder(const std::uint8_t* table);
    void release_tree(std::int32_t& count);
    std::int32_t release_node(huff_node* node, std::int32_t total);
    void decode_line(const std::uint8_t* data, std::uint8_t* row, const std::int32_t& count,
                     const std::int32_t& capacity);
    huff_node* huff_root() const { return m_root; }

    // The line decoder that decode() and LoadPdsImage use; Tree until set. The
    // unit-level routines keep Tree. Table allocates its tables (74 KiB, once)
    // on the first decode that uses them and rebuilds them in place per file.
    void setLineDecoder(LineDecoderKind kind) { m_lineDecoder = kind; }
    LineDecoderKind lineDecoder() const { return m_lineDecoder; }

private:
    // Reads records and throws them away until the next record is the one at
    // `at` (1-based record or byte number); false at the end of the file.
    bool skipTo(ByteSource& source, std::int64_t at, bool inBytes);
    void readEncodingHistogram(ByteSource& source, const CompressedLayout& layout,
                               std::uint8_t* table);
    int decodeRow(const std::uint8_t* input, std::int32_t count, std::uint8_t* output,
                  std::int32_t capacity);

    std::unique_ptr<huff_node[]> m_pool;  // every node of the current tree, close together
    int m_poolUsed = 0;
    huff_node* m_root = nullptr;
    int m_treeLeaves = 0;  // leaves of the last tree built
    std::string m_label;
    std::unique_ptr<std::uint8_t[]> m_record;  // the record buffer, room for the longest record
    // Record-reader state of the file being decoded.
    bool m_truncated = false;
    int m_oversize = 0;
    int m_lastKept = 0;
    bool m_atEnd = false;
    std::int64_t m_recordsRead = 0;  // records consumed so far
    std::int64_t m_bytesRead = 0;    // bytes consumed so far
    LineDecoderKind m_lineDecoder = LineDecoderKind::Tree;
    std::unique_ptr<TableLineDecoder> m_table;  // made on first use by a Table decode
};

// The decoder the viewer uses, and the unit-level routines over it.
PdsDecoder& DefaultDecoder();
std::string LoadPdsImage(const std::filesystem::path& path, const RowTarget& target);
const std::string& LabelText();
huff_node* huff_root();
std::int16_t read_record(ByteSource& source, std::uint8_t* buffer);
void build_decoder(const std::uint8_t* table);
void release_tree(std::int32_t& count);
std::int32_t release_node(huff_node* node, std::int32_t total);
huff_node* huff_tree(const std::uint8_t* table);
huff_node* new_node(std::int16_t value);
void decode_line(const std::uint8_t* data, std::uint8_t* row, const std::int32_t& count,
                 const std::int32_t& capacity);
