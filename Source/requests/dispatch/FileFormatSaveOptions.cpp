// Save options before a save: the stored encode options of the format, the
// format's save-option dialog, and the answer stored after OK. The host calls
// this on the write list; no save road of the module does.
#include "EncodeParms.h"
#include "FileFormat.h"
#include "requests/settings/FormatSettingsStore.h"
#include "requests/dispatch/DialogRoads.h"
#include "requests/support/OperationGuard.h"

CErrorAutoThrow CFileFormat::GetFormatSaveOptions(EQiroFileFormats format, SEncodeParms* parms, const WCHAR* base,
                                                  bool showDialog, bool showExtraButton, bool persist) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!parms) return QERR::InvalidArgument;
        CFormatSettingsStore store;
        if (persist)
            if (CErrorAutoThrow read = store.Read(m_pAppHook, CFormatSettingsStore::kEncoding, format, parms, base);
                read.IsError())
                return read;
        if (!showDialog) return QERR::Success;
        CErrorAutoThrow answer = RunSaveOptionsDialog(format, parms, showExtraButton);
        if (answer.IsError() || !persist) return answer;
        return store.Write(m_pAppHook, CFormatSettingsStore::kEncoding, parms, base);
    });
}
