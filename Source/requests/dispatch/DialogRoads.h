// The module's dialogs and file-name formatter as the requests reach them.
#pragma once
#include <cstdint>
#include "NexaErrorCodes.h"

struct SEncodeParms;
struct IFileNmFmt;

// The save-option dialog of the format on the record: 0 after OK, 100 after
// Cancel, 570 after the extra button, 101 for a format without a dialog.
CErrorAutoThrow RunSaveOptionsDialog(uint32_t format, SEncodeParms* parms, bool showExtraButton);
// The raw-data options dialog: 0 after OK, 100 after Cancel.
CErrorAutoThrow RunRawOpenOptions(SEncodeParms* parms);
// The drop-file helper, once, with no parent; it ends itself at once.
void RunDropFileDialog();
// Forgets the remembered replacement of a missing font.
void ForgetReplaceFont();
// A new file-name formatter with one reference for the caller.
CErrorAutoThrow NewFileNameFormatter(IFileNmFmt** formatter);
#include "windows.h"
// The window of the main window object of the current MFC thread, or null.
HWND MainWindowOfCurrentThread();
