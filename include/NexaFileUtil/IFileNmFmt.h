// IFileNmFmt: builds batch file names from a template of literal texts, a
// counter, the date, the time, the document name and four named tokens whose
// values the host supplies; it also runs the template editor.
#pragma once
#include <vector>
#include "NexaErrorCodes.h"
#include "afxstr.h"
#include "guiddef.h"

constexpr IID IID_IFileNmFmt = MakeGuid("{B43F82B5-9A8F-4D80-9018-25445D45367D}");

struct IFileNmFmt : public IUnknown {
    virtual ~IFileNmFmt() = default;
    // Parses a template; an empty one keeps the current tokens and counters.
    virtual CErrorAutoThrow SetFormat(const CString& format) = 0;
    // SetFormat, then BuildName: counters restart from the template's text.
    virtual CString FormatName(const CString& format, const CString& documentPath, bool dashes) = 0;
    // The name for one document; advances the counters and uses up the named values.
    virtual CString BuildName(const CString& documentPath, bool dashes) = 0;
    // The case the document-name tokens asked for, applied to another text (an extension).
    virtual CString ApplyCase(const CString& text) = 0;
    // Values of the four named tokens for the next BuildName; cleaned in place.
    virtual void SetTokenStrings(std::vector<CString>& values) = 0;
    // Runs the template editor; OK answers the edited template (and the dash
    // choice when `dashState` is given), Cancel the template unchanged.
    virtual CString EditFormat(const CString& format, UINT* dashState) = 0;
};
