// Files that start with a VICAR label and have no PDS label beside them: the
// label's items read, shown one a line, and turned into the frame's layout.
#include "vicarlabel.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "asciitext.h"
#include "pdsformat.h"
#include "uncompressedlayout.h"

namespace {

// The VICAR label at the start of a file: "KEY=value" items apart by blanks,
// values a number, a 'quoted string' ('' inside is one quote) or a
// (list), up to LBLSIZE bytes (padded with NULs or blanks).
struct VicarItem {
    std::string key;
    std::string value;  // as written, quotes kept
};

// A VICAR number: decimal digits alone.
bool wholeNumber(const std::string& text, std::int64_t* out) {
    // Fifteen digits at most keep the sum below well within 64 bits, so it needs no overflow test.
    // Signs, blanks and quotes fail as non-digits, and on failure `out` is not written.
    if (text.empty() || text.size() > 15) {
        return false;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

// Splits label text into items in file order, with keys in upper case and values untouched:
// "lblsize=1024 FORMAT='BYTE'" gives LBLSIZE with 1024 and FORMAT with 'BYTE', quotes included.
// Keeping the quotes lets later steps tell strings from numbers and lists.
std::vector<VicarItem> vicarItems(const std::string& text) {
    std::vector<VicarItem> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\0' || text[i] == '\r' || text[i] == '\n')) {
            ++i;
        }
        const std::size_t keyStart = i;
        while (i < n && text[i] != '=' && text[i] != ' ' && text[i] != '\0') {
            ++i;
        }
        // Ends the scan at the padding or at the first text that is not KEY=value; items read so
        // far are kept. It also stops at a "=" with no key before it.
        if (i >= n || text[i] != '=' || i == keyStart) {
            break;
        }
        VicarItem item;
        item.key = asciiUpperCopy(text.substr(keyStart, i - keyStart));
        ++i;
        const std::size_t valueStart = i;
        if (i < n && text[i] == '\'') {
            ++i;
            while (i < n) {
                // The doubled quote has to be tested before the single one, or 'it''s' would end
                // after "it". A string that is never closed runs to the end of the text.
                if (text[i] == '\'' && i + 1 < n && text[i + 1] == '\'') {
                    i += 2;
                } else if (text[i] == '\'') {
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
        } else if (i < n && text[i] == '(') {
            // Parentheses inside quotes do not count, and nested lists are followed by depth:
            // (1,(2,3)) ends at its last parenthesis. A doubled quote flips `quoted` twice and so
            // changes nothing.
            int depth = 0;
            bool quoted = false;
            for (; i < n; ++i) {
                if (text[i] == '\'') {
                    quoted = !quoted;
                } else if (!quoted && text[i] == '(') {
                    ++depth;
                } else if (!quoted && text[i] == ')' && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && text[i] != ' ' && text[i] != '\0') {
                ++i;
            }
        }
        item.value = text.substr(valueStart, i - valueStart);
        items.push_back(std::move(item));
    }
    return items;
}

// A VICAR value's words: the string without its quotes, or the value as written.
std::string vicarWords(const std::string& value) {
    // The length test keeps a lone quote from passing as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        std::string out;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            out += value[i];
            // The first quote of a pair has just been copied, so the second is skipped: 'it''s'
            // becomes it's. The loop stops before the closing quote, which keeps i + 1 inside the
            // string.
            if (value[i] == '\'' && value[i + 1] == '\'') {
                ++i;
            }
        }
        return out;
    }
    return value;
}

// The items as PDS statements ("KEY = value", strings in double quotes), so
// that the label's keywords are read and searched like any label's.
std::string vicarAsLabelText(const std::vector<VicarItem>& items) {
    std::string text;
    for (const VicarItem& item : items) {
        std::string value = item.value;
        if (!value.empty() && value.front() == '\'') {
            std::string words = vicarWords(value);
            // A double quote inside the words would end the PDS string early, so it becomes a
            // single one.
            std::replace(words.begin(), words.end(), '"', '\'');
            value = "\"" + words + "\"";
        } else if (!value.empty() && value.front() == '(') {
            std::replace(value.begin(), value.end(), '\'', '"');
        }
        std::string key;
        for (const char c : item.key) {
            // Characters outside letters and digits become underscores to make a plain keyword.
            // The cast is needed because isalnum is undefined for negative char values.
            key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        // An item whose key does not begin with a letter is left out of this text, though it still
        // shows in the label text built in DescribeVicar.
        if (key.empty() || !std::isalpha(static_cast<unsigned char>(key[0]))) {
            continue;
        }
        text += key + " = " + value + "\r\n";
    }
    return text + "END\r\n";
}

}  // namespace

// Reads the label twice: first only far enough to learn its size, then whole within that size.
// After that the items are checked and turned into the same layout fields a PDS label fills. The
// kind becomes Uncompressed only at the very end, after every refusal has been passed.
void DescribeVicar(FileDescription& d, const std::string& head) {
    d.labelPlace = LabelPlace::Vicar;
    d.labelFile = d.path;
    d.dataFile = d.path;
    std::int64_t labelSize = 0;
    {
        // LBLSIZE must be the first item, so the first 64 characters are enough; a later item cut
        // off at that point does no harm, as only the first is used.
        const std::vector<VicarItem> first = vicarItems(head.substr(0, 64));
        if (first.empty() || first[0].key != "LBLSIZE" ||
            !wholeNumber(first[0].value, &labelSize) || labelSize <= 0) {
            d.kind = FileKind::Refused;
            d.reason = "the VICAR label's LBLSIZE cannot be read";
            return;
        }
    }
    // Keeps image data out of the item scan. When `head` is shorter than the label, substr simply
    // gives what there is.
    std::string text = head.substr(0, static_cast<std::size_t>(labelSize));
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    const std::vector<VicarItem> items = vicarItems(text);
    for (const VicarItem& item : items) {
        d.labelText += item.key + "=" + item.value + "\r\n";
    }
    d.label = pds::ParseLabel(vicarAsLabelText(items));
    const auto find = [&items](const char* key) -> const VicarItem* {
        for (const VicarItem& item : items) {
            // The first item of a key wins, so a repeat further on in the label does not replace
            // it.
            if (item.key == key) {
                return &item;
            }
        }
        return nullptr;
    };
    const auto number = [&find](const char* key, std::int64_t fallback, std::int64_t* out) {
        const VicarItem* item = find(key);
        // A missing item succeeds with the fallback, while one that is present but not all digits
        // fails. The caller can thus tell an optional size from an unreadable one.
        if (item == nullptr) {
            *out = fallback;
            return true;
        }
        return wholeNumber(item->value, out) && *out >= 0;
    };
    const auto word = [&find](const char* key, const char* fallback) {
        const VicarItem* item = find(key);
        return item == nullptr ? std::string(fallback) : asciiUpperCopy(vicarWords(item->value));
    };
    const auto refuse = [&d](std::string reason) {
        d.kind = FileKind::Refused;
        d.reason = std::move(reason);
    };

    std::int64_t lines = 0, samples = 0, bands = 0, prefix = 0, headerRecords = 0, record = 0;
    // NL and NS fall back to 0 so that a label without them is caught by the next check; a missing
    // NB means one band.
    if (!number("NL", 0, &lines) || !number("NS", 0, &samples) || !number("NB", 1, &bands) ||
        !number("NBB", 0, &prefix) || !number("NLB", 0, &headerRecords) ||
        !number("RECSIZE", 0, &record)) {
        refuse("the VICAR label's sizes cannot be read");
        return;
    }
    if (lines <= 0 || samples <= 0 || bands <= 0) {
        refuse("the VICAR label gives no image (NL = " + std::to_string(lines) +
               ", NS = " + std::to_string(samples) + ")");
        return;
    }
    // Checked while still 64-bit, so the casts to int below cannot cut a large number short.
    if (lines > kMaxFrameSide || samples > kMaxFrameSide) {
        refuse("the frame is " + std::to_string(samples) + " x " + std::to_string(lines) +
               " samples, larger than ORN reads (" + std::to_string(kMaxFrameSide) + " x " +
               std::to_string(kMaxFrameSide) + ")");
        return;
    }
    d.lines = static_cast<int>(lines);
    d.samples = static_cast<int>(samples);
    const std::string format = word("FORMAT", "BYTE");
    d.sampleType = format;
    if (format == "BYTE") {
        d.sample = SampleFormat{8, false, true};
    } else if (format == "HALF" || format == "WORD") {
        // Samples count as high byte first unless INTFMT says LOW.
        d.sample = SampleFormat{16, true, word("INTFMT", "HIGH") != "LOW"};
    } else {
        // The size serves the message only; 0 marks a format whose size is not known here, and the
        // message then leaves it out.
        const int bits = format == "FULL" || format == "REAL" ? 32 : format == "DOUB" ? 64 : 0;
        d.sampleBits = bits;
        refuse("samples are VICAR " + format +
               (bits > 0 ? " of " + std::to_string(bits) + " bits" : std::string()) +
               ", which ORN does not read");
        return;
    }
    const std::string org = word("ORG", "BSQ");
    const BandOrder order = bandOrderOf(org);
    if (order == BandOrder::Unknown || bands > kMaxBands) {
        refuse(std::to_string(bands) + " bands stored as " + org + ", which ORN does not read");
        return;
    }
    // One record: the binary prefix, then one band's line (BSQ, BIL) or every
    // band's values of each sample (BIP).
    const std::int64_t bytes = d.sample.bytes();
    // For 800 two-byte samples in 3 bands, a record holds 4800 bytes of samples when they are
    // interleaved by sample, and 1600 otherwise. The band count has already been limited, which
    // bounds this product.
    const std::int64_t lineData =
        samples * bytes * (order == BandOrder::SampleInterleaved ? bands : 1);
    if (record == 0) {
        // No RECSIZE means records with nothing after the samples, so the suffix comes out as 0.
        record = prefix + lineData;
    }
    // The record must hold prefix and samples, and what lies around the samples is capped, so both
    // casts below fit an int. With RECSIZE 1024, NBB 24 and 900 BYTE samples, 100 bytes are left
    // as suffix.
    if (record < prefix + lineData || record - lineData > kMaxLineSkipBytes) {
        refuse("the VICAR label's RECSIZE = " + std::to_string(record) +
               " cannot hold NBB = " + std::to_string(prefix) + " bytes and a line of " +
               std::to_string(samples) + " samples");
        return;
    }
    d.prefixBytes = static_cast<int>(prefix);
    d.suffixBytes = static_cast<int>(record - prefix - lineData);
    if (bands > 1) {
        d.bands = static_cast<int>(bands);
        if (order == BandOrder::LineInterleaved) {
            // Each line is NB records, band 1's first.
            if ((bands - 1) * record > kMaxLineSkipBytes) {
                refuse(std::to_string(bands) + " bands of " + std::to_string(samples) +
                       " samples in each line are more than ORN reads");
                return;
            }
            // The other bands are skipped as whole records, their own prefixes included. Three
            // bands of 1024-byte records add 2048 to the suffix, so lines of band 1 start 3072
            // bytes apart.
            d.suffixBytes += static_cast<int>((bands - 1) * record);
        } else if (order == BandOrder::SampleInterleaved) {
            d.sampleStep = static_cast<int>(bands);
        }
        d.notes.push_back("shows band 1 of " + std::to_string(bands));
    }
    d.recordBytes = record;
    d.imageOffset = labelSize + headerRecords * record;
    d.kind = FileKind::Uncompressed;
}

bool startsWithVicarLabel(const std::string& head) {
    // A head shorter than eight characters, even an empty one, compares unequal and gives false.
    // The match is case-sensitive, unlike the keys from vicarItems.
    return head.compare(0, 8, "LBLSIZE=") == 0;
}

// Reads the size the way DescribeVicar does, from the first item alone. A result of 0 stands for a
// label that cannot be read as well as for a stated size of 0, so callers should take it as no
// usable size.
std::int64_t VicarLabelSize(const std::string& head) {
    const std::vector<VicarItem> first = vicarItems(head.substr(0, 64));
    std::int64_t size = 0;
    if (first.empty() || first[0].key != "LBLSIZE" || !wholeNumber(first[0].value, &size)) {
        return 0;
    }
    return size;
}
