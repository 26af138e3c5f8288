// Writes the starting corpus of a fuzzer into a folder. For the decoder
// (the default): valid files cut down to a few lines, and a few damaged ones.
// For the record reader alone ("reader"): the same files, each after a byte
// that picks the room the harness reads with.
// For the label reader ("label"): labels of each kind that volumes carry, and
// short texts with every value form and every problem the reader reports.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdsencoder.h"
#include "testimages.h"
#include "testlabels.h"

namespace {

void write(const std::filesystem::path& path, const pdsenc::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Valid files cut down to a few lines, and the same without their END
// record; each after `prefix` (the record reader's harness takes its first
// byte as the room it reads with).
void writeDecodeCorpus(const std::filesystem::path& dir, const pdsenc::Bytes& prefix) {
    constexpr int kCorpusLines = 4;
    std::filesystem::create_directories(dir);
    int n = 0;
    for (const pdsenc::Image& image : {pdsenc::PlanetImage(1), pdsenc::NoiseImage(2),
                                       pdsenc::GradientImage(), pdsenc::FlatImage(40)}) {
        pdsenc::FileParts parts = pdsenc::EncodeImage(image, pdsenc::SampleLabel("FUZZ", 5));
        parts.lines.resize(kCorpusLines);
        for (const bool endRecord : {true, false}) {
            parts.endRecord = endRecord;
            pdsenc::Bytes bytes = prefix;
            const pdsenc::Bytes file = pdsenc::Serialize(parts);
            bytes.insert(bytes.end(), file.begin(), file.end());
            write(dir / ("start" + std::to_string(n++)), bytes);
        }
    }
}

void writeLabelCorpus(const std::filesystem::path& dir) {
    // Binary data after a label, as attached labels have it.
    const std::string binary("\x00\x01\xFF\"/*=\r\n\x7F END\r\n", 16);
    const std::vector<std::string> texts = {
        pdsenc::JoinRecords(pdsenc::OuterPlanetFrameLabel(), true),
        pdsenc::JoinRecords(pdsenc::OuterPlanetFrameLabel(), false),
        pdsenc::JoinRecords(pdsenc::MarsFrameLabel(), true),
        pdsenc::BrowseImageLabel() + binary,
        pdsenc::DetachedImageLabel(),
        "A = 1\nB = -2.E3 <KM>\nC = 2#1101#\nD = 16#-FF#\nE = \"two\n lines\"\nF = 'lit'\n"
        "G = 1979-064T12:00:00.5Z\nH = (1, (2, 3), {X, Y})\nI = N/A\n^P = (\"F.IMG\", 9 <BYTES>)\n"
        "end /* c */\n" +
            binary,
        "OBJECT = A\nGROUP = B\nEND_OBJECT = B\nEND_GROUP\nEND_OBJECT = C\nX = \"open\nY = (1,\n"
        "Z = 'open\n/* open\nJUNK\n\x01\nEND\n",
        "NJPL1I00PDS1.......... = SFDU_LABEL\r\nMRO:X = 5\r\nEND\0\0\0",
    };
    int n = 0;
    for (const std::string& text : texts) {
        write(dir / ("label" + std::to_string(n++)), pdsenc::Bytes(text.begin(), text.end()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::string harness = argc == 3 ? argv[2] : "decode";
    std::filesystem::create_directories(dir);
    if (harness == "decode") {
        writeDecodeCorpus(dir, {});
    } else if (harness == "reader") {
        // Rooms of the harness's list: a small one and the decoder's own.
        for (const std::uint8_t room : {2, 5}) {
            writeDecodeCorpus(dir / std::to_string(room), {room});
        }
    } else if (harness == "label") {
        writeLabelCorpus(dir);
    } else {
        return 2;
    }
    return 0;
}
