// The error library's texts for every code the module produces, and the
// error box that shows one to the user.
#include <algorithm>
#include <iterator>
#include "NexaErrorCodes.h"

namespace {

// Pairs a code with its message. QiroErrorText searches the sorted table of these pairs first,
// then tries the import filters' range, and ends at a general text, so it gives a text for any
// code. QiroLibErrorMessage passes that text to the installed message box function, or answers OK
// without showing anything when none is installed.
struct SErrorText {
    QiroErrorCode code;
    const WCHAR* text;
};

// Sorted by code.
constexpr SErrorText kTexts[] = {
    {0, u"Success."},
    {100, u"The operation was cancelled."},
    {101, u"Invalid argument."},
    {102, u"Out of memory."},
    {103, u"The file is not of the expected type."},
    {104, u"The import helper could not be started."},
    {106, u"The thumbnail cache holds no cached item of that name."},
    {110, u"A required object is missing."},
    {123, u"The command has no usable parameters."},
    {124, u"Not supported."},
    {126, u"No document was created."},
    {148, u"A required host interface is missing."},
    {153, u"An adjustment layer lacks its host interface."},
    {163, u"The host gave no merged image."},
    {201, u"The file does not exist."},
    {202, u"The file could not be opened."},
    {203, u"The file could not be saved."},
    {207, u"The file is empty."},
    {211, u"No file name was given."},
    {213, u"The plug-in format gave no image."},
    {216, u"A record is malformed."},
    {217, u"The save failed."},
    {300, u"The BMP file could not be decoded."},
    {304, u"The GIF file could not be decoded."},
    {309, u"The JPEG file could not be decoded."},
    {319, u"The metafile could not be decoded."},
    {340, u"The file ends before its last record."},
    {537, u"The TIFF file could not be decoded."},
    {551, u"The PNG file could not be decoded."},
    {570, u"The dialog was closed through its extra button."},
    {603, u"There is nothing to make a thumbnail from."},
    {650, u"The operation needs a write conduit."},
    {651, u"The operation needs a read conduit."},
    {1302, u"The file is read-only."},
};
// The lookup is a binary search, so an entry out of order could be missed; this stops the build
// instead. Equal neighbouring codes would still pass, and the first would win.
static_assert(std::is_sorted(std::begin(kTexts), std::end(kTexts),
                             [](const SErrorText& a, const SErrorText& b) { return a.code < b.code; }));

// The office import filters' own codes.
constexpr QiroErrorCode kFilterFirst = 5200;
// Both ends belong to the range, so 5202 and 5301 share one text without entries of their own.
constexpr QiroErrorCode kFilterLast = 5343;

constexpr UINT kErrorBoxFlags = 0x10u;  // OK button, error icon
constexpr int kAnswerOk = 1;

QiroMessageBoxFn g_messageBox = nullptr;

}  // namespace

// Finds the first entry not below the code, which is a hit only if it is equal: 105 lands on the
// entry for 106 and falls through to "Error.". The result is a string literal, so callers must not
// free it.
const WCHAR* QiroErrorText(QiroErrorCode code) {
    const auto found = std::lower_bound(std::begin(kTexts), std::end(kTexts), code,
                                        [](const SErrorText& entry, QiroErrorCode c) { return entry.code < c; });
    // The end test comes first because a code above 1302 leaves no entry to read.
    if (found != std::end(kTexts) && found->code == code) return found->text;
    if (code >= kFilterFirst && code <= kFilterLast) return u"The import filter could not read the file.";
    return u"Error.";
}

// The last function set replaces the one before; null brings back the silent OK answer.
void QiroSetMessageBox(QiroMessageBoxFn show) { g_messageBox = show; }

int QiroLibErrorMessage(const WCHAR* title, QiroErrorCode code) {
    const WCHAR* caption = title && *title ? title : u"Error";
    return g_messageBox ? g_messageBox(QiroErrorText(code), caption, kErrorBoxFlags) : kAnswerOk;
}
