// Result objects of the editor's error library. A CErrorAutoThrow carries a
// QiroErrorCode; converting or comparing it takes the error, Peek, IsError
// and ! only look. Released while still holding an untaken error it raises
// CQException, except while the stack unwinds or after it was moved from.
#pragma once
#include <exception>
#include "wintypes.h"

typedef int32_t QiroErrorCode;

// The codes this module produces, by their meaning.
namespace QERR {
constexpr QiroErrorCode Success = 0;
constexpr QiroErrorCode Cancelled = 100;
constexpr QiroErrorCode InvalidArgument = 101;
constexpr QiroErrorCode OutOfMemory = 102;
constexpr QiroErrorCode WrongFileType = 103;
constexpr QiroErrorCode HelperNotStarted = 104;
constexpr QiroErrorCode NoCachedItem = 106;
constexpr QiroErrorCode MissingObject = 110;
constexpr QiroErrorCode NoParameterSet = 123;
constexpr QiroErrorCode NotSupported = 124;
constexpr QiroErrorCode NoDocument = 126;
constexpr QiroErrorCode MissingHostInterface = 148;
constexpr QiroErrorCode AdjustmentInterface = 153;
constexpr QiroErrorCode NoMergedImage = 163;
constexpr QiroErrorCode FileNotFound = 201;
constexpr QiroErrorCode OpenFailed = 202;
constexpr QiroErrorCode SaveFailed = 203;
constexpr QiroErrorCode EmptyFile = 207;
constexpr QiroErrorCode EmptyPath = 211;
constexpr QiroErrorCode NoPluginImage = 213;
constexpr QiroErrorCode MalformedRecord = 216;
constexpr QiroErrorCode WriteFailed = 217;
constexpr QiroErrorCode BmpDecode = 300;
constexpr QiroErrorCode GifDecode = 304;
constexpr QiroErrorCode JpegDecode = 309;
constexpr QiroErrorCode MetafileDecode = 319;
constexpr QiroErrorCode TruncatedFile = 340;
constexpr QiroErrorCode TransformException = 512;
constexpr QiroErrorCode TiffDecode = 537;
constexpr QiroErrorCode PngDecode = 551;
constexpr QiroErrorCode ExtraButton = 570;
constexpr QiroErrorCode NoThumbnailSource = 603;
constexpr QiroErrorCode NeedsWriteConduit = 650;
constexpr QiroErrorCode NeedsReadConduit = 651;
constexpr QiroErrorCode ReadOnlyTarget = 1302;
constexpr QiroErrorCode FilterUnusable = 5202;
constexpr QiroErrorCode FilterImportFailed = 5301;
}  // namespace QERR

class CQException : public std::exception {
public:
    explicit CQException(QiroErrorCode code) noexcept : m_code(code) {}
    QiroErrorCode GetErrorCode() const noexcept { return m_code; }
    const char* what() const noexcept override { return "CQException"; }

private:
    QiroErrorCode m_code;
};

class CErrorAutoThrow {
public:
    CErrorAutoThrow() noexcept : m_code(0), m_taken(true) {}
    CErrorAutoThrow(QiroErrorCode code) noexcept : m_code(code), m_taken(code == 0) {}
    explicit CErrorAutoThrow(const CQException& e) noexcept : m_code(e.GetErrorCode()), m_taken(m_code == 0) {}
    // A copy takes over the duty to report: the source no longer raises.
    CErrorAutoThrow(const CErrorAutoThrow& other) noexcept : m_code(other.m_code), m_taken(other.m_taken) { other.m_taken = true; }
    CErrorAutoThrow(CErrorAutoThrow&& other) noexcept : m_code(other.m_code), m_taken(other.m_taken) { other.m_taken = true; }
    // Overwriting a result that still holds an untaken error releases it first.
    CErrorAutoThrow& operator=(const CErrorAutoThrow& other) noexcept(false);
    CErrorAutoThrow& operator=(CErrorAutoThrow&& other) noexcept(false) { return *this = static_cast<const CErrorAutoThrow&>(other); }
    CErrorAutoThrow& operator=(QiroErrorCode code) noexcept(false) { return *this = CErrorAutoThrow(code); }
    ~CErrorAutoThrow() noexcept(false);

    // Taking reads.
    operator QiroErrorCode() const noexcept { m_taken = true; return m_code; }
    QiroErrorCode Take() const noexcept { m_taken = true; return m_code; }
    bool operator==(QiroErrorCode code) const noexcept { m_taken = true; return m_code == code; }
    bool operator!=(QiroErrorCode code) const noexcept { m_taken = true; return m_code != code; }
    // Looking reads.
    QiroErrorCode Peek() const noexcept { return m_code; }
    bool IsError() const noexcept { return m_code != 0; }
    bool operator!() const noexcept { return m_code == 0; }
    bool IsTaken() const noexcept { return m_taken; }

    // Raises the held error now (taking it) when there is one.
    void ThrowIfError() const noexcept(false);

private:
    void RaiseIfUntaken() noexcept(false);
    QiroErrorCode m_code;
    mutable bool m_taken;
};

// Message text for a code, shown by the host when a request fails.
const WCHAR* QiroErrorText(QiroErrorCode code);

// Shows a code's message text to the user in an error box under the title
// (the library's own caption when it is null or empty) and answers the
// button that closed it.
int QiroLibErrorMessage(const WCHAR* title, QiroErrorCode code);
// The message box the error library shows its boxes with. The user-interface
// library installs its own when it loads; without one a box answers 1 (OK).
using QiroMessageBoxFn = int (*)(const WCHAR* text, const WCHAR* caption, UINT flags);
void QiroSetMessageBox(QiroMessageBoxFn show);
