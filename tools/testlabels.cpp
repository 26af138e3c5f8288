// Labels of the kinds data volumes carry, with invented products.
#include "testlabels.h"

namespace pdsenc {
namespace {

// Builds label texts whose record counts and pointers agree with the object sizes they declare, so
// changing one number or adding a line can mean changing others. The two compressed-frame labels
// come back as lists of records without line ends or END; JoinRecords turns such a list into text
// and can add END. The browse and detached labels come back as finished text that already holds
// END, so they need no joining. No function keeps state between calls.
constexpr std::size_t kBrowseLineChars = 78;

}  // namespace

// The pointers follow from the sizes at 836 bytes a record: the encoding histogram's 511 items of
// 4 bytes take 2044 bytes, so records 43 to 45, and the 800 image lines run from 47 to 846, the
// file's last. A line added here moves every pointer, LABEL_RECORDS and FILE_RECORDS by one. The
// text mixes bare and named END_OBJECT lines, a quoted note over two records and a day-of-year
// time, where day 237 is 25 August.
std::vector<std::string> OuterPlanetFrameLabel() {
    return {
        "NJPL1I00PDS1.......... = SFDU_LABEL",
        "/* The file: one record a label line, then the objects */",
        "RECORD_TYPE = VARIABLE_LENGTH",
        "RECORD_BYTES = 836",
        "FILE_RECORDS = 846",
        "LABEL_RECORDS = 40",
        "/* Records where the objects start */",
        "^IMAGE_HISTOGRAM = 41",
        "^ENCODING_HISTOGRAM = 43",
        "^ENGINEERING_TABLE = 46",
        "^IMAGE = 47",
        "SPACECRAFT_NAME = VOYAGER_2",
        "TARGET_NAME = SATURN",
        "IMAGE_ID = \"0417S2-011\"",
        "IMAGE_TIME = 1981-08-25T02:11:40Z",
        "EARTH_RECEIVED_TIME = 1981-237T03:38:05",
        "FILTER_NAME = CLEAR",
        "EXPOSURE_DURATION = 1.440 <SECONDS>",
        "NOTE = \"Invented frame: the disk left of centre,",
        "        rings faint across the lower half\"",
        "OBJECT = IMAGE_HISTOGRAM",
        "  ITEMS = 256",
        "END_OBJECT",
        "OBJECT = ENCODING_HISTOGRAM",
        "  ITEMS = 511",
        "  ITEM_TYPE = VAX_INTEGER",
        "  ITEM_BITS = 32",
        "END_OBJECT",
        "OBJECT = ENGINEERING_TABLE",
        "  BYTES = 836",
        "END_OBJECT = ENGINEERING_TABLE",
        "OBJECT = IMAGE",
        "  LINES = 800",
        "  LINE_SAMPLES = 800",
        "  SAMPLE_TYPE = UNSIGNED_INTEGER",
        "  SAMPLE_BITS = 8",
        "  SAMPLE_BIT_MASK = 2#11111111#",
        "  ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE",
        "END_OBJECT = IMAGE",
    };
}

// With 1204 bytes a record, the image histogram's 256 * 4 = 1024 bytes fit in record 61, while the
// encoding histogram's 2044 need 62 and 63. Line headers fill 65 to 1120 and the image 1121 to
// 2176. Beyond plain values, the label holds a negative number with exponent and unit, a set in
// braces, and a quoted text and a bracketed list that each continue on a second record.
std::vector<std::string> MarsFrameLabel() {
    return {
        "CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL",
        "/* File format and length */",
        "RECORD_TYPE = VARIABLE_LENGTH",
        "RECORD_BYTES = 1204",
        "FILE_RECORDS = 2176",
        "LABEL_RECORDS = 60",
        "/* Pointers to the objects, in records */",
        "^IMAGE_HISTOGRAM = 61",
        "^ENCODING_HISTOGRAM = 62",
        "^ENGINEERING_TABLE = 64",
        "^LINE_HEADER_TABLE = 65",
        "^IMAGE = 1121",
        "/* Identification */",
        "DATA_SET_ID = \"MO-M-CAM-2-NA-V1.0\"",
        "PRODUCT_ID = \"FHA-01234\"",
        "SPACECRAFT_NAME = MARS_ORBITER",
        "MISSION_PHASE_NAME = MAPPING",
        "TARGET_NAME = MARS",
        "PRODUCER_ID = ORN_TEST_TEAM",
        "PRODUCT_CREATION_TIME = 2001-02-28T11:30:00.000",
        "START_TIME = 1999-11-02T05:43:11.20",
        "SPACECRAFT_CLOCK_START_COUNT = \"636414123:45\"",
        "/* Camera settings */",
        "LINE_EXPOSURE_DURATION = 0.482 <MILLISECONDS>",
        "DOWNTRACK_SUMMING = 1",
        "CROSSTRACK_SUMMING = 1",
        "GAIN_MODE_ID = \"6A\"",
        "OFFSET_MODE_ID = 12",
        "EDIT_MODE_ID = 0",
        "FOCAL_PLANE_TEMPERATURE = -1.5E1 <DEGC>",
        "RATIONALE_DESC = \"Crater rim with layered outcrops,",
        "                  in early afternoon light\"",
        "SOURCE_PRODUCT_ID = {\"FHA-01233\", \"FHA-01235\"}",
        "IMAGE_CORNER_LATITUDES = (-12.51 <DEG>, -12.48 <DEG>,",
        "                          -13.02 <DEG>, -13.05 <DEG>)",
        "OBJECT = IMAGE_HISTOGRAM",
        "  ITEMS = 256",
        "  ITEM_TYPE = VAX_UNSIGNED_INTEGER",
        "  ITEM_BITS = 32",
        "END_OBJECT = IMAGE_HISTOGRAM",
        "OBJECT = ENCODING_HISTOGRAM",
        "  ITEMS = 511",
        "  ITEM_TYPE = VAX_UNSIGNED_INTEGER",
        "  ITEM_BITS = 32",
        "END_OBJECT = ENCODING_HISTOGRAM",
        "OBJECT = ENGINEERING_TABLE",
        "  ROWS = 1",
        "  ROW_BYTES = 152",
        "END_OBJECT = ENGINEERING_TABLE",
        "OBJECT = LINE_HEADER_TABLE",
        "  ROWS = 1056",
        "END_OBJECT = LINE_HEADER_TABLE",
        "OBJECT = IMAGE",
        "  LINES = 1056",
        "  LINE_SAMPLES = 1204",
        "  SAMPLE_BITS = 8",
        "  SAMPLE_BIT_MASK = 2#11111110#",
        "  ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE",
        "END_OBJECT = IMAGE",
    };
}

// The last record gets its CR LF too, so END starts on a line of its own. An empty list gives just
// the END line, or an empty string without `withEnd`.
std::string JoinRecords(const std::vector<std::string>& records, bool withEnd) {
    std::string text;
    for (const std::string& record : records) {
        text += record;
        text += "\r\n";
    }
    if (withEnd) {
        text += "END\r\n";
    }
    return text;
}

// The histogram's 1024 bytes take four records of 300, 8 to 11, so the image starts at 12 and its
// 264 lines end at 275, the value of FILE_RECORDS.
std::string BrowseImageLabel() {
    const std::vector<std::string> lines = {
        "PDS_VERSION_ID = PDS3",
        "RECORD_TYPE = FIXED_LENGTH",
        "RECORD_BYTES = 300",
        "FILE_RECORDS = 275",
        "LABEL_RECORDS = 7",
        "^IMAGE_HISTOGRAM = 8",
        "^IMAGE = 12",
        "PRODUCT_ID = \"FHA-01234.IBG\"",
        "SOURCE_PRODUCT_ID = \"FHA-01234\"",
        "TARGET_NAME = MARS",
        "START_TIME = 1999-11-02T05:43:11.20Z",
        "NOTE = \"Median-subsampled browse copy of the full frame\"",
        "OBJECT = IMAGE_HISTOGRAM",
        "  ITEMS = 256",
        "  ITEM_TYPE = UNSIGNED_INTEGER",
        "  ITEM_BITS = 32",
        "END_OBJECT = IMAGE_HISTOGRAM",
        "OBJECT = IMAGE",
        "  LINES = 264",
        "  LINE_SAMPLES = 300",
        "  SAMPLE_TYPE = UNSIGNED_INTEGER",
        "  SAMPLE_BITS = 8",
        "END_OBJECT = IMAGE",
        "END",
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        // No line may be longer than kBrowseLineChars: the unsigned difference would wrap to a
        // huge count and append would throw.
        text.append(kBrowseLineChars - line.size(), ' ');
        text += "\r\n";
    }
    // The 24 lines of 80 bytes make 1920, so 180 blanks follow to reach 2100. Since resize also
    // cuts, there is room for two more lines; a third would lose the end of the text, END
    // included.
    text.resize(static_cast<std::size_t>(kBrowseRecordBytes) * kBrowseLabelRecords, ' ');
    return text;
}

// RECORD_BYTES is 1000 samples of 2 bytes and FILE_RECORDS is the line count, as the data file
// holds no label. The image pointer is therefore a file name instead of a record number. The text
// also has blank lines, a description over two lines and a group nested in the object. The start
// and stop times differ by the 1.44 seconds of the exposure, so these three change together.
std::string DetachedImageLabel() {
    return "PDS_VERSION_ID = PDS3\n"
           "\n"
           "/* File characteristics */\n"
           "RECORD_TYPE = FIXED_LENGTH\n"
           "RECORD_BYTES = 2000\n"
           "FILE_RECORDS = 1000\n"
           "\n"
           "/* The data file, beside this label */\n"
           "^IMAGE = \"C4416829_CALIB.IMG\"\n"
           "\n"
           "DATA_SET_ID = \"OP2-S-CAM-3-CALIB-V1.0\"\n"
           "PRODUCT_ID = \"C4416829_CALIB.IMG\"\n"
           "PRODUCT_TYPE = CALIBRATED_IMAGE\n"
           "TARGET_NAME = SATURN\n"
           "START_TIME = 1981-08-25T02:11:40.000\n"
           "STOP_TIME = 1981-08-25T02:11:41.440\n"
           "EXPOSURE_DURATION = 1.4400 <SECOND>\n"
           "FILTER_NAME = GREEN\n"
           "DESCRIPTION = \"Calibrated frame: radiometric correction applied,\n"
           "  reseau marks left in place.  Values are scaled radiances.\"\n"
           "\n"
           "OBJECT = IMAGE\n"
           "  LINES = 1000\n"
           "  LINE_SAMPLES = 1000\n"
           "  SAMPLE_TYPE = LSB_INTEGER\n"
           "  SAMPLE_BITS = 16\n"
           "  LINE_PREFIX_BYTES = 0\n"
           "  SCALING_FACTOR = 1.0E-05\n"
           "  OFFSET = 0.0\n"
           "  GROUP = IMAGE_STATISTICS\n"
           "    MINIMUM = -12\n"
           "    MAXIMUM = 4095\n"
           "  END_GROUP = IMAGE_STATISTICS\n"
           "END_OBJECT = IMAGE\n"
           "END\n";
}

}  // namespace pdsenc
