// The open-options record handed to a format module, and the warnings it answers.
#include "requests/dispatch/FileFormatOptions.h"
#include "requests/registry/FormatTraits.h"

namespace {
// Marks a mode as open, to be resolved by SetFormat from the format and the kind of read.
constexpr uint32_t kModeChoose = 3;
}

// The pointer refers to the record inside the same object, so a memberwise copy would point back
// at its source.
CFileFormatOptions::CFileFormatOptions() noexcept : m_pOptions(&m_options), m_options{} {
    m_options.size = SOpenOptions::kSize;
    m_options.option4 = 1;
    m_options.option8 = 0;
    m_options.option12 = 1;
    m_options.modePixels = kModeChoose;
    m_options.modeOther = kModeChoose;
}

void CFileFormatOptions::SetFormat(EQiroFileFormats format, bool pixelsWanted) noexcept {
    m_options.formatId = format;
    m_options.pixelsWanted = pixelsWanted ? 1 : 0;
    uint32_t mode = pixelsWanted ? m_options.modePixels : m_options.modeOther;
    if (mode == kModeChoose) {
        // A layered format resolves to 2 with pixels and 1 without, others to 0. A stored mode
        // other than 3 is used unchanged.
        const bool layered = FormatHas(format, kFmtLayeredOpenModes);
        mode = layered ? (pixelsWanted ? 2 : 1) : 0;
    }
    m_options.resolvedMode = mode;
    m_options.warningCount = 0;
}

int CFileFormatOptions::GetWarningCount() const noexcept {
    // The comparison is made before the cast, so a huge unsigned count gives the maximum and not a
    // negative number.
    return m_options.warningCount > SOpenOptions::kMaxWarnings ? int(SOpenOptions::kMaxWarnings)
                                                                 : int(m_options.warningCount);
}

CErrorAutoThrow CFileFormatOptions::GetWarning(int index) const noexcept {
    if (index < 0 || index >= GetWarningCount()) return QERR::Success;
    return m_options.warnings[index];
}
