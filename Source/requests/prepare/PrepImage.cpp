// Save preparation: the one entry that turns an image into what the target
// format can hold, dispatched by the format's kind, and the preparation of
// the codec's formats by their rules.
#include "FileFormat.h"
#include "EncodeParms.h"
#include "requests/prepare/Conversions.h"
#include "requests/prepare/PrepRun.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/support/OperationGuard.h"

using nexa::formats::CScopedLock;

// Runs the save preparation and two direct colour reductions, each inside the same failure guard.
// PrepImage locks the list, finds the format's record and sends standard and filter formats to
// PrepInternalFormat, external ones to PrepExternalFormat. PrepInternalFormat builds one run
// object and takes it through a fixed order: fill in the options, run the rule, ask the closing
// question if the rule leaves it open, deliver the image. DecreaseTo8BPC and DecreaseColorsTo256
// go straight to a conversion, without options or questions.
CErrorAutoThrow CFileFormat::PrepImage(bool ask, bool merging, SDimension size, unsigned short bits, bool grey,
                                       SEncodeParms* parms, const CRowIterator& source, CRowIterator& result,
                                       unsigned long alphas, CStatusControl* status, bool featureFlag,
                                       bool exifFlag, bool rasterFlag) {
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        // The lock lives until the lambda returns, so it covers the whole dispatched preparation,
        // its questions included.
        CScopedLock lock(*this);
        if (!lock.Locked()) return QERR::OutOfMemory;
        if (!parms) return QERR::InvalidArgument;
        const FMTDATA_LIST* record = QIDToFmtdata(parms->formatId);
        if (!record) return QERR::InvalidArgument;
        switch (record->type) {
        case FFMT_TYPE_STANDARD:
        case FFMT_TYPE_FILTER_DLL:
            return PrepInternalFormat(ask, merging, size, bits, grey, parms, source, result, alphas, status,
                                      featureFlag, exifFlag, rasterFlag);
        case FFMT_TYPE_EXTERNAL:
            return PrepExternalFormat(ask, merging, const_cast<FMTDATA_LIST*>(record), source, result, alphas,
                                      status);
        // A record of another type counts as prepared: no question is asked and `result` stays as
        // the caller passed it.
        default: return QERR::Success;
        }
    });
}

CErrorAutoThrow CFileFormat::PrepInternalFormat(bool ask, bool merging, SDimension size, unsigned short bits,
                                                bool grey, SEncodeParms* parms, const CRowIterator& source,
                                                CRowIterator& result, unsigned long alphas, CStatusControl* status,
                                                bool featureFlag, bool, bool rasterFlag) {
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        if (!parms || !source.IsAttached()) return QERR::InvalidArgument;
        // Detached first because Deliver assigns only after a conversion. Success with an
        // unattached `result` therefore means that no step replaced the source.
        result.Detach();
        // The inputs hold `parms` and `source` by reference, so both must outlive the run, and
        // options filled in below reach the caller's record.
        const nexa::prepare::SPrepInputs in{ask,    merging, size,   bits,        grey,      *parms,
                                            source, alphas,  status, featureFlag, rasterFlag};
        nexa::prepare::CPrepRun run(*this, m_colorSpecRGB, in);
        // Must come before the rule, which branches on these options: a WPG sub-type of 0 may be
        // replaced here by the stored 132, which selects the vector branch.
        nexa::prepare::FillInSettings(run, m_pAppHook);
        // A refused closing question throws here, before Deliver, so `result` stays detached.
        if (nexa::prepare::RunRule(run) == nexa::prepare::EPrepEnd::Closing) run.Closing();
        run.Deliver(result);
        if (status) status->SetText(u"");
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::DecreaseTo8BPC(const CRowIterator& source, CRowIterator& result, CStatusControl*) {
    return nexa::Guarded(nexa::kWriteFailures,
                         [&]() -> CErrorAutoThrow { return nexa::prepare::ReduceTo8BitsPerChannel(source, result); });
}

CErrorAutoThrow CFileFormat::DecreaseColorsTo256(bool octree, const CRowIterator& source, CRowIterator& result,
                                                 CStatusControl* status) {
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        if (!source.IsAttached()) return QERR::InvalidArgument;
        // The source is checked first, so an invalid call leaves `result` untouched.
        result.Detach();
        return octree ? nexa::prepare::ReduceTo256Colours(status, source, result)
                      : nexa::prepare::OptimisedDitherTo256(status, source, result, false);
    });
}
