// Fitting an image to a plug-in format: the format's depths and sizes from
// the plug-in coder, one question for the whole change, then the depth
// change and the resize.
#include <array>
#include <cstring>
#include "FileFormat.h"
#include "NexaGDI.h"
#include "requests/prepare/CoderCapabilities.h"
#include "requests/prepare/Conversions.h"
#include "requests/prepare/PrepRun.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/PathHelpers.h"

namespace {

using nexa::prepare::question::kContinue;
using nexa::prepare::question::kMerge;

// A step's output, when it made one, becomes the work image.
void TakeIfMade(CRowIteratorBands& work, const CRowIterator& made) {
    // When the step made nothing, the next one carries on from the image as it stood.
    if (made.IsAttached()) work = made;
}

}  // namespace

CErrorAutoThrow CFileFormat::AdjustDIB(CStatusControl* status, FormatBPPCapabilities& bppCaps,
                                       FormatSizeCapabilities& sizeCaps, bool ask, const CRowIterator& source,
                                       CRowIterator& result) {
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        // The result must arrive unattached, because leaving it so is how this method says that
        // the source already fits.
        if (!source.IsAttached() || result.IsAttached()) return QERR::InvalidArgument;
        SQDibStats stats{};
        GetDIBStats(source, stats).ThrowIfError();
        BPPAdjustOp op = eAdjustInvalid;
        DetermineDIBBitDepthChanges(bppCaps, stats.bitsPerPixel, stats.greyscale != 0, op).ThrowIfError();
        bool resize = false;
        SIZE newSize{};
        DetermineDIBSizeChanges(sizeCaps, SIZE{stats.width, stats.height}, resize, newSize).ThrowIfError();
        if (op == eAdjustNone && !resize) return QERR::Success;
        // Both decisions are made before the user is asked, so one question covers depth and size.
        // An error raised here ends the call before any pixel work begins.
        if (ask) AskUser(op, resize).ThrowIfError();

        CRowIteratorBands work(source);
        bool made = false;
        // The depth goes first and the resize works on its output. For a 24-bit image of 4000 by
        // 2000 and a palette format at most 1000 wide, the image is dithered to 256 colours and
        // then resized to 1000 by 500. The nearest-neighbour resize only repeats or drops pixels,
        // so it brings in no colours outside the palette. Both steps get false for ask, since the
        // question has been put already.
        if (op != eAdjustNone) {
            CRowIteratorBands changed;
            AdjustDIBBitDepth(status, op, false, work, changed).ThrowIfError();
            TakeIfMade(work, changed);
            made = made || changed.IsAttached();
        }
        if (resize) {
            CRowIteratorBands resized;
            AdjustDIBSize(status, newSize, false, work, resized).ThrowIfError();
            TakeIfMade(work, resized);
            made = made || resized.IsAttached();
        }
        // The work image starts out as the source, so it is attached even when no step made
        // anything. Without the flag the caller would take the untouched source for a fitted
        // image.
        if (made) result = work;
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::AdjustDIBBitDepth(CStatusControl* status, BPPAdjustOp op, bool ask,
                                               const CRowIterator& source, CRowIterator& result) {
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        using namespace nexa::prepare;
        if (!source.IsAttached() || result.IsAttached()) return QERR::InvalidArgument;
        // Relies on the order of the enumeration: eAdjustInvalid lies below the accepted
        // operations and eAdjustTo24Bits is the highest. A new operation has to keep to that order
        // and needs its own case below.
        if (op <= eAdjustInvalid || op > eAdjustTo24Bits) return QERR::InvalidArgument;
        if (ask) AskUser(op, false).ThrowIfError();
        SQDibStats stats{};
        GetDIBStats(source, stats).ThrowIfError();
        CRowIteratorBands output;
        switch (op) {
        case eAdjustPaletteToGrey:
        case eAdjust24ToGrey:
            // MakeGrey shows no status text, so the wait cursor is the sign of work here.
            ShowWaitCursor();
            MakeGrey(source, output, m_colorSpecRGB).ThrowIfError();
            break;
        case eAdjustTo1Bit: DitherTo1Bit(status, source, output).ThrowIfError(); break;
        case eAdjustTo4Bits: DitherTo16Colours(status, source, output).ThrowIfError(); break;
        case eAdjust24ToPalette: OptimisedDitherTo256(status, source, output, true).ThrowIfError(); break;
        case eAdjust1To4Bits: RaiseDepth(status, source, output, 4).ThrowIfError(); break;
        // Chosen by the decision table for 1-bit and 4-bit images alike; both are raised to 8
        // bits.
        case eAdjustToPalette: RaiseDepth(status, source, output, 8).ThrowIfError(); break;
        // The decision table picks this for 1-bit and 4-bit images. They are raised to 8 bits
        // first, and the grey conversion then works on that intermediate image.
        case eAdjustToGrey: {
            CRowIteratorBands raised;
            RaiseDepth(status, source, raised, 8).ThrowIfError();
            MakeGrey(raised, output, m_colorSpecRGB).ThrowIfError();
            break;
        }
        case eAdjustTo24Bits: RaiseDepth(status, source, output, 24).ThrowIfError(); break;
        default: break;
        }
        if (output.IsAttached()) result = output;
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::AdjustDIBSize(CStatusControl* status, const SIZE& size, bool ask,
                                           const CRowIterator& source, CRowIterator& result) {
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        if (!source.IsAttached() || result.IsAttached()) return QERR::InvalidArgument;
        if (ask) AskUser(eAdjustNone, true).ThrowIfError();
        // The sides are signed but go to the resize as UINT, where -1 would turn into 4294967295.
        if (size.cx <= 0 || size.cy <= 0) return QERR::InvalidArgument;
        CRowIteratorBands resized;
        // The resize's own error is the answer.
        nexa::prepare::ResizeTo(status, source, resized, UINT(size.cx), UINT(size.cy)).ThrowIfError();
        if (resized.IsAttached()) result = resized;
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::PrepExternalFormat(bool ask, bool merging, FMTDATA_LIST* record,
                                                const CRowIterator& source, CRowIterator& result, unsigned long,
                                                CStatusControl* status) {
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        if (!record || !record->handle || !record->handle[0]) return QERR::InvalidArgument;
        // A merge has its own question, put before the format is even asked for its capabilities.
        // AdjustDIB may put a second one about the changes; with ask false neither appears.
        if (ask && merging) AskQuestion(kMerge, kContinue, 0).ThrowIfError();
        SFormatCapabilities block;
        // The preset made by the coder leaves the reserved bytes as they are, so they are cleared
        // here before the command sees the block.
        std::memset(&block, 0, sizeof block);
        nexa::prepare::AskCoderForCapabilities(record->handle, block).ThrowIfError();
        CRowIteratorBands fitted;
        // AdjustDIB insists on an unattached result, hence the local image. The caller's result is
        // touched only when something was changed.
        AdjustDIB(status, block.depths, block.sizes, ask, source, fitted).ThrowIfError();
        if (fitted.IsAttached()) result = fitted;
        return QERR::Success;
    });
}
