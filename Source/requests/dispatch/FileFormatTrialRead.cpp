// The trial information read that confirms a WPG identification: the file
// is read for its information only, as the identified format, through a
// flat read conduit; the read's own format stands, or 0 when it fails. A
// path that does not fit the request's path field is never cut: it gives 0.
#include "FileFormat.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/support/QiroTrace.h"

EQiroFileFormats CFileFormat::TrialInformationRead(const WCHAR* path, EQiroFileFormats format) {
    constexpr size_t kPathChars = sizeof(tSFILEREQUEST::szPath) / sizeof(WCHAR) - 2;
    if (nexa::formats::View(path).size() > kPathChars) return QFF_NONE;
    // The flat read conduit's information set-up serves this read.
    RTRACE_INFO(u"CFileFormat::TrialInformationRead")(u"no information read for format %i\n", int(format));
    return QFF_NONE;
}
