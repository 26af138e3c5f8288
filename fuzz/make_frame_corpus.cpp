// Writes the starting corpus of the frame loader's fuzzer: small frames in
// each layout the loader reads, and lookalikes it refuses (see frame_fuzz.cpp
// for how the first byte picks the files).
#include <filesystem>
#include <fstream>
#include <string>

#include "pdslayouts.h"
#include "testimages.h"

namespace {

constexpr char kSplit[] = "\n@@DATA@@\n";

void write(const std::filesystem::path& path, char mode, const pdsenc::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.put(mode);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

pdsenc::RawFramePlan smallFrame(int bits, bool isSigned, bool bigEndian, int prefix) {
    pdsenc::RawFramePlan plan;
    plan.width = 24;
    plan.height = 9;
    plan.bits = bits;
    plan.isSigned = isSigned;
    plan.bigEndian = bigEndian;
    plan.prefixBytes = prefix;
    plan.values = pdsenc::PlanetValues(3, plan.width, plan.height, isSigned ? -300 : 0,
                                       bits == 8 ? 127 : 4000);
    plan.dataName = "X.IMG";
    return plan;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    int n = 0;
    const auto next = [&dir, &n] { return dir / ("frame" + std::to_string(n++)); };
    for (const auto& plan : {smallFrame(8, false, true, 0), smallFrame(16, false, false, 4),
                             smallFrame(16, true, true, 0), smallFrame(8, true, true, 2)}) {
        write(next(), 0, pdsenc::AttachedRawFile(plan));
        const std::string label = pdsenc::DetachedLabel(plan);
        pdsenc::Bytes pair(label.begin(), label.end());
        pair.insert(pair.end(), kSplit, kSplit + sizeof kSplit - 1);
        const pdsenc::Bytes samples = pdsenc::RawSamples(plan);
        pair.insert(pair.end(), samples.begin(), samples.end());
        write(next(), 2, pair);
        write(next(), 3, pair);
    }
    write(next(), 0, pdsenc::OtherCompressionFile("PREDICTIVE-7"));
    // A compressed frame placed by its pointers, cut to a few lines.
    pdsenc::FileParts parts = pdsenc::EncodeLabelledFrame(
        pdsenc::StandardFramePlan(pdsenc::PlanetImage(4), pdsenc::Sfdu::Later));
    parts.lines.resize(3);
    write(next(), 1, pdsenc::Serialize(parts));
    // VICAR labels: bytes in band-sequential order, and halves of three
    // bands interleaved by line with binary prefixes and a header record.
    for (const std::string& items :
         {std::string("FORMAT='BYTE'  ORG='BSQ'  NL=4  NS=6  NB=1  NBB=0  NLB=0"),
          std::string("FORMAT='HALF'  RECSIZE=16  ORG='BIL'  NL=3  NS=4  NB=3  NBB=8  NLB=1  "
                      "INTFMT='LOW'"),
          std::string("FORMAT='HALF'  ORG='BIP'  NL=3  NS=4  NB=2  INTFMT='HIGH'")}) {
        std::string text = "LBLSIZE=120  " + items;
        text.resize(120, ' ');
        pdsenc::Bytes vicar(text.begin(), text.end());
        for (int i = 0; i < 160; ++i) {
            vicar.push_back(static_cast<std::uint8_t>(i * 37));
        }
        write(next(), 0, vicar);
    }
    // Band storage and pointer spellings of a detached label.
    {
        const std::string label =
            "/* comment first */\r\nPDS_VERSION_ID = PDS3\r\n^RDN_IMAGE = (x.img, 1 <BYTES>)\r\n"
            "OBJECT = RDN_IMAGE\r\nLINES = 3\r\nLINE_SAMPLES = 4\r\nSAMPLE_BITS = 16\r\n"
            "SAMPLE_TYPE = LSB_INTEGER\r\nBANDS = 2\r\nBAND_STORAGE_TYPE = \"SAMPLE "
            "INTERLEAVED\"\r\nEND_OBJECT = RDN_IMAGE\r\nEND\r\n";
        pdsenc::Bytes pair(label.begin(), label.end());
        pair.insert(pair.end(), kSplit, kSplit + sizeof kSplit - 1);
        for (int i = 0; i < 48; ++i) {
            pair.push_back(static_cast<std::uint8_t>(i * 11));
        }
        write(next(), 2, pair);
    }
    return 0;
}
