// The dialogs are not part of this build yet: each road answers 124.
#include "DialogRoads.h"

CErrorAutoThrow RunSaveOptionsDialog(uint32_t format, SEncodeParms*, bool) {
    if (format < 2 || format > 78) return QERR::InvalidArgument;
    return QERR::NotSupported;
}

CErrorAutoThrow RunRawOpenOptions(SEncodeParms*) { return QERR::NotSupported; }

void ForgetReplaceFont() {}

CErrorAutoThrow NewFileNameFormatter(IFileNmFmt** formatter) {
    *formatter = nullptr;
    return QERR::NotSupported;
}

HWND MainWindowOfCurrentThread() { return nullptr; }
