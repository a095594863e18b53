// Save options before a save: the stored encode options of the format, the
// format's save-option dialog, and the answer stored after OK. The host calls
// this on the write list; no save road of the module does.
#include "EncodeParms.h"
#include "FileFormat.h"
#include "FormatSettingsStore.h"
#include "SaveOptionRunners.h"

namespace {

enum class EExtraButton { None, AsAsked, Never };

typedef CErrorAutoThrow (*PFNRunner)(SEncodeParms*);
typedef CErrorAutoThrow (*PFNRunnerWithExtra)(SEncodeParms*, bool);

struct SDialogRow {
    uint32_t format;
    PFNRunner runner;
    PFNRunnerWithExtra runnerWithExtra;
    EExtraButton extra;
};

constexpr SDialogRow kDialogs[] = {
    {2, GetSaveOptionsZT, nullptr, EExtraButton::None},
    {3, GetSaveOptionsBmp, nullptr, EExtraButton::None},
    {14, GetSaveOptionsBmp, nullptr, EExtraButton::None},
    {16, GetSaveOptionsEMF, nullptr, EExtraButton::None},
    {17, GetSaveOptionsEPS, nullptr, EExtraButton::None},
    {18, GetSaveOptionsFPX, nullptr, EExtraButton::None},
    {20, nullptr, GetSaveOptionsGIF, EExtraButton::AsAsked},
    {22, GetSaveOptionsCompression, nullptr, EExtraButton::None},
    {29, GetSaveOptionsCompression, nullptr, EExtraButton::None},
    {48, GetSaveOptionsCompression, nullptr, EExtraButton::None},
    {25, GetSaveOptionsJP2, nullptr, EExtraButton::None},
    {26, nullptr, GetSaveOptionsJPG, EExtraButton::AsAsked},
    {77, nullptr, GetSaveOptionsJPG, EExtraButton::AsAsked},
    {32, GetSaveOptionsMAC, nullptr, EExtraButton::None},
    {35, GetSaveOptionsPXM, nullptr, EExtraButton::None},
    {39, GetSaveOptionsPXM, nullptr, EExtraButton::None},
    {43, GetSaveOptionsPXM, nullptr, EExtraButton::None},
    {37, GetSaveOptionsPCX, nullptr, EExtraButton::None},
    {42, nullptr, GetSaveOptionsPNG, EExtraButton::AsAsked},
    {45, GetSaveOptionsLUM, nullptr, EExtraButton::None},
    {47, GetSaveOptionsRAW, nullptr, EExtraButton::None},
    {49, GetSaveOptionsRLE, nullptr, EExtraButton::None},
    {50, GetSaveOptionsSCT, nullptr, EExtraButton::None},
    {52, GetSaveOptionsTGA, nullptr, EExtraButton::None},
    {53, GetSaveOptionsTIF, nullptr, EExtraButton::None},
    {56, GetSaveOptionsWMF, nullptr, EExtraButton::None},
    {57, GetSaveOptionsWPG, nullptr, EExtraButton::None},
    {72, GetSaveOptionsHDP, nullptr, EExtraButton::None},
    {76, nullptr, GetSaveOptionsJPG, EExtraButton::Never},
    {78, nullptr, GetSaveOptionsPNG, EExtraButton::Never},
};

CErrorAutoThrow RunDialog(uint32_t format, SEncodeParms* parms, bool showExtraButton) {
    if (format < 2 || format > 78) return QERR::InvalidArgument;
    for (const SDialogRow& row : kDialogs) {
        if (row.format != format) continue;
        if (row.runner) return row.runner(parms);
        return row.runnerWithExtra(parms, row.extra == EExtraButton::AsAsked && showExtraButton);
    }
    return QERR::InvalidArgument;
}

}  // namespace

CErrorAutoThrow CFileFormat::GetFormatSaveOptions(EQiroFileFormats format, SEncodeParms* parms, const WCHAR* base,
                                                  bool showDialog, bool showExtraButton, bool persist) {
    try {
        if (!parms) return QERR::InvalidArgument;
        CFormatSettingsStore store;
        if (persist)
            if (CErrorAutoThrow read = store.Read(m_pAppHook, CFormatSettingsStore::kEncoding, format, parms, base);
                read.IsError())
                return read;
        if (!showDialog) return QERR::Success;
        CErrorAutoThrow answer = RunDialog(format, parms, showExtraButton);
        if (answer.IsError() || !persist) return answer;
        return store.Write(m_pAppHook, CFormatSettingsStore::kEncoding, parms, base);
    } catch (const CQException& e) {
        return e.GetErrorCode();
    }
}
