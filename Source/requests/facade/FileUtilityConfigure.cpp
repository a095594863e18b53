// Configuration of the read list and the write list: which formats are
// asked of the image codec, which are registered with an import filter
// module, which go to the read list only, the user's extension lists read
// in a second pass, the extra formats of the debug switches, and the read
// list's wildcard and all-supported entries. Also the run-time format IDs
// of external formats, primary formats and the reset of both lists.
//
// A format the codec does not support, a filter module that is missing, an
// ID without a filter string and a format a list refuses are skipped
// silently; a list that cannot be made or locked ends configuration with
// its error, and so does an error raised during the passes, which leaves
// both lists reset.
#include <string>
#include <vector>
#include "requests/dispatch/DroppedResult.h"
#include "requests/registry/FileFormatListText.h"
#include "FileFmtAppHook.h"
#include "FileUtility.h"
#include "requests/registry/FormatRegistration.h"
#include "requests/registry/FormatTraits.h"
#include "NexaBranding.h"
#include "requests/support/PathHelpers.h"
#include "QFFCrc.h"
#include "QFFStrings.h"
#include "QFile.h"
#include "winfind.h"
#include "winreg.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::formats;

namespace {

// Fills the read and write lists in two passes over the same format IDs. The traits row of an ID
// picks the codec, filter module or plain route, and a route that registers something ends in
// AddFormat, which splits the filter string into a description and an extension list. The first
// pass adds entries and the second redefines them with the user's extensions. The lists are made,
// locked, opened for adding, filled, unlocked and closed in that order. External formats skip the
// filter strings and enter the lists directly under an ID derived from a checksum.
constexpr const WCHAR* kExtraFormatsKey = u"Software\\Tavix\\Lumora\\D15\\Debug\\ExtraFileFormat";

struct SExtraFormatSwitch {
    const WCHAR* value;
    EQiroFileFormats format;
};
constexpr SExtraFormatSwitch kExtraFormatSwitches[] = {
    {u"UFO", QFF_UFO}, {u"MPO", QFF_MPO}, {u"WEBP", QFF_WEBP}, {u"JPS", QFF_JPS}, {u"PNS", QFF_PNS},
};

// These limits leave out the terminating NUL, for which FilterString adds one character.
constexpr int kFilterChars = 255;
constexpr int kModuleFilterChars = 119;
constexpr int kEntryChars = 119;
constexpr UINT kAllSupportedString = 32766;
constexpr UINT kWildcardString = 32765;
constexpr size_t kCanonicalListChars = 512;
// Keeps the low 14 bits of a checksum, a value from 0 to 16383.
constexpr uint32_t kRuntimeIdMask = 0x3FFF;
constexpr const WCHAR* kWideModuleSuffix = u"32";

// Filter string `id` of at most `maxChars` characters; empty when there is none.
std::u16string FilterString(UINT id, int maxChars, bool* plain = nullptr) {
    std::u16string text(size_t(maxChars) + 1, u'\0');
    // The loader's return value is used as the length, which drops the unused tail and the NUL. A
    // result of 0 gives an empty string, which the Define methods take as nothing to register.
    text.resize(size_t(LoadQFFFilterString(id, text.data(), maxChars + 1, plain)));
    return text;
}

// The extra formats whose debug switch is a non-zero DWORD, in table order.
std::vector<unsigned short> ReadExtraFormats() {
    std::vector<unsigned short> extras;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kExtraFormatsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return extras;
    for (const SExtraFormatSwitch& row : kExtraFormatSwitches) {
        // Both variables are set again for each row, because the query overwrites them: size goes
        // in as the buffer's capacity and comes back as the number of bytes stored. A value longer
        // than four bytes makes the query fail, and its switch counts as off.
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegQueryValueExW(key, row.value, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            size != 0 && value != 0)
            extras.push_back(row.format);
    }
    RegCloseKey(key);
    return extras;
}

// '*.jpg;*.jif' as '.jpg;.jif;', whole items only within 512 characters.
std::u16string CanonicalList(std::u16string_view patterns) {
    std::u16string list;
    size_t start = 0;
    // The comparison includes the end position, so an empty text or a trailing semicolon still
    // yields one last, empty item.
    while (start <= patterns.size()) {
        size_t end = patterns.find(u';', start);
        if (end == std::u16string_view::npos) end = patterns.size();
        const std::u16string_view extension = ExtensionOf(patterns.substr(start, end - start));
        start = end + 1;
        // The 2 counts the dot and the semicolon, and the limit of 511 leaves room for a NUL. With
        // 506 characters in the list, a three-letter extension fits exactly at 511, while a
        // four-letter one would make 512 and ends the list there, even if a later item were
        // shorter.
        if (list.size() + extension.size() + 2 > kCanonicalListChars - 1) break;
        list.append(u".").append(extension).append(u";");
    }
    return list;
}

bool Reads(FFMT_SUPPORT support) { return support == FFMT_SUPPORT_READ || support == FFMT_SUPPORT_BOTH; }
bool Writes(FFMT_SUPPORT support) { return support == FFMT_SUPPORT_WRITE || support == FFMT_SUPPORT_BOTH; }

// Both lists stay locked while configuration adds formats.
class CConfigurationLocks final {
public:
    CConfigurationLocks(CFileFormat& read, CFileFormat& write) : m_read(read), m_write(write) {}
    ~CConfigurationLocks() { Release(); }
    CConfigurationLocks(const CConfigurationLocks&) = delete;
    CConfigurationLocks& operator=(const CConfigurationLocks&) = delete;

