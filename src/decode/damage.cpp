// Damage of a decoded file in words.
#include "damage.h"

namespace {

// Puts the faults noted in a decode report into phrases and joins them into one line.
// DamageSummary takes its phrases from DescribeDamage, so a report with a refusal gives an empty
// result from both. NothingDecoded does not use the phrases: it tests the line count and the code
// table itself.
std::string counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<std::string> DescribeDamage(const DecodeReport& report) {
    std::vector<std::string> faults;
    if (!report.refusal.empty()) {
        return faults;  // not decoded at all: the refusal is the reason, not damage
    }
    if (!report.labelEnded) {
        faults.push_back("no END in the label");
    }
    faults.insert(faults.end(), report.labelDamage.begin(), report.labelDamage.end());
    // A frame one sample wide needs no code: every line is its first byte.
    if (report.huffman && report.leaves == 0 && report.expectedSamples > 1) {
        faults.push_back("no code table");
    }
    if (report.lines < report.expectedLines) {
        faults.push_back("only " + std::to_string(report.lines) + " of " +
                         std::to_string(report.expectedLines) + " lines");
    }
    if (report.shortLines > 0) {
        faults.push_back(counted(report.shortLines, "line", "lines") + " yielding fewer than " +
                         std::to_string(report.expectedSamples) + " pixels (the first is line " +
                         std::to_string(report.firstShortLine + 1) + ")");
    }
    if (report.truncated) {
        faults.push_back("the file ends inside a record");
    }
    if (report.oversizeRecords > 0) {
        faults.push_back(counted(report.oversizeRecords, "record", "records") +
                         " longer than the decoder keeps");
    }
    return faults;
}

std::string DamageSummary(const DecodeReport& report) {
    std::string summary;
    for (const std::string& fault : DescribeDamage(report)) {
        if (!summary.empty()) {
            summary += "; ";
        }
        summary += fault;
    }
    return summary;
}

bool NothingDecoded(const DecodeReport& report) {
    // The second half is the "no code table" test of DescribeDamage; change both together.
    return report.lines == 0 ||
           (report.huffman && report.leaves == 0 && report.expectedSamples > 1);
}
