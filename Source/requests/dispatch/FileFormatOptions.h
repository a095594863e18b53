// The holder of the open options that a read attaches to its conduit.
#pragma once
#include "NexaErrorCodes.h"
#include "OpenOptions.h"

class CFileFormatOptions final {
public:
    CFileFormatOptions() noexcept;
    CFileFormatOptions(const CFileFormatOptions&) = delete;
    CFileFormatOptions& operator=(const CFileFormatOptions&) = delete;

    // Stores the format and whether pixels are wanted, resolves the mode and
    // clears the warnings.
    void SetFormat(EQiroFileFormats format, bool pixelsWanted) noexcept;
    // The warning at the index; 0 outside the recorded ones. A count above
    // the record's five entries counts as five.
    CErrorAutoThrow GetWarning(int index) const noexcept;
    int GetWarningCount() const noexcept;

    SOpenOptions* GetOptions() noexcept { return m_pOptions; }
    const SOpenOptions* GetOptions() const noexcept { return m_pOptions; }

private:
    SOpenOptions* m_pOptions;
    SOpenOptions m_options;
};
