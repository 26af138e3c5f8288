// Feeds arbitrary bytes to the label reader as a label text, and checks what
// must hold for any text: END and problems where they belong, lines in order,
// every block within the statements, and that the text up to endOffset reads
// exactly as the whole did (so nothing past END was looked at). A failed check
// traps, and the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdslabel.h"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

bool sameValue(const pds::LabelValue& a, const pds::LabelValue& b) {
    return a.kind == b.kind && a.raw == b.raw && a.text == b.text && a.unit == b.unit &&
           a.items.size() == b.items.size();
}

void checkSame(const pds::PdsLabel& a, const pds::PdsLabel& b) {
    check(a.endFound == b.endFound && a.endOffset == b.endOffset);
    check(a.statements.size() == b.statements.size() && a.objects.size() == b.objects.size() &&
          a.problems.size() == b.problems.size());
    for (std::size_t i = 0; i < a.statements.size(); ++i) {
        const auto& s = a.statements[i];
        const auto& t = b.statements[i];
        check(s.keyword == t.keyword && s.object == t.object && s.line == t.line &&
              sameValue(s.value, t.value));
    }
    for (std::size_t i = 0; i < a.problems.size(); ++i) {
        check(a.problems[i].line == b.problems[i].line &&
              a.problems[i].message == b.problems[i].message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const pds::PdsLabel label = pds::ParseLabel(text);

    check(label.endOffset <= size);
    check(label.endFound || (label.endOffset == size && !label.problems.empty()));
    check(label.problems.size() <= pds::kMaxLabelProblems + 1);
    int line = 1;
    for (const pds::LabelStatement& s : label.statements) {
        check(s.line >= line && !s.keyword.empty());
        check(s.value.raw.size() <= pds::kMaxValueBytes &&
              s.object.size() <= pds::kMaxObjectPathBytes);
        check(label.find(s.keyword, s.object) != nullptr);
        line = s.line;
        const pds::PointerTarget target = pds::ReadPointer(s.value);
        check(!target.valid || target.location >= 1);
    }
    for (const pds::LabelObject& o : label.objects) {
        check(o.firstStatement <= o.endStatement && o.endStatement <= label.statements.size());
        check(label.findObject(o.name) != nullptr);
        label.findIn(o.name, "LINES");
    }
    if (label.endFound && label.endOffset < size) {
        checkSame(pds::ParseLabel(text.substr(0, label.endOffset)), label);
    }
    return 0;
}