    // The outcome is remembered as well as returned, so Release unlocks just the lists that were
    // really locked.
    bool LockRead() { return m_readLocked = m_read.Lock(); }
    bool LockWrite() { return m_writeLocked = m_write.Lock(); }
    // Unlocks in the reverse order of locking. Clearing the flags makes a repeated call do
    // nothing, which lets the destructor run after an explicit release.
    void Release() {
        if (m_writeLocked) m_write.Unlock();
        if (m_readLocked) m_read.Unlock();
        m_readLocked = m_writeLocked = false;
    }
    // A failed configuration leaves both lists empty.
    void ReleaseAndReset() {
        // The locks are given up first, so Reset works on unlocked lists and the destructor has
        // nothing left to unlock.
        Release();
        m_read.Reset();
        m_write.Reset();
    }

private:
    CFileFormat& m_read;
    CFileFormat& m_write;
    bool m_readLocked = false;
    bool m_writeLocked = false;
};

}  // namespace

CErrorAutoThrow CFileUtility::ConfigureFormats(unsigned short* ids, LONG count, VNexaBranding* branding) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        std::vector<unsigned short> extras = ReadExtraFormats();
        // A null pointer with a count of zero asks for the default set. A null pointer with
        // another count skips the standard formats, but the extra formats are still configured.
        if (!ids && count == 0) {
            ids = const_cast<unsigned short*>(GetDefaultFormatIDs());
            count = GetDefaultFormatCount();
        }
        // Declared before the first lock is taken, so an early return or an exception still
        // unlocks whatever was locked by then.
        CConfigurationLocks locks(m_readFormats, m_writeFormats);
        CErrorAutoThrow made = m_readFormats.InitializeList();
        if (made.IsError()) return made;
        if (!locks.LockRead()) return CErrorAutoThrow(QERR::OutOfMemory);
        made = m_writeFormats.InitializeList();
        if (made.IsError()) return made;
        if (!locks.LockWrite()) return CErrorAutoThrow(QERR::OutOfMemory);

        // Failures to start are traced and do not stop the passes. The flag tells the read list,
        // true, from the write list, false.
        TraceDropped(u"CFileUtility::ConfigureFormats", u"StartFormatADD", m_readFormats.StartFormatADD(true));
        TraceDropped(u"CFileUtility::ConfigureFormats", u"StartFormatADD", m_writeFormats.StartFormatADD(false));
        // The second pass reads the user's extension lists; it walks what the first walked.
        for (const bool readUserExtensions : {false, true}) {
            if (ids && count > 0) {
                // Refused formats do not surface here, because they are dropped inside the call.
                // An error at this point comes from something raised during the pass, and the
                // half-filled lists are then emptied.
                CErrorAutoThrow pass = ConfigureStandardFormats(ids, count, readUserExtensions, branding);
                if (pass.IsError()) {
                    locks.ReleaseAndReset();
                    return pass;
                }
            }
            if (!extras.empty())
                TraceDropped(u"CFileUtility::ConfigureFormats", u"extra formats",
                             ConfigureStandardFormats(extras.data(), LONG(extras.size()), readUserExtensions,
                                                      branding));
        }

        // The two special entries go to the read list alone. They are added after both passes,
        // while the lock is still held.
        TraceDropped(u"CFileUtility::ConfigureFormats", u"AddAllSupportedFilterString",
                     m_readFormats.AddAllSupportedFilterString(FilterString(kAllSupportedString, kEntryChars).c_str()));
        TraceDropped(u"CFileUtility::ConfigureFormats", u"AddWildcardFilterString",
                     m_readFormats.AddWildcardFilterString(FilterString(kWildcardString, kEntryChars).c_str()));
        // EndFormatADD is called with both lists unlocked, so the locks are released here and not
        // left to the destructor.
        locks.Release();
        TraceDropped(u"CFileUtility::ConfigureFormats", u"EndFormatADD", m_readFormats.EndFormatADD());
        TraceDropped(u"CFileUtility::ConfigureFormats", u"EndFormatADD", m_writeFormats.EndFormatADD());
        return CErrorAutoThrow();
    });
}

