// The text shape record's checker: sizes, the element block, kinds, faces.
#include "TextRecordCheck.h"
#include <cstring>
#include "NexaMemory.h"

namespace {

// Checks a text shape record and returns its problems as strings. The fixed fields come first,
// then the run block's presence and size, and only then is the block locked and walked, since the
// walk relies on runCount fitting the block.
template <size_t N>
bool Terminated(const char (&field)[N]) {
    return strnlen(field, N) < N;
}

}  // namespace

std::vector<std::string> CheckTextRecord(const SShapeData& record) {
    std::vector<std::string> problems;
    if (!Terminated(record.name)) problems.push_back("name: not terminated in its field");
    const STextData& text = record.text;
    if (text.size != STextData::kSize) problems.push_back("text data size changed");
    // No block is a valid empty text as long as the count is zero too.
    if (!text.runs) {
        if (text.runCount != 0) problems.push_back("elements: a count without a block");
        return problems;
    }
    // The product is taken in size_t. Returning here keeps the loop from reading runs the block
    // does not have.
    if (_QMM_GlobalSize(text.runs) < size_t(text.runCount) * sizeof(STextRun)) {
        problems.push_back("elements: block smaller than its count");
        return problems;
    }
    const auto* runs = static_cast<const STextRun*>(QMM_LOCK(text.runs));
    if (!runs) return {"elements: the block cannot be locked"};
    for (uint32_t i = 0; i < text.runCount; ++i) {
        const STextRun& run = runs[i];
        if (run.kind < TEXT_RUN_CHARACTER || run.kind > TEXT_RUN_ATTACHMENT)
            problems.push_back("element " + std::to_string(i) + ": unknown kind");
        if (run.kind == TEXT_RUN_STYLE && !Terminated(run.style.faceName))
            problems.push_back("element " + std::to_string(i) + ": face not terminated in its field");
        // Only the presence of the dash block is tested here, not its size.
        if (run.kind == TEXT_RUN_STYLE && run.style.strokeFill.dashCount && !run.style.strokeFill.dashes)
            problems.push_back("element " + std::to_string(i) + ": dashes counted without a block");
    }
    QMM_UNLOCK(text.runs);
    return problems;
}
