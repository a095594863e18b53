// The save preparation's per-format rules: what an image must become for
// its target format, which question comes first, and whether the closing
// question follows. The format-traits table names each format's rule; a
// branch is the first of its list whose condition holds.
#include <array>
#include <utility>
#include "NexaErrorCodes.h"
#include "QPixelFormat.h"
#include "requests/prepare/Conversions.h"
#include "requests/prepare/PrepRun.h"
#include "requests/registry/FormatTraits.h"

namespace nexa::prepare {

namespace {

using namespace question;
using E = EPrepEnd;

// Sub-types and options the rules read.
constexpr uint32_t kPcxBilevel = 80, kPcx16Colours = 81, kPcx256Colours = 82;
constexpr uint32_t kRleBilevelPage = 100, kRlePalette = 101;
constexpr uint32_t kWpgVector = 132;
constexpr uint32_t kBmpUncompressed = 1;
// Native saves with a version of 8 or above take a 16-bit source without a question.
constexpr uint16_t kNativeVersionKeeping16Bits = 8;
constexpr uint8_t kVectorOption = 1;
constexpr uint32_t kTiffMakesRgb = 2;
constexpr LONG kMacWidth = 576, kMacHeight = 720;
constexpr LONG kRleWidth = 256, kRleHeight = 192;

// Bits() is the caller's figure and Sixteen() comes from the source's pixel format. Neither
// changes as steps run, so rules keep testing the original image even after the working image has
// been converted.
bool TrueColourOrSixteen(const CPrepRun& run) { return run.Bits() == 24 || run.Sixteen(); }

// The palette formats' branch: a 16-bit source to 8 bits first, then to 256 colours.
void ReduceToPalette(CPrepRun& run) {
    run.AsksMarked(kReduce256, run.AlphaPart(), kContinue);
    // Must precede the palette step, which then receives the 8-bit working image.
    run.ReduceTo8IfSixteen();
    run.ReduceTo256();
}

// Converts nothing but leaves the closing question open, so merging or alphas are still asked
// about.
E Nothing(CPrepRun&) { return E::Closing; }

E Native(CPrepRun& run) {
    // This rule asks without converting. A grey 16-bit source at version 7 asks 24, 43; a colour
    // one asks 26, 43.
    if (run.Sixteen() && run.Parms().version < kNativeVersionKeeping16Bits)
        run.Asks(run.Grey() ? kTo256Colours : kDepth, kContinue);
    return E::Ends;
}

E Bmp(CPrepRun& run) {
    if (run.Parms().compression == kBmpUncompressed) {
        if (run.Sixteen()) {
            // Unmarked, so the closing question can still follow: a 16-bit source with two alphas
            // and no merging asks 26, 41, 43 and then 44, 43.
            run.Asks(kDepth, run.AlphaPart(), kContinue);
            run.ReduceTo8();
        }
    } else if (run.Bits() == 1) {
        run.AsksMarked(kTo256Colours, run.AlphaPart(), kContinue);
        run.Raise(8);
    } else if (TrueColourOrSixteen(run)) {
        // Compressed BMP holds at most 8 bits here; 4-bit and plain 8-bit images match no branch
        // and pass unchanged.
        ReduceToPalette(run);
    }
    return E::Closing;
}

E Bilevel(CPrepRun& run) {
    if (run.Bits() == 1) return E::Closing;
    run.AsksMarked(kBlackAndWhite, run.AlphaPart(), kContinue);
    // Dithering takes the working image, so a 16-bit source has to come down to 8 bits a channel
    // first.
    run.ReduceTo8IfSixteen();
    run.DitherTo1Bit();
    return E::Closing;
}

E Id9(CPrepRun& run) {
    if (run.Sixteen()) {
        run.AsksMarked(kDepth, kContinue);
        run.ReduceTo8();
    }
    // Low depths are raised without a question of their own, so the closing question remains
    // possible for them.
    if (run.Bits() < 8) run.Raise(8);
    return E::Closing;
}

E Id11(CPrepRun& run) {
    // An 8-bit image without 16-bit samples matches neither branch and passes unchanged.
    if (run.Bits() == 1 || run.Bits() == 4) {
        run.AsksMarked(kTo256Colours, run.AlphaPart(), kContinue);
        run.Raise(8);
    } else if (TrueColourOrSixteen(run)) {
        ReduceToPalette(run);
    }
    return E::Closing;
}

E Metafile(CPrepRun& run) {
    if (run.Ask()) {
        // The vector question wins over the depth question. For a 16-bit source its last part
        // becomes 53 instead of 43, so one question covers both changes.
        if (run.Parms().vector == kVectorOption && run.In().featureFlag)
            run.AsksMarked(kVectorsToPixels, run.AlphaPart(), run.SixteenOr(kContinue));
        else if (run.Sixteen())
            run.AsksMarked(kDepth, kContinue);
        else
            return run.ClosingNow();
    }
    // Reached with ask off as well, so a 16-bit source is reduced whether or not a question was
    // put.
    run.ReduceTo8IfSixteen();
    return E::Closing;
}

E TrueColour(CPrepRun& run) {
    // Unmarked: a 4-bit image being merged asks 26, 43 here and gets the merge question from
    // Closing afterwards.
    if (run.Bits() != 24) run.Asks(kDepth, kContinue);
    run.ReduceTo8IfSixteen();
    if (run.Bits() < 8) run.Raise(24);
    return E::Closing;
}

E Photo(CPrepRun& run) {
    // rasterFlag silences the merge question in this rule, but Closing looks at Merging() alone.
    // Paths that must respect the flag therefore return Ends.
    const bool mergeAsked = run.Merging() && !run.In().rasterFlag;
    if (run.Bits() == 8 && run.Grey()) {
        if (mergeAsked)
            run.Asks(kMerge, run.AlphaPart(), kContinue);
        else if (run.Alphas() > 0)
            run.Asks(kAlphaChannelsLost, kContinue);
        return E::Ends;
    }
    if (TrueColourOrSixteen(run)) {
        // True means a merge or alpha question was due, and its text already carries 53 for a
        // 16-bit source. The separate depth question is needed only when neither applied.
        if (!run.AsksMergeOrAlphas(true, mergeAsked)) {
            if (!run.Sixteen()) return E::Ends;
            run.AsksMarked(kDepth, kContinue);
        }
        run.ReduceTo8IfSixteen();
    } else if (run.Bits() == 1 || (run.Bits() == 4 && run.Grey())) {
        run.AsksMarked(run.Bits() == 1 ? kToGreyLevels : kTo256Colours, run.AlphaPart(), kContinue);
        // Used instead of a plain raise because the source's palette has to be carried over before
        // the grey conversion.
        run.RaiseToGreyLevels();
    } else if (run.Bits() == 4 || run.Bits() == 8) {
        run.AsksMarked(kDepth, run.AlphaPart(), kContinue);
        run.Raise(24);
    }
    return E::Closing;
}

// GIF, 40 and WPG; `vectorSubType` keeps WPG's vector form, `raisesLow`
// raises GIF's 1- and 4-bit images.
E PaletteFormat(CPrepRun& run, bool vectorSubType, bool raisesLow) {
    // The tests run from deep to shallow: 24-bit or 16-bit sources go to the palette or vector
    // branch, and low depths matter only when `raisesLow` is set.
    if (TrueColourOrSixteen(run)) {
        if (vectorSubType) {
            if (!run.Ask()) return E::Ends;
            // A 24-bit image for the vector sub-type keeps its colours: it gets the closing
            // question at once and skips the palette reduction below.
            if (!run.Sixteen()) return run.ClosingNow();
            run.Asks(kDepth, kContinue);
            run.ReduceTo8();
            return E::Ends;
        }
        ReduceToPalette(run);
    } else if (raisesLow && (run.Bits() == 1 || run.Bits() == 4)) {
        run.Raise(8);
    }
    return E::Closing;
}

E Gif(CPrepRun& run) { return PaletteFormat(run, false, true); }
E Palette(CPrepRun& run) { return PaletteFormat(run, false, false); }
// The sub-type is read after the fill-in step, so a stored 132 counts as much as one the caller
// set.
E Wpg(CPrepRun& run) { return PaletteFormat(run, run.Parms().subType == kWpgVector, false); }

// The grey formats' branch: a 16-bit source to 8 bits first, then grey.
void TurnGrey(CPrepRun& run, unsigned last) {
    run.AsksMarked(kTurnGrey, run.AlphaPart(), last);
    // Reduction comes before MakeGrey so that the grey weighting works on the 8-bit image.
    run.ReduceTo8IfSixteen();
    run.MakeGrey();
}

// Raised to 8 bits and made grey.
void RaiseToGrey(CPrepRun& run) {
    run.AsksMarked(kToGreyLevels, run.AlphaPart(), kContinue);
    // Raised first, so MakeGrey receives the 8-bit working image instead of the low-depth source.
    run.Raise(8);
    run.MakeGrey();
}

E Grey23(CPrepRun& run) {
    // The !Sixteen() test matters because a grey source can report 8 bits and still hold 16-bit
    // samples; such a source goes on to TurnGrey and is reduced.
    if (run.Bits() == 1 || (run.Bits() == 8 && run.Grey() && !run.Sixteen())) return E::Closing;
    if (run.Bits() == 4)
        RaiseToGrey(run);
    else if (run.Bits() == 8 || TrueColourOrSixteen(run))
        TurnGrey(run, run.SixteenOr(kContinue));
    return E::Closing;
}

E Jp2(CPrepRun& run) {
    // Tested before the depth, since a 16-bit source that reports 8 bits must be reduced here and
    // not raised to 24.
    if (run.Sixteen()) {
        run.AsksMarked(kDepth, kContinue);
        run.ReduceTo8();
    } else if (run.Bits() <= 8) {
        run.AsksMarked(kDepth, kContinue);
        run.Raise(24);
    }
    return E::Closing;
}

E Mac(CPrepRun& run) {
    const LONG width = run.Width(), height = run.Height();
    // An exact 576 by 720 bilevel image needs no change, and Ends also skips the closing question.
    if (width == kMacWidth && height == kMacHeight && run.Bits() == 1) return E::Ends;
    run.Asks(kFitMac, run.AlphaPart(), kContinue);
    run.ReduceTo8IfSixteen();
    // Each side is capped on its own, so proportions are not kept: 600 by 400 becomes 576 by 400.
    // Scaling runs before the dithering, which would otherwise have its dot pattern resampled.
    if (width > kMacWidth || height > kMacHeight)
        run.Resize(UINT(std::min(width, kMacWidth)), UINT(std::min(height, kMacHeight)));
    if (run.Bits() != 1) run.DitherTo1Bit();
    // Compares the source's size, not the working image's: after the resize above, a 600 by 400
    // source still differs from the page and is padded.
    if (width != kMacWidth || height != kMacHeight) run.PadForMac();
    return E::Ends;
}

E Pcx(CPrepRun& run) {
    switch (run.Parms().subType) {
    case kPcxBilevel:
        // Already bilevel: left unconverted, with the closing question still open.
        if (run.Bits() == 1) break;
        run.AsksMarked(kBlackAndWhite, run.AlphaPart(), kContinue);
        run.DitherTo1Bit();
        break;
    case kPcx16Colours:
        if (run.Bits() == 1 || run.Bits() == 4) break;
        if (run.Bits() == 8 || TrueColourOrSixteen(run)) {
            run.AsksMarked(kDither16, run.AlphaPart(), kContinue);
            // The 16-colour dither takes the working image, so a 16-bit source is first brought to
            // 8 bits a channel.
            run.ReduceTo8IfSixteen();
            run.DitherTo16Colours();
        }
        break;
    case kPcx256Colours:
        if (run.Sixteen()) {
            run.AsksMarked(kDepth, kContinue);
            run.ReduceTo8();
        }
        // No question is asked for the raise, unlike the 16-bit reduction above, so Closing may
        // still ask about merging or alphas.
        if (run.Bits() < 8) run.Raise(8);
        break;
    // Another sub-type leaves the image as it is and keeps the closing question.
    default: break;
    }
    return E::Closing;
}

// PPM's conversion: any depth but 24 bits becomes 24-bit colour.
void ToPixmap(CPrepRun& run) {
    run.AsksMarked(kDepth, run.AlphaPart(), kContinue);
    if (run.Sixteen()) {
        {
            // The inner braces end the status text's lifetime before a raise begins, so the text
            // belongs to the reduction alone.
            CStatusTextStep text(run.In().status, kReduceTo8Bits);
            run.ReduceTo8();
        }
        // Looks at the working image because the reduction may have produced grey: RGB output is
        // already finished, while grey output still needs 24 bits.
        if (!CQPixelFormat(run.Work().GetPixelFormat()).IsRGBColor()) run.Raise(24);
    } else {
        run.Raise(24);
    }
}

E Grey39(CPrepRun& run) {
    if (run.Bits() == 8 && run.Grey()) return E::Closing;
    // Unlike Grey23, 1-bit images are raised too, not only 4-bit ones.
    if (run.Bits() < 8)
        RaiseToGrey(run);
    else if (run.Bits() == 8 || TrueColourOrSixteen(run))
        TurnGrey(run, kContinue);
    else
        ToPixmap(run);
    return E::Closing;
}

E Png(CPrepRun& run) {
    // The depth question is put only when no merge or transparency question was due, since those
    // already carry 53 for a 16-bit source. A single alpha without merging is not reported, and
    // Ends keeps Closing from raising it.
    if (!run.AsksMergeOrTransparency(false) && run.Sixteen()) run.Asks(kDepth, kContinue);
    run.ReduceTo8IfSixteen();
    return E::Ends;
}

E Ppm(CPrepRun& run) {
    // A 16-bit source reporting 24 bits skips the conversion, because the test looks at Bits() and
    // not at Sixteen().
    if (run.Bits() != 24) ToPixmap(run);
    return E::Closing;
}

E Id44(CPrepRun& run) {
    if (run.Bits() == 1) return E::Closing;
    if (run.Bits() == 8) {
        if (run.Sixteen()) {
            // Unmarked without effect on what follows, because this branch returns Ends and
            // Closing is not called.
            run.Asks(kReduce256, kContinue);
            run.ReduceTo8();
        }
        return E::Ends;
    }
    if (TrueColourOrSixteen(run)) return E::Ends;
    run.AsksMarked(kTo256Colours, kContinue);
    run.Raise(8);
    return E::Closing;
}

// 46 and RAW for 24 bits or a 16-bit source: a 16-bit source asks and is
// reduced, any other gets the closing question at once.
E KeepsTrueColour(CPrepRun& run, bool marked) {
    if (run.Ask()) {
        // With nothing to reduce, the closing question is asked here and Ends stops RunRule's
        // caller from asking it again.
        if (!run.Sixteen()) return run.ClosingNow();
        // `marked` decides whether merging or alphas are asked about after the depth: RAW's mark
        // silences Closing, 46 leaves it open.
        marked ? run.AsksMarked(kDepth, kContinue) : run.Asks(kDepth, kContinue);
    }
    run.ReduceTo8IfSixteen();
    return E::Closing;
}

void RaiseToPalette(CPrepRun& run) {
    run.AsksMarked(kTo256Colours, run.AlphaPart(), kContinue);
    run.Raise(8);
}

E Id46(CPrepRun& run) {
    if (run.Bits() == 1 || run.Bits() == 8) return E::Closing;
    if (TrueColourOrSixteen(run)) return KeepsTrueColour(run, false);
    RaiseToPalette(run);
    return E::Closing;
}

E RawData(CPrepRun& run) {
    // A 1-bit image does not pass here as it does in Id46; it reaches the raise to 8 bits.
    if (run.Bits() == 8) return E::Closing;
    if (TrueColourOrSixteen(run)) return KeepsTrueColour(run, true);
    RaiseToPalette(run);
    return E::Closing;
}

E Rgb(CPrepRun& run) {
    // A single alpha adds no warning here: one alpha gives 0, two give 45.
    const unsigned transparency = run.Alphas() > 1 ? kTransparencyNotSaved : 0;
    if (TrueColourOrSixteen(run) || (run.Bits() == 8 && run.Grey())) {
        // The answer is not used, since Closing covers what was not asked: one alpha without
        // merging asks nothing here, then 44, 43 at the end.
        run.AsksMergeOrTransparency(true);
        run.ReduceTo8IfSixteen();
    } else if (run.Bits() == 1) {
        run.AsksMarked(kToGreyLevels, transparency, kContinue);
        run.RaiseToGreyLevels();
    } else if (run.Bits() == 4 && run.Grey()) {
        run.AsksMarked(kTo256Colours, run.Alphas() > 0 ? kTransparencyNotSaved : 0, kContinue);
        run.RaiseToGreyLevels();
    } else if (run.Bits() == 4 || run.Bits() == 8) {
        run.AsksMarked(kDepth, transparency, kContinue);
        run.Raise(24);
    }
    return E::Closing;
}

E Rle(CPrepRun& run) {
    switch (run.Parms().subType) {
    case kRlePalette:
        if (run.Bits() == 1) {
            run.AsksMarked(kTo16Colours, run.AlphaPart(), kContinue);
            // This sub-type takes 4- and 8-bit images as they are, so a 1-bit image is the one
            // depth that gets raised.
            run.Raise(4);
        } else if (run.Bits() != 4 && run.Bits() != 8 && TrueColourOrSixteen(run)) {
            ReduceToPalette(run);
        }
        break;
    case kRleBilevelPage: {
        const bool onPage = run.Width() == kRleWidth && run.Height() == kRleHeight;
        // The question is skipped just for a 1-bit image of exactly 256 by 192; a wrong size or a
        // higher depth is enough to ask it.
        if (!(onPage && run.Bits() == 1)) run.AsksMarked(kStretchRle, run.AlphaPart(), kContinue);
        run.ReduceTo8IfSixteen();
        // Both sides are forced to the page, so a 512 by 192 image is squeezed to half its width.
        // This runs before the dithering, so that deeper images are scaled with their shades
        // intact.
        if (!onPage) run.Resize(UINT(kRleWidth), UINT(kRleHeight));
        if (run.Bits() != 1) run.DitherTo1Bit();
        break;
    }
    default: break;
    }
    return E::Closing;
}

// SCT and 71 for a 16-bit source: reduced, and a grey one made colour.
void ReduceSixteenToColour(CPrepRun& run) {
    run.AsksMarked(kDepth, kContinue);
    run.ReduceTo8();
    // Grey() still describes the source, and reduction leaves a grey image grey, so it takes this
    // second step to become 24-bit colour.
    if (run.Grey()) run.Raise(24);
}

E Sct(CPrepRun& run) {
    // Plain 24-bit is the one form kept as is; everything else is converted below.
    if (run.Bits() == 24 && !run.Sixteen()) return E::Closing;
    if (run.Sixteen()) {
        ReduceSixteenToColour(run);
    } else {
        run.AsksMarked(kDepth, run.AlphaPart(), kContinue);
        run.Raise(24);
    }
    return E::Closing;
}

E Tga(CPrepRun& run) {
    const uint8_t depth = run.Parms().depth;
    const bool low = run.Bits() == 1 || run.Bits() == 4 || run.Bits() == 8;
    if (depth == 16 || depth == 24) {
        // Both depths are prepared as 24-bit colour here: 1-, 4- and 8-bit images are raised to 24
        // even when the option says 16.
        if (TrueColourOrSixteen(run)) {
            if (!run.AsksMergeOrTransparency(false) && run.Sixteen()) run.Asks(kDepth, kContinue);
            run.ReduceTo8IfSixteen();
            return E::Ends;
        }
        if (low) {
            run.AsksMarked(kDepth, run.Alphas() > 1 ? kTransparencyLost : 0, kContinue);
            run.Raise(24);
        }
    } else if (depth == 8) {
        if (run.Bits() == 8) {
            if (run.Merging())
                run.Asks(kMerge, run.AlphaPart(), kContinue);
            else if (run.Alphas() > 0)
                run.Asks(kAlphaChannelsLost, kContinue);
            // The merge or alpha question was settled just above without a mark, so Ends is what
            // prevents Closing from repeating it.
            return E::Ends;
        }
        if (run.Bits() == 1 || run.Bits() == 4)
            RaiseToPalette(run);
        else if (TrueColourOrSixteen(run))
            ReduceToPalette(run);
    }
    return E::Closing;
}

E Tiff(CPrepRun& run) {
    const uint32_t compression = run.Parms().compression;
    const bool keepsDepth = compression == 1 || compression == 8 || compression == 10;
    const bool bilevel = compression >= 3 && compression <= 6;
    // Compressions other than 1, 3 to 6, 8 and 10 are refused before a question is asked or a step
    // runs.
    if (!keepsDepth && !bilevel) throw CQException(QERR::InvalidArgument);
    const CQPixelFormat format(run.SourceFormat());
    if (bilevel) {
        if (run.Bits() == 1) {
            if (run.Merging())
                run.Asks(kMerge, kContinue);
            else if (run.Alphas() > 0)
                run.Asks(kAlphaChannelsLost, kContinue);
            // The page is already bilevel and its question has been asked, so Closing must not ask
            // it a second time.
            return E::Ends;
        }
        run.AsksMarked(kBlackAndWhite, run.AlphaPart(), kContinue);
        if (format.Is16bit()) run.ReduceTo8();
        run.DitherTo1Bit();
        return E::Ends;
    }
    if (run.Parms().planes == kTiffMakesRgb) {
        const bool greySixteen = format.IsGreyscale() && format.Is16bit();
        // A 24-bit image that is not being merged is not asked about; any other depth is, with the
        // merge part added when it applies.
        if (run.Bits() != 24 || run.Merging()) {
            if (run.Bits() == 24)
                greySixteen ? run.AsksMarked(kDepth, kMerge, kContinue) : run.AsksMarked(kMerge, kContinue);
            else
                run.AsksMarked(kDepth, run.Merging() ? kMerge : 0, kContinue);
        }
        // Tested before the depth, so a 16-bit grey source goes through its own conversion to RGB
        // and not through Raise.
        if (greySixteen)
            run.GreyToRgbFromHighBytes();
        else if (run.Bits() < 24)
            run.Raise(24);
        return E::Ends;
    }
    if (run.Bits() == 4) run.Raise(8);
    if (run.Merging()) {
        run.Asks(kMerge, kContinue);
        return E::Ends;
    }
    // Bits() still gives the source's depth after the raise above, so a former 4-bit image counts
    // as 4 here and keeps the closing question. Other depths end without one.
    return run.Bits() == 1 || run.Bits() == 4 ? E::Closing : E::Ends;
}

E Id59(CPrepRun& run) {
    if (run.Bits() != 1 && run.Bits() != 4 && run.Bits() != 8 && TrueColourOrSixteen(run)) ReduceToPalette(run);
    return E::Closing;
}

E Id71(CPrepRun& run) {
    // Checked first, so a 16-bit source reporting 8 bits is reduced before it is made colour.
    if (run.Sixteen()) {
        ReduceSixteenToColour(run);
    } else if (run.Bits() <= 8) {
        run.AsksMarked(kDepth, kContinue);
        run.Raise(24);
    }
    return E::Closing;
}

E Hdp(CPrepRun& run) {
    // Grey images and 16-bit sources above 8 bits pass unchanged; low-depth colour is what gets
    // raised.
    if (run.Bits() <= 8 && !run.Grey()) {
        run.AsksMarked(kDepth, kContinue);
        run.Raise(24);
    }
    return E::Closing;
}

E Webp(CPrepRun& run) {
    // The branches go by the source's pixel format and not by the caller's Bits() and Grey().
    const CQPixelFormat format(run.SourceFormat());
    if (format.IsGreyscale()) {
        if (!run.AsksMergeOrAlphas(true, run.Merging())) run.AsksMarked(kDepth, kContinue);
        run.ReduceTo8IfSixteen();
        // Runs for each grey source, after the reduction where there was one, so the delivered
        // image is 24-bit colour.
        run.Raise(24);
        return E::Closing;
    }
    if (format.Is16bit()) {
        if (!run.AsksMergeOrAlphas(true, run.Merging())) run.AsksMarked(kReduceTo8Bits, kContinue);
        run.ReduceTo8();
        return E::Closing;
    }
    if (format.IsIndexedColor()) {
        run.AsksMarked(kDepth, run.AlphaPart(), kContinue);
        run.Raise(24);
        return E::Closing;
    }
    if (run.Merging())
        run.AsksMarked(kMerge, run.AlphaPart(), kReduceTo8Bits);
    else if (run.Alphas() > 0)
        run.AsksMarked(kAlphaChannelsLost, kReduceTo8Bits, kContinue);
    // The remaining formats need no conversion, and merging or alphas were asked about just above.
    return E::Ends;
}

using PFNRule = E (*)(CPrepRun&);
using P = EPrepRule;

// One rule a heading, in the order of EPrepRule (checked below).
constexpr std::pair<EPrepRule, PFNRule> kRules[] = {
    {P::None, Nothing},     {P::Native, Native},   {P::Bmp, Bmp},         {P::Bilevel, Bilevel},
    {P::Id9, Id9},          {P::Id11, Id11},       {P::Metafile, Metafile}, {P::TrueColour, TrueColour},
    {P::Photo, Photo},      {P::Gif, Gif},         {P::Palette, Palette}, {P::Wpg, Wpg},
    {P::Grey23, Grey23},    {P::Jp2, Jp2},         {P::Mac, Mac},         {P::Pcx, Pcx},
    {P::Grey39, Grey39},    {P::Png, Png},         {P::Ppm, Ppm},         {P::Id44, Id44},
    {P::Id46, Id46},        {P::RawData, RawData}, {P::Rgb, Rgb},         {P::Rle, Rle},
    {P::Sct, Sct},          {P::Tga, Tga},         {P::Tiff, Tiff},       {P::Id59, Id59},
    {P::Id71, Id71},        {P::Hdp, Hdp},         {P::Webp, Webp},
};

// RunRule indexes the table by enumeration value, so a misplaced row would apply another format's
// rule. The 31 rows require Webp to be 30; a new rule needs its row in place and the last name
// here updated.
static_assert(KeyedInOrder(kRules, P::Webp), "one rule for each EPrepRule, in its order");

}  // namespace

EPrepEnd RunRule(CPrepRun& run) {
    return kRules[size_t(FormatTraits(run.Parms().formatId).prepRule)].second(run);
}

}  // namespace nexa::prepare