CErrorAutoThrow CFileUtility::ConfigureStandardFormats(unsigned short* ids, LONG count, bool readUserExtensions,
                                                       VNexaBranding* branding) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        for (LONG i = 0; ids && i < count; ++i) {
            const EQiroFileFormats format = EQiroFileFormats(ids[i]);
            const SFormatTraits& row = FormatTraits(format);
            const bool saveOptions = row.Has(kFmtSaveOptions);
            // The branding object is asked; its answer changes nothing.
            if (row.Has(kFmtBrandingAsked) && branding) branding->GetBrandCode();
            // Starts without an error and is replaced by the result of the chosen route.
            CErrorAutoThrow registered;
            switch (row.registration) {
            case ERegistration::Image:
                registered = DefineImageFormat(format, saveOptions, readUserExtensions, row.lists);
                break;
            case ERegistration::FilterModule:
                // This route takes the lists before the save-options flag, unlike the other two,
                // so the arguments need care when a call is moved between cases.
                registered = DefineDLLFormat(format, row.lists, saveOptions, readUserExtensions);
                break;
            case ERegistration::Plain:
                registered = DefineFormat(format, saveOptions, readUserExtensions, row.lists);
                break;
            }
            // Taking the code discards it, so one refused format does not keep the following ones
            // from being configured.
            registered.Take();
        }
        return CErrorAutoThrow();
    });
}

