// CFileNmFmt: the file-name template engine behind IFileNmFmt.
#pragma once
#include <atomic>
#include <ctime>
#include <functional>
#include <vector>
#include "IFileNmFmt.h"

// The texts a template is written in, from the module's language resources.
struct SFileNameVocabulary {
    CString textName;
    CString counterName, dateName, timeName, documentName;
    CString namedTokens[4];  // strings 21509 to 21512
    CString amText, pmText;
    CString caseList, dateList, timeList;
    CString caseOptions[4];
    CString dateOptions[10];
    CString timeOptions[4];
};

enum EFileNameTokenKind : uint32_t {
    kTokenText = 0,
    kTokenCounter = 1,
    kTokenDate = 2,
    kTokenTime = 3,
    kTokenDocument = 4,
    kTokenNamed2 = 5,  // string 21510
    kTokenNamed1 = 6,  // string 21509
    kTokenNamed3 = 7,  // string 21511
    kTokenNamed4 = 8,  // string 21512
};

// The local time now; false when the conversion fails.
using LocalTimeSource = std::function<bool(std::tm& local)>;
bool SystemLocalTime(std::tm& local);

// The text with every one of `chars` taken out.
CString WithoutChars(CString text, const char16_t* chars);

class CFileNmFmt final : public IFileNmFmt {
public:
    explicit CFileNmFmt(LocalTimeSource clock = SystemLocalTime);
    ~CFileNmFmt() override = default;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    CErrorAutoThrow SetFormat(const CString& format) override;
    CString FormatName(const CString& format, const CString& documentPath, bool dashes) override;
    CString BuildName(const CString& documentPath, bool dashes) override;
    CString ApplyCase(const CString& text) override;
    void SetTokenStrings(std::vector<CString>& values) override;
    CString EditFormat(const CString& format, UINT* dashState) override;

    const SFileNameVocabulary& Vocabulary() const { return m_vocabulary; }
    const std::vector<uint32_t>& TokenKinds() const { return m_kinds; }
    const std::vector<CString>& TokenParameters() const { return m_parameters; }
    // The name of a named token's kind (5 to 8).
    const CString& NamedTokenName(uint32_t kind) const;

private:
    void LoadVocabulary();
    void ParsePiece(const CString& piece);
    CString Counter(CString& parameter) const;
    CString Date(const CString& option) const;
    CString Time(const CString& option) const;
    CString DocumentName(const CString& path, const CString& option);

    CString m_format;
    std::vector<uint32_t> m_kinds;
    std::vector<CString> m_parameters;
    std::atomic<uint32_t> m_refs{0};
    bool m_upper = false;
    bool m_lower = false;
    SFileNameVocabulary m_vocabulary;
    LocalTimeSource m_clock;
};
