// Identification of a file: by its extension, by its content through the
// image codec, by asking the plug-in commands of external formats and, for
// WPG, by a trial information read. The answer is a format ID of the list,
// or 0 when nothing recognises the file; identification never fails, and an
// unreadable or empty file gives 0.
//
// A format known only from the file's name gives way to what the codec
// recognises in the content, unless either is a format whose content the
// codec refines (TIFF, RAW and the like, where the name tells more than the
// content's first answer).
#include <mutex>
#include <string>
#include "requests/dispatch/DialogRoads.h"
#include "FileFormat.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/registry/FormatTraits.h"
#include "IImageCodec.h"
#include "requests/registry/PluginCoderAccess.h"
#include "QFile.h"
#include "requests/support/QiroTrace.h"
#include "wstr.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::formats;

namespace {

constexpr const WCHAR* kBrushExtensions[] = {u"QBR", u"ABR"};

// The size of the file behind a closed file object; false when it cannot be opened.
bool SizeOf(vcQFile& file, ULONGLONG& size) {
    size = 0;
    if (file.Open(vcQFile::modeRead).Take() != QERR::Success) return false;
    const QiroErrorCode sized = file.GetSize(size).Take();
    file.Close().Take();
    return sized == QERR::Success;
}

bool Refined(EQiroFileFormats format) { return FormatTraits(format).identification == EIdentification::Refined; }

bool IsBrushFileName(const WCHAR* path) {
    const std::u16string_view extension = ExtensionOf(FileNamePartOf(View(path)));
    for (const WCHAR* brush : kBrushExtensions)
        if (EqualsNoCase(extension, brush)) return true;
    return false;
}

}  // namespace

EQiroFileFormats CFileFormatVirtualList::IdentifyFile(vcQFile* file, EQiroFileFormats hint) {
    std::lock_guard<std::recursive_mutex> guard(m_section);
    return nexa::GuardedOr(QFF_NONE, [&] {
        ULONGLONG size = 0;
        if (!file || !SizeOf(*file, size) || size == 0) return QFF_NONE;
        EQiroFileFormats format = hint;
        if (format == QFF_NONE) {
            if (!m_pImageCodec) return QFF_NONE;
            m_pImageCodec->Identify(file, format).Take();
        }
        if (Refined(format)) {
            EQiroFileFormats refined = format;
            if (m_pImageCodec) m_pImageCodec->Identify(file, refined).Take();
            if (refined != QFF_NONE) format = refined;
        }
        if (format == QFF_NONE) return QFF_NONE;
        uint16_t index = 0;
        QIDToIndex(format, &index).Take();
        return index != 0 ? format : QFF_NONE;
    });
}

EQiroFileFormats CFileFormatList::FormatOfExtension(const WCHAR* path) {
    std::u16string upper(View(path));
    CharUpperW(upper.data());
    EQiroFileFormats format = QFF_NONE;
    ExtensionToQID(upper.c_str(), &format, QFF_NONE).Take();
    return format;
}

EQiroFileFormats CFileFormatList::IdentifyByContent(const WCHAR* path, EQiroFileFormats hint,
                                                    EQiroFileFormats known) {
    CQFileDisk file(path);
    EQiroFileFormats format = QFF_NONE;
    if (hint == QFF_NONE && known != QFF_NONE && !Refined(known)) {
        const EQiroFileFormats content = IdentifyFile(&file, QFF_NONE);
        if (content != QFF_NONE && !Refined(content)) format = content;
    }
    if (format == QFF_NONE) format = IdentifyFile(&file, known);
    if (FormatTraits(format).identification == EIdentification::BrushLookalike && hint == QFF_NONE &&
        known == QFF_NONE && IsBrushFileName(path))
        return QFF_NONE;
    if (format == QFF_NONE) IdentifyExternalFormat(path, &format).Take();
    return format;
}

EQiroFileFormats CFileFormatList::IdentifyFile(const WCHAR* path, EQiroFileFormats hint) {
    if (!path) return QFF_NONE;
    return nexa::GuardedOr(QFF_NONE, [&] {
        const EQiroFileFormats known = hint != QFF_NONE ? hint : FormatOfExtension(path);
        return IdentifyByContent(path, hint, known);
    });
}

CErrorAutoThrow CFileFormatList::IdentifyExternalFormat(const WCHAR* path, EQiroFileFormats* out) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!out) return CErrorAutoThrow(QERR::InvalidArgument);
        *out = QFF_NONE;
        if (!IsPluginCoderAvailable() || View(path).empty()) return CErrorAutoThrow();
        CScopedLock lock(*this);
        if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
        const SFormatTable* table = Table();
        for (uint16_t i = 0; i < m_numFormats; ++i) {
            const FMTDATA_LIST& record = table->formats[i];
            if (!record.handle || !record.handle[0]) continue;
            bool found = false;
            CErrorAutoThrow asked = IdentifyWithPluginCoder(record.handle, path, found);
            if (asked.IsError()) return asked;
            if (found) {
                *out = EQiroFileFormats(record.formatId);
                break;
            }
        }
        return CErrorAutoThrow();
    });
}

EQiroFileFormats CFileFormat::IdentifyFile(const WCHAR* path, EQiroFileFormats hint) {
    if (!path) return QFF_NONE;
    return nexa::GuardedOr(QFF_NONE, [&] {
        const EQiroFileFormats known = hint != QFF_NONE ? hint : FormatOfExtension(path);
        if (known != QFF_NONE) {
            // An empty file of a known format: the drop-file helper runs once.
            CQFileDisk file(path);
            ULONGLONG size = 0;
            if (SizeOf(file, size) && size == 0) RunDropFileDialog();
        }
        EQiroFileFormats format = IdentifyByContent(path, hint, known);
        if (FormatTraits(format).identification == EIdentification::TrialRead)
            format = TrialInformationRead(path, format);
        return format;
    });
}