CErrorAutoThrow CFileUtility::DefineCodecFormat(EQiroFileFormats format, bool hasSaveOptions,
                                                bool readUserExtensions, FFMT_SUPPORT support, bool honourPlain) {
    // Errors of the additions are dropped and whatever they raise is absorbed.
    nexa::Quietly([&] {
        bool plain = false;
        const std::u16string filter = FilterString(format, kFilterChars, &plain);
        if (filter.empty() || !m_spImageCodec) return;
        bool canRead = false, canWrite = false;
        // Both flags start as false, so if the query fails without setting them the format reaches
        // neither list.
        m_spImageCodec->GetSupport(format, canRead, canWrite).Take();
        const bool read = canRead && Reads(support);
        const bool write = canWrite && Writes(support);
        // What is recorded is the overlap of the codec's abilities and the wanted lists. A codec
        // that reads and writes, asked for reading only, gives read true and write false, so the
        // read list gets the entry marked as read. When both are false the value falls to write,
        // but neither addition below takes place.
        const FFMT_SUPPORT recorded = read && write ? FFMT_SUPPORT_BOTH : (read ? FFMT_SUPPORT_READ : FFMT_SUPPORT_WRITE);
        auto add = [&](CFileFormat& list) {
            AddFormat(&list, filter.c_str(), format, FFMT_TYPE_STANDARD, recorded, hasSaveOptions, readUserExtensions,
                      nullptr, false, honourPlain && plain)
                .Take();
        };
        // The two additions are independent: a refusal by the read list does not keep the format
        // out of the write list.
        if (read) add(m_readFormats);
        if (write) add(m_writeFormats);
    });
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileUtility::DefineImageFormat(EQiroFileFormats format, bool hasSaveOptions,
                                                bool readUserExtensions, FFMT_SUPPORT support) {
    // Passing true lets the plain flag that came with the filter string reach the list entry.
    return DefineCodecFormat(format, hasSaveOptions, readUserExtensions, support, true);
}

CErrorAutoThrow CFileUtility::DefineSvgFormat(EQiroFileFormats format, FFMT_SUPPORT support, bool hasSaveOptions,
                                              bool readUserExtensions) {
    // Passing false means the entry is never marked plain, whatever the filter string's flag says.
    return DefineCodecFormat(format, hasSaveOptions, readUserExtensions, support, false);
}

CErrorAutoThrow CFileUtility::DefineFormat(EQiroFileFormats format, bool hasSaveOptions, bool readUserExtensions,
                                           FFMT_SUPPORT support) {
    if (!Reads(support) && !Writes(support)) return CErrorAutoThrow(QERR::InvalidArgument);
    const std::u16string filter = FilterString(format, kFilterChars);
    if (filter.empty()) return CErrorAutoThrow();
    auto add = [&](CFileFormat& list) {
        return AddFormat(&list, filter.c_str(), format, FFMT_TYPE_STANDARD, support, hasSaveOptions,
                         readUserExtensions, nullptr, false, false);
    };
    // Write-only formats must leave here, because the code below starts with the read list.
    if (support == FFMT_SUPPORT_WRITE) return add(m_writeFormats);
    CErrorAutoThrow result = add(m_readFormats);
    // Unlike the codec route, the write list is tried only after the read list has accepted the
    // format, so a refusal by the read list is returned and the write list stays unchanged.
    if (support == FFMT_SUPPORT_BOTH && !result.IsError()) {
        result.Take();
        result = add(m_writeFormats);
    }
    return result;
}

CErrorAutoThrow CFileUtility::DefineDLLFormat(EQiroFileFormats format, FFMT_SUPPORT support, bool hasSaveOptions,
                                              bool readUserExtensions) {
    // Filter modules serve imports, so a request that includes writing is refused and not reduced
    // to reading.
    if (support != FFMT_SUPPORT_READ) return CErrorAutoThrow(QERR::InvalidArgument);
    std::u16string filter = FilterString(format, kModuleFilterChars);
    if (filter.empty()) return CErrorAutoThrow();
    // The name is appended without a separator. AddDLLFormat splits at the last comma, so that
    // comma must come from the filter string or from the name itself.
    if (const WCHAR* module = FormatTraits(format).filterModule) filter += module;
    return AddDLLFormat(&m_readFormats, filter.c_str(), format, FFMT_SUPPORT_READ, hasSaveOptions,
                        readUserExtensions);
}

CErrorAutoThrow CFileUtility::AddDLLFormat(CFileFormat* list, const WCHAR* filter, EQiroFileFormats format,
                                           FFMT_SUPPORT support, bool hasSaveOptions, bool readUserExtensions) {
    if (!list) return CErrorAutoThrow(QERR::InvalidArgument);
    const std::u16string_view text = View(filter);
    // Searching from the end keeps commas inside the description intact, because only the text
    // after the last one is the module name.
    const size_t comma = text.rfind(u',');
    // A filter string that names no module registers nothing.
    if (comma == std::u16string_view::npos || comma + 1 == text.size()) return CErrorAutoThrow();
    const std::u16string proper(text.substr(0, comma));
    std::u16string module(text.substr(comma + 1));
    // The suffix goes before the last dot, so "abc.flt" becomes "abc32.flt". A name without a dot
    // is left as it is.
    if (const size_t dot = module.rfind(u'.'); dot != std::u16string::npos) module.insert(dot, kWideModuleSuffix);
    // A module the list already knows ends the call with success, before the disk is touched or an
    // entry is added.
    if (list->FindMSIFilterByPath(module.c_str())) return CErrorAutoThrow();

    // Modules load only from the folder the host names; without one none is examined.
    CString path = list->GetAppHook() ? list->GetAppHook()->GetImportFilterFolder() : CString();
    if (path.IsEmpty()) return CErrorAutoThrow();
    AddTrailingBackslashCString(path);
    path += module.c_str();

    // Keeps Windows from showing its critical-error box while the module is examined. The mode
    // applies to the whole process, so both ways out below must put the old one back.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    CQFileDisk file(path);
    ULONGLONG size = 0;
    const bool opened = file.Open(vcQFile::modeRead).Take() == QERR::Success;
    if (opened) {
        // A size that cannot be read counts as zero, so the file is then treated like a missing
        // one. It is closed before the module is loaded.
        if (file.GetSize(size).Take() != QERR::Success) size = 0;
        file.Close().Take();
    }
    if (!opened || size == 0) {
        SetErrorMode(previousMode);
        return CErrorAutoThrow();
    }
    // Loading is only a probe, and the module is freed at once. Kind 0 records that it loaded and
    // kind 1 that it did not; a file that exists but fails to load is still registered.
    short kind = 1;
    if (HMODULE loaded = LoadLibraryW(path)) {
        kind = 0;
        FreeLibrary(loaded);
    }
    SetErrorMode(previousMode);

    const std::u16string description = proper.substr(0, proper.find(u'|'));
    // A failure here is traced only, and the format is added to the list all the same.
    TraceDropped(u"CFileUtility::AddDLLFormat", u"AddMSIFilter",
                 list->AddMSIFilter(format, path, description.c_str(), nullptr, kind));
    return AddFormat(list, proper.c_str(), format, FFMT_TYPE_FILTER_DLL, support, hasSaveOptions, readUserExtensions,
                     nullptr, false, false);
}

CErrorAutoThrow CFileUtility::AddFormat(CFileFormat* list, const WCHAR* filter, EQiroFileFormats format,
                                        FFMT_TYPE type, FFMT_SUPPORT support, bool hasSaveOptions,
                                        bool readUserExtensions, const WCHAR* handle, bool reserved, bool plain) {
    if (!list) return CErrorAutoThrow(QERR::InvalidArgument);
    const std::u16string_view text = View(filter);
    const size_t bar = text.find(u'|');
    std::u16string description(text.substr(0, bar));
    const std::u16string_view rest = bar == std::u16string_view::npos ? std::u16string_view() : text.substr(bar + 1);
    // The filter string has the form description, bar, patterns, bar. "Photo|*.jpg;*.jif|" gives
    // the description "Photo" and the list ".jpg;.jif;". Without a bar the whole text is the
    // description and there are no patterns.
    const std::u16string canonical = CanonicalList(rest.substr(0, rest.find(u'|')));
    if (!readUserExtensions)
        return list->AddFormat(format, type, support, hasSaveOptions, reserved, description.c_str(), u"",
                               canonical.c_str(), u"", handle, plain);
    // Both buffers start empty, so if reading leaves them untouched the entry is redefined with
    // empty preferred and user lists.
    WCHAR preferred[kUserExtensionListCapacity] = {};
    WCHAR user[kUserExtensionListCapacity] = {};
    // The user's lists are read through the read list even when the entry being redefined belongs
    // to the write list.
    TraceDropped(u"CFileUtility::AddFormat", u"ReadUserExtensions",
                 m_readFormats.ReadUserExtensions(description.c_str(), preferred, user));
    // Type, support, save options and handle are not passed here; they are given to a list only
    // when the entry is added in the first pass.
    return list->RedefineFormat(format, description.data(), preferred, canonical.c_str(), user, plain);
}

EQiroFileFormats CFileUtility::BuildOtherFormatQID(const WCHAR* description, const WCHAR* extensions) {
    std::u16string text(View(description));
    text += View(extensions);
    // The checksum covers as many bytes as the text has characters.
    const DWORD checksum = CalculateCrc(text.data(), text.size());
    // A checksum of 0x12345678 keeps 0x1678 and gives the first run-time ID plus 5752. If either
    // list holds that ID, the next ones are tried in turn, so configuring the same text again
    // after it was listed yields a different ID.
    uint32_t id = (checksum & kRuntimeIdMask) + QFF_FIRST_RUNTIME;
    while (GetFormatReadSupport(EQiroFileFormats(id)) || GetFormatWriteSupport(EQiroFileFormats(id))) ++id;
    return EQiroFileFormats(id);
}

CErrorAutoThrow CFileUtility::ConfigureExternalFormat(const WCHAR* description, const WCHAR* extensions, bool read,
                                                      bool write, const WCHAR* handle) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        const EQiroFileFormats format = BuildOtherFormatQID(description, extensions);
        auto add = [&](CFileFormat& list, FFMT_SUPPORT support) {
            // Description and extensions go in as the caller wrote them, without the conversion
            // AddFormat performs, so they must already have the form the list expects.
            return list.AddFormat(format, FFMT_TYPE_EXTERNAL, support, false, false, description, u"", extensions,
                                  u"", handle, false);
        };
        // Starts as success, which is the answer when neither reading nor writing is asked for.
        // Otherwise both lists receive the same ID, and the write list is reached only if the read
        // list raised no objection.
        CErrorAutoThrow result;
        if (read) result = add(m_readFormats, write ? FFMT_SUPPORT_BOTH : FFMT_SUPPORT_READ);
        if (write && !result.IsError()) {
            result.Take();
            result = add(m_writeFormats, read ? FFMT_SUPPORT_BOTH : FFMT_SUPPORT_WRITE);
        }
        return result;
    });
}

