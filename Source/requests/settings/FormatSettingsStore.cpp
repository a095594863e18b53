// CFormatSettingsStore maps one format's options between an SEncodeParms
// record and the host profile. Each option kind has a value name, a field in
// the record and a form (integer, flag, float, or the two kinds with their own
// mapping); which kinds apply, and their defaults, depend on the direction
// (0 decoding, 1 encoding) and the format. The section is "Decoding" or
// "Encoding" (or the caller's base), then "\" and the format's sub-name when
// it has one. Answers 101 for a null record or hook, an unknown kind or an
// empty section; otherwise the first error of one value.
#include "requests/settings/FormatSettingsStore.h"
#include <cstddef>
#include <cstring>
#include "requests/support/AppHook.h"
#include "EncodeParms.h"
#include "requests/settings/FormatSettingsTables.h"
#include "crtnum.h"

namespace {

using settings::EForm;
using settings::kFields;

// Read and Write follow the same path: GetDefaults settles which format's settings apply and marks
// the option kinds in a mask, SetSection builds the section name, and ReadAll or WriteAll moves
// each marked value between record and profile. The section is kept in the object between calls,
// so SetSection must run before any single-value method. One object therefore serves one section
// at a time.
constexpr uint32_t kFloatDigits = 10;

CString FloatText(double value) {
    // 26 characters hold ten digits plus sign, point, exponent and terminator; raising
    // kFloatDigits enlarges the buffer with it.
    char text[kFloatDigits + 16];
    _gcvt(value, int(kFloatDigits), text);
    return CString(text);
}

// The profile stores 0, 1 or 2 where the record holds 150, 151 or 152. Any other record value is
// written as 2, so it reads back as 152.
int32_t ImageModeToProfile(int32_t subType) { return subType == 150 ? 0 : subType == 151 ? 1 : 2; }
int32_t ProfileToImageMode(int32_t stored) { return stored == 0 ? 150 : stored == 1 ? 151 : 152; }

// Guards the index into kFields; both ends are tested because kind is signed.
bool IsValidKind(int kind) { return kind >= 0 && kind < CFormatSettingsStore::kKindCount; }

}  // namespace

// Doubles as the range check for the single-value methods, which call it before they index kFields
// themselves.
CErrorAutoThrow CFormatSettingsStore::GetValueName(int kind, CString& name) {
    if (!IsValidKind(kind)) {
        name.Empty();
        return QERR::InvalidArgument;
    }
    name = kFields[kind].name;
    return QERR::Success;
}

CString CFormatSettingsStore::GetFormatSectionName(uint32_t formatId) {
    const WCHAR* name = settings::ShortName(formatId);
    return name ? CString(name) : CString();
}

CErrorAutoThrow CFormatSettingsStore::GetDefaults(int direction, uint32_t& formatId, Mask& mask,
                                                  SEncodeParms* defaults) const {
    // Mask is an array passed by reference, so sizeof covers all of it, not a pointer.
    std::memset(mask, 0, sizeof mask);
    // Overwrites the caller's ID with the one whose settings are used, and callers pass that
    // result on to SetSection.
    formatId = settings::SettingsFormat(direction, formatId);
    auto setDefault = [&](const settings::SDefault& option) {
        mask[option.kind] = 1;
        // Write passes null here because it needs only the mask.
        if (!defaults) return;
        const settings::SField& field = kFields[option.kind];
        if (field.form == EForm::Float)
            encfield::SetFloat(defaults, field.field, float(option.value));
        else
            encfield::Set(defaults, field.field, int32_t(option.value));
    };
    // Set ahead of the table's options, so every format has a prompt setting, on by default, and
    // an entry in the table can still override it.
    setDefault({eSettingPrompt, 1});
    for (const settings::SDefault& option : settings::Options(direction, formatId)) setDefault(option);
    return QERR::Success;
}

CErrorAutoThrow CFormatSettingsStore::SetSection(int direction, const WCHAR* base, uint32_t formatId) {
    m_formatId = formatId;
    // Emptied first so that a refused direction cannot leave the previous section in use. A given
    // base wins over the direction, which is then not checked here.
    m_section.Empty();
    if (base)
        m_section = base;
    else if (direction == kDecoding)
        m_section = u"Decoding";
    else if (direction == kEncoding)
        m_section = u"Encoding";
    else
        return QERR::InvalidArgument;
    // Encoding with the sub-name "BMP" gives "Encoding\BMP"; a null or empty sub-name leaves the
    // base alone, without a trailing backslash.
    if (const WCHAR* subName = settings::SubName(direction, formatId); subName && *subName) {
        m_section += u'\\';
        m_section += subName;
    }
    return QERR::Success;
}

CErrorAutoThrow CFormatSettingsStore::ReadInt(vcFileFmtAppHook* hook, int kind, SEncodeParms* parms,
                                              const SEncodeParms& defaults) {
    if (m_section.IsEmpty()) return QERR::InvalidArgument;
    CString name;
    if (CErrorAutoThrow named = GetValueName(kind, name); named.IsError()) return named;
    const settings::SField& field = kFields[kind];
    int32_t fallback = encfield::Get(&defaults, field.field);
    if (field.form == EForm::Flag) fallback = fallback != 0 ? 1 : 0;
    // The fallback must be in the profile's numbering, not the record's. 2 turns into 152 below,
    // whatever the defaults record holds.
    if (field.form == EForm::ImageMode) fallback = 2;
    int32_t value = apphook::GetProfileInt(hook, m_section, name, fallback);
    switch (field.form) {
    case EForm::Flag: value = value != 0 ? 1 : 0; break;
    // Sizes 0 to 6 are kept; a stored 7 or -3 becomes -1.
    case EForm::ImageSize: value = (value < 0 || value > 6) ? -1 : value; break;
    case EForm::ImageMode: value = ProfileToImageMode(value); break;
    default: break;
    }
    encfield::Set(parms, field.field, value);
    return QERR::Success;
}

