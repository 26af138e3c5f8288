// Whole frames of every kind of file ORN reads, at their own size, with their
// stored values. No Qt here: the viewer, the browser, the converter and the
// indexer all load through FrameLoader.
//
//   FrameLoader loader;                  // one per thread
//   Frame frame;
//   LoadResult result = loader.Load(path, frame);
//   if (!result.readable()) ...          // result.reason() says why
//   frame.levels                         // width x height grey levels to show
//   frame.value(x, y)                    // the stored value (DN) of a sample
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdsfile.h"
#include "pdsreader.h"

struct Frame {
    int width = 0;
    int height = 0;
    int bits = 8;           // bits of a stored value: 8 or 16
    bool isSigned = false;  // stored values are two's complement
    // width x height grey levels, row-major, line 1 first: the stored values of
    // an unsigned 8-bit frame; for other frames a linear stretch of the
    // smallest stored value to 0 and the largest to 255.
    std::vector<std::uint8_t> levels;
    // The stored values as 16-bit patterns (a signed 8-bit value sign-extended),
    // for frames whose values are not their levels; empty otherwise.
    std::vector<std::uint16_t> samples;
    std::int32_t minValue = 0;  // smallest and largest stored value
    std::int32_t maxValue = 0;
    // The rows the file supplied, from the top; those below are black because
    // the file ended or broke off, not because they were read so.
    int suppliedRows = 0;

    // Whether the stored values are kept apart from the levels.
    bool hasSamples() const { return !samples.empty(); }
    // The stored value at (x, y), 0-based.
    std::int32_t value(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x);
        if (samples.empty()) {
            return levels[i];
        }
        return isSigned ? static_cast<std::int32_t>(static_cast<std::int16_t>(samples[i]))
                        : static_cast<std::int32_t>(samples[i]);
    }
    // Sizes the frame, every level black and no stored values apart.
    void reset(int newWidth, int newHeight);
};

// What loading one file gave.
struct LoadResult {
    FileDescription description;  // kind, size, layout; the refusal or read failure reason
    DecodeReport report;          // how the samples came out of the file
    // The damage in words (damage.h); empty for a sound, refused or unreadable file.
    std::string damage;

    bool readable() const {
        return description.kind == FileKind::Compressed ||
               description.kind == FileKind::Uncompressed;
    }
    bool damaged() const { return readable() && !damage.empty(); }
    // The refusal or read failure, or the damage: what to tell the user.
    const std::string& reason() const { return readable() ? damage : description.reason; }
    const std::string& label() const { return description.labelText; }
};

// The rows a sampled load fills, chosen once the frame's size is known: a
// flag for each row, non-zero for a row to fill.
using RowChooser = std::function<std::vector<std::uint8_t>(int width, int height)>;

// Loads frames; one per thread. A compressed frame's lines go through the
// line decoder chosen (the tree walk unless told otherwise).
class FrameLoader {
public:
    FrameLoader();
    // A loader that decodes compressed frames with `decoder` (which must
    // outlive it), e.g. the default decoder, whose LabelText() then holds the
    // label records of the compressed file loaded last.
    explicit FrameLoader(PdsDecoder& decoder);

    // What the file is, from its label alone.
    FileDescription Describe(const std::filesystem::path& path);
    // The whole frame: sized to the file's frame, black where the file gives
    // nothing. A refused or unreadable file leaves `frame` empty (0 x 0).
    LoadResult Load(const std::filesystem::path& path, Frame& frame);
    // The frame sized whole, but only the rows `rows` chooses sure to be
    // filled (the others black, or decoded where their record was cut or
    // oversize), for a picture that samples nothing else: a compressed frame
    // decodes only those lines, an uncompressed one reads only those. The
    // lines passed over still count in the report (missing, cut or oversize
    // records); a line short of pixels inside a whole record is found only
    // among the lines decoded. A
    // frame whose levels are stretched from its stored values (16-bit or
    // signed) is read whole, as its stretch depends on every value.
    LoadResult Load(const std::filesystem::path& path, Frame& frame, const RowChooser& rows);

    PdsDecoder& decoder() { return *m_decoder; }

private:
    std::unique_ptr<PdsDecoder> m_own;
    PdsDecoder* m_decoder;
};

// Reads the samples of an uncompressed frame that `description` describes
// into `frame`; the report says how many lines arrived. Used by Load.
// With `wanted` (a flag for each line), an 8-bit unsigned frame reads only
// the lines flagged, and counts the others from the file's size.
void ReadUncompressed(const FileDescription& description, Frame& frame, DecodeReport* report,
                      const std::vector<std::uint8_t>* wanted = nullptr);

// A frame shrunk to fit a kThumbSide x kThumbSide cell: each thumbnail pixel
// is the top-left level of its block, the block's side chosen so that the
// larger side of the frame fits (an 800 x 800 frame: 8 x 8 blocks, 100 x 100).
constexpr int kThumbSide = 100;
struct Thumbnail {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> levels;  // width x height, row-major
};
// The side of the blocks a frame is shrunk by; at least 1.
int ThumbnailBlock(int width, int height);
Thumbnail ShrinkToThumbnail(const Frame& frame);
// The rows ShrinkToThumbnail samples: the first of each block (a RowChooser).
std::vector<std::uint8_t> ThumbnailRows(int width, int height);

// Fills frame.levels from frame.samples: the stored values stretched linearly
// from [minValue, maxValue] onto [0, 255], rounded; all 0 when they are equal.
void StretchToLevels(Frame& frame);
