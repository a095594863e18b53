// Save options a preparation rule needs, filled from the stored save
// settings when the caller left them empty. The format-traits table names
// each format's fill-in.
#include <array>
#include <utility>
#include "EncodeParms.h"
#include "requests/prepare/PrepRun.h"
#include "requests/registry/FormatTraits.h"
#include "requests/settings/FormatSettingsStore.h"

namespace nexa::prepare {

namespace {

// Completes a save's option record before its preparation rule reads it. FillInSettings takes the
// fill-in kind from the format's traits and uses it as an index into a table of functions, which
// change the caller's record in place. Apart from the empty fill-in, they return early when the
// options they test are set, so the store is not read. Otherwise the JPEG, JP2, FPX and HDP ones
// read the stored settings into a separate record and copy chosen fields, while WPG's reads
// straight into the caller's record.
constexpr uint32_t kFpxUncompressed = 1;
constexpr uint32_t kJp2CodeStream = 171;
constexpr uint32_t kHdpLossless = 181;

// The stored save settings of the record's format, in a record of their own.
class CStoredSettings final {
public:
    // A failed read throws from here, so the fill-ins that use this class stop before they change
    // a field.
    CStoredSettings(vcFileFmtAppHook* hook, const SEncodeParms& parms) {
        CFormatSettingsStore store;
        store.Read(hook, CFormatSettingsStore::kEncoding, parms.formatId, m_stored.Get(), nullptr).ThrowIfError();
    }
    const SEncodeParms& operator*() const { return *m_stored; }
    const SEncodeParms* operator->() const { return m_stored.Get(); }

private:
    CEncodeParmsHolder m_stored;
};

void Nothing(SEncodeParms&, vcFileFmtAppHook*) {}

void FpxQuality(SEncodeParms& parms, vcFileFmtAppHook* hook) {
    if (parms.quality != 0 && parms.compression != 0) return;
    const CStoredSettings stored(hook, parms);
    if (parms.compression == 0) parms.compression = stored->compression;
    // The compression tested here may have come from the store one line above: with both options 0
    // and a stored compression of 1, the quality stays 0.
    if (parms.compression != kFpxUncompressed && parms.quality == 0) parms.quality = stored->quality;
}

void JpegQuality(SEncodeParms& parms, vcFileFmtAppHook* hook) {
    if (parms.quality != 0 && parms.subType != 0) return;
    const CStoredSettings stored(hook, parms);
    if (parms.compression == 0) parms.compression = stored->compression;
    if (parms.quality == 0) {
        // Chroma subsampling travels with the quality: a caller's own value is replaced when the
        // quality is 0 and kept when the quality is set.
        parms.quality = stored->quality;
        parms.chromaSubsampling = stored->chromaSubsampling;
    }
    if (parms.subType == 0) parms.subType = stored->subType;
}

void Jp2(SEncodeParms& parms, vcFileFmtAppHook* hook) {
    if (parms.subType == kJp2CodeStream || (parms.quality != 0 && parms.compressionSize != 0)) return;
    const CStoredSettings stored(hook, parms);
    // One missing value replaces all three: a caller's quality of 50 with a compressionSize of 0
    // loses the 50.
    parms.quality = stored->quality;
    parms.compressionSize = stored->compressionSize;
    parms.qualityMethod = stored->qualityMethod;
}

// Every option the caller set is replaced; the store keeps the record's shared array.
void WpgReset(SEncodeParms& parms, vcFileFmtAppHook* hook) {
    if (parms.subType != 0) return;
    CFormatSettingsStore store;
    store.Read(hook, CFormatSettingsStore::kEncoding, parms.formatId, &parms, nullptr).ThrowIfError();
}

void Hdp(SEncodeParms& parms, vcFileFmtAppHook* hook) {
    if (parms.subType == kHdpLossless || parms.quality != 0) return;
    parms.quality = CStoredSettings(hook, parms)->quality;
}

using PFNFillIn = void (*)(SEncodeParms&, vcFileFmtAppHook*);
using F = EPrepFillIn;

constexpr std::pair<EPrepFillIn, PFNFillIn> kFillIns[] = {
    {F::None, Nothing}, {F::FpxQuality, FpxQuality}, {F::JpegQuality, JpegQuality},
    {F::Jp2, Jp2},      {F::WpgReset, WpgReset},     {F::Hdp, Hdp},
};

// FillInSettings indexes the table by enumeration value without a search, so a misplaced row would
// run another format's fill-in. Six rows require Hdp to be 5.
static_assert(KeyedInOrder(kFillIns, F::Hdp), "one fill-in for each EPrepFillIn, in its order");

}  // namespace

void FillInSettings(CPrepRun& run, vcFileFmtAppHook* hook) {
    SEncodeParms& parms = run.Parms();
    kFillIns[size_t(FormatTraits(parms.formatId).prepFillIn)].second(parms, hook);
}

}  // namespace nexa::prepare
