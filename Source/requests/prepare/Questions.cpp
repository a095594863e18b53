// The yes/no questions before a save: string resources of the file-formats
// library shown together in one Yes/No box, and the question for each depth
// and size change of fitting an image to a plug-in format.
#include <array>
#include "FileFormat.h"
#include "QFFStrings.h"
#include "afxdlg.h"
#include "requests/support/OperationGuard.h"

namespace {

constexpr int kQuestionPartCapacity = 255;
constexpr UINT kYesNoQuestion = MB_YESNO | MB_ICONQUESTION;
static_assert(kYesNoQuestion == 0x24);

constexpr UINT kSizeOnlyQuestion = 54;
constexpr UINT kSizeAndDepthQuestion = 55;

// The question of each depth change, by BPPAdjustOp; 0 asks nothing.
constexpr std::array<UINT, 11> kDepthQuestions = {0, 0, 35, 29, 31, 33, 35, 21, 23, 27, 25};

void AppendQuestionPart(CString& text, UINT id) {
    WCHAR part[kQuestionPartCapacity] = {};
    LoadQFFString(id, part, kQuestionPartCapacity);
    text += part;
}

}  // namespace

CErrorAutoThrow CFileFormat::AskQuestion(unsigned int first, unsigned int second, unsigned int third) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        CString text;
        AppendQuestionPart(text, first);
        if (second) AppendQuestionPart(text, second);
        if (third) AppendQuestionPart(text, third);
        return AskQuestion(text);
    });
}

CErrorAutoThrow CFileFormat::AskQuestion(const CString& text) {
    return AfxMessageBox(text, kYesNoQuestion, 0) == IDNO ? QERR::Cancelled : QERR::Success;
}

CErrorAutoThrow CFileFormat::AskUser(BPPAdjustOp op, bool sizeChange) {
    if (op <= eAdjustInvalid || op > eAdjustTo24Bits) return QERR::InvalidArgument;
    if (sizeChange) return AskQuestion(op == eAdjustNone ? kSizeOnlyQuestion : kSizeAndDepthQuestion, 0, 0);
    const UINT question = kDepthQuestions[size_t(op)];
    return question ? AskQuestion(question, 0, 0) : CErrorAutoThrow(QERR::Success);
}