CErrorAutoThrow CFileUtility::SetDescriptionForm(CFileFormatVirtualList::EDescriptionForm form,
                                                 FFMT_SUPPORT support) {
    // Support for both reaches both lists. The lists' errors are dropped, so the caller gets
    // success in any case.
    if (Writes(support)) m_writeFormats.SetDescriptionForm(form).Take();
    if (Reads(support)) m_readFormats.SetDescriptionForm(form).Take();
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileUtility::MarkFormatAsPrimary(EQiroFileFormats format) {
    const QiroErrorCode read = m_readFormats.MarkFormatAsPrimary(format).Take();
    // An invalid argument is tolerated from one list, since a format may be in just one of them.
    // Success from the read list and an invalid argument from the write list make success; only
    // when both answer so does the caller see it. Another read error returns before the write list
    // is touched.
    if (read != QERR::Success && read != QERR::InvalidArgument) return CErrorAutoThrow(read);
    const QiroErrorCode write = m_writeFormats.MarkFormatAsPrimary(format).Take();
    if (write != QERR::Success && write != QERR::InvalidArgument) return CErrorAutoThrow(write);
    return CErrorAutoThrow(read == QERR::InvalidArgument && write == QERR::InvalidArgument ? QERR::InvalidArgument
                                                                                            : QERR::Success);
}

CErrorAutoThrow CFileUtility::ResetFormats() {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        m_readFormats.Reset();
        m_writeFormats.Reset();
        // The silent-open flag and the import filter flags are cleared along with the lists, so a
        // host that relies on them must set them again after a reset.
        m_bSilentOpen = false;
        m_wImportFilterFlags = 0;
        return CErrorAutoThrow();
    });
}