CErrorAutoThrow CFormatSettingsStore::ReadFloat(vcFileFmtAppHook* hook, int kind, SEncodeParms* parms,
                                                const SEncodeParms& defaults) {
    if (m_section.IsEmpty()) return QERR::InvalidArgument;
    CString name;
    if (CErrorAutoThrow named = GetValueName(kind, name); named.IsError()) return named;
    const settings::SField& field = kFields[kind];
    // The default goes through the same text form as a stored value, so both are parsed alike.
    CString text = apphook::GetProfileString(hook, m_section, name, FloatText(encfield::GetFloat(&defaults, field.field)));
    encfield::SetFloat(parms, field.field, float(_wtof(text)));
    return QERR::Success;
}

CErrorAutoThrow CFormatSettingsStore::WriteInt(vcFileFmtAppHook* hook, int kind, const SEncodeParms* parms) {
    if (m_section.IsEmpty()) return QERR::InvalidArgument;
    CString name;
    if (CErrorAutoThrow named = GetValueName(kind, name); named.IsError()) return named;
    const settings::SField& field = kFields[kind];
    int32_t value = encfield::Get(parms, field.field);
    if (field.form == EForm::Flag) value = value != 0 ? 1 : 0;
    // The reverse of the mapping in ReadInt: 151 is stored as 1.
    if (field.form == EForm::ImageMode) value = ImageModeToProfile(value);
    apphook::WriteProfileInt(hook, m_section, name, value);
    return QERR::Success;
}

CErrorAutoThrow CFormatSettingsStore::WriteFloat(vcFileFmtAppHook* hook, int kind, const SEncodeParms* parms) {
    if (m_section.IsEmpty()) return QERR::InvalidArgument;
    CString name;
    if (CErrorAutoThrow named = GetValueName(kind, name); named.IsError()) return named;
    apphook::WriteProfileString(hook, m_section, name, FloatText(encfield::GetFloat(parms, kFields[kind].field)));
    return QERR::Success;
}

CErrorAutoThrow CFormatSettingsStore::ReadAll(vcFileFmtAppHook* hook, const Mask& mask, SEncodeParms* parms,
                                              const SEncodeParms& defaults) {
    // Goes by the order table rather than by kind number, so a kind has to be listed there to be
    // read. An error stops the loop, and values already read stay in the record.
    for (int kind : settings::kReadOrder) {
        if (!mask[kind]) continue;
        CErrorAutoThrow one = kFields[kind].form == EForm::Float ? ReadFloat(hook, kind, parms, defaults)
                                                                 : ReadInt(hook, kind, parms, defaults);
        if (one.IsError()) return one;
    }
    return QERR::Success;
}

CErrorAutoThrow CFormatSettingsStore::WriteAll(vcFileFmtAppHook* hook, const Mask& mask, const SEncodeParms* parms) {
    // Has an order table of its own, so a new kind must be added to both.
    for (int kind : settings::kWriteOrder) {
        if (!mask[kind]) continue;
        CErrorAutoThrow one =
            kFields[kind].form == EForm::Float ? WriteFloat(hook, kind, parms) : WriteInt(hook, kind, parms);
        if (one.IsError()) return one;
    }
    return QERR::Success;
}

CErrorAutoThrow CFormatSettingsStore::Read(vcFileFmtAppHook* hook, int direction, uint32_t formatId,
                                           SEncodeParms* parms, const WCHAR* base) {
    if (!parms || !hook) return QERR::InvalidArgument;
    EncodeParmsClearOptions(*parms, EQiroFileFormats(formatId));
    SEncodeParms defaults{};
    Mask mask;
    // A copy, because GetDefaults changes it; the record itself is cleared under the ID that was
    // asked for.
    uint32_t settingsId = formatId;
    if (CErrorAutoThrow got = GetDefaults(direction, settingsId, mask, &defaults); got.IsError()) return got;
    // A direction without a name leaves the section empty; the first value then answers 101.
    SetSection(direction, base, settingsId).Take();
    return ReadAll(hook, mask, parms, defaults);
}

CErrorAutoThrow CFormatSettingsStore::Write(vcFileFmtAppHook* hook, int direction, SEncodeParms* parms,
                                            const WCHAR* base) {
    if (!parms || !hook) return QERR::InvalidArgument;
    // The format comes from the record here, whereas Read takes it as an argument.
    uint32_t settingsId = parms->formatId;
    Mask mask;
    if (CErrorAutoThrow got = GetDefaults(direction, settingsId, mask, nullptr); got.IsError()) return got;
    // The result is dropped as in Read: an unnamed direction leaves the section empty, which
    // WriteInt and WriteFloat refuse.
    SetSection(direction, base, settingsId).Take();
    return WriteAll(hook, mask, parms);
}
