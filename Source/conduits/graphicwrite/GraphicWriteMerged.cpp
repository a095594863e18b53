// The document's merged image as the composite: with its alpha matted onto
// white or handed out apart, indexed images at the document's own depth, and
// the document's pixel format as a writer sees it.
#include <algorithm>
#include "GraphicWriteConduit.h"
#include "imaging/Compositor/Compositor.h"
#include "requests/registry/FormatTraits.h"
#include "requests/support/OperationGuard.h"

namespace {
// Has the host produce the document's merged image and hands it on as a colour raster, with any
// alpha either matted onto white or returned in a second raster. Both ways start with
// ProduceMerged, split the alpha when the pixel format has one, and pass an indexed result through
// MatchIndexedDepth, which brings it to the 1 or 4 bits of m_documentFormat. The outputs are
// detached before the work and again when it fails, so an error leaves no half-made raster behind.
// The remaining queries tell a writer which pixel format the document amounts to and whether it is
// flat.
constexpr int kMaxPaletteEntries = 256;

// The merged image as a new raster of the conduit's; 163 when the host made none.
CErrorAutoThrow ProduceMerged(IQGLGraphic& document, CRowIteratorBands& merged) {
    bool produced = false;
    merged.Detach();
    // A host failure leaves here as an exception, which is why both callers run this inside
    // Guarded.
    document.ProduceMergedImage(&merged, &produced, true).ThrowIfError();
    // Made but not handed over counts as not made.
    if (!produced || !merged.IsAttached()) return QERR::NoMergedImage;
    return QERR::Success;
}
}  // namespace

// The format's trait picks the field to test. Under CompositeMode2 that field is m_compositeMode,
// which ChooseWriteMode sets, so the answer can differ before and after that call.
bool CGraphicWriteConduit::WantsSeparateAlpha(const SEncodeParms* parms) {
    if (!parms) return false;
    switch (FormatTraits(parms->formatId).separateAlpha) {
        case ESeparateAlpha::WithoutCodeStream: return parms->codeStream == 0;
        case ESeparateAlpha::WithoutAlphaChannel: return parms->alphaChannel == 0;
        case ESeparateAlpha::CompositeMode2: return m_compositeMode == eCM_SeparateAlpha;
        case ESeparateAlpha::Never: break;
    }
    return false;
}

CErrorAutoThrow CGraphicWriteConduit::GetMergedImage(CRowIteratorBands& target) {
    // Checked ahead of the detach, so without a document the caller's raster stays as it was.
    if (!m_document) return QERR::InvalidArgument;
    target.Detach();
    CErrorAutoThrow result = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        CRowIteratorBands merged;
        ProduceMerged(*m_document, merged).ThrowIfError();
        const CQPixelFormat format(merged.GetPixelFormat());
        if (format.HasAlpha()) {
            CRowIteratorBands alpha;
            VConduit::SplitAlphaChannel(merged, target, alpha).ThrowIfError();
            // Indexed pixels are palette positions, not colours that could be blended with white,
            // so such an image goes on unmatted and its alpha is dropped with this scope.
            if (alpha.IsAttached() && !format.IsIndexedColor()) MatteOntoWhite(target, alpha).ThrowIfError();
        } else {
            target = merged;
        }
        if (CQPixelFormat(target.GetPixelFormat()).IsIndexedColor()) return MatchIndexedDepth(target);
        return QERR::Success;
    });
    if (result.IsError()) target.Detach();
    return result;
}

CErrorAutoThrow CGraphicWriteConduit::GetMergedImageWithAlpha(CRowIteratorBands& colour, CRowIteratorBands& alpha) {
    if (!m_document) return QERR::InvalidArgument;
    colour.Detach();
    alpha.Detach();
    CErrorAutoThrow result = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        CRowIteratorBands merged;
        ProduceMerged(*m_document, merged).ThrowIfError();
        if (CQPixelFormat(merged.GetPixelFormat()).HasAlpha())
            VConduit::SplitAlphaChannel(merged, colour, alpha).ThrowIfError();
        else
            colour = merged;
        if (CQPixelFormat(colour.GetPixelFormat()).IsIndexedColor()) return MatchIndexedDepth(colour);
        return QERR::Success;
    });
    if (result.IsError()) {
        colour.Detach();
        alpha.Detach();
    }
    return result;
}

CErrorAutoThrow CGraphicWriteConduit::MatchIndexedDepth(CRowIteratorBands& raster) {
    if (!raster.IsAttached()) return QERR::InvalidArgument;
    const EQPixelFormat depth = m_documentFormat;
    // An 8-bit indexed raster of a 1-bit or 4-bit document is converted; other attached rasters
    // pass unchanged with Success.
    if (raster.GetPixelFormat() != eQPF_8BitIndexed || (depth != eQPF_1Bit && depth != eQPF_4Bit))
        return QERR::Success;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // A palette longer than the target depth can hold is cut to that depth's maximum, and a
        // negative count becomes 0.
        const int count = std::clamp(raster.GetPaletteCount(), 0, CQPixelFormat(depth).GetMaxPaletteCount());
        CRowIteratorBands made;
        made.CreateIndexed(raster.GetWidth(), raster.GetHeight(), depth, raster.GetPalette(), count).ThrowIfError();
        // The new raster is accessed as 8-bit indexed during the copy so that its format agrees
        // with the source's; that setting is replaced by eQPF_Unknown before the raster is handed
        // over.
        made.SetPixelFormat(eQPF_8BitIndexed, kQAccessWrite).ThrowIfError();
        RowIterator_CopyRect(raster, made).ThrowIfError();
        made.SetPixelFormat(eQPF_Unknown, kQAccessWrite).ThrowIfError();
        // Replaced as the last step, so a failure above leaves the caller's raster intact.
        raster = made;
        return QERR::Success;
    });
}

EQPixelFormat CGraphicWriteConduit::GetDocumentPixelFormat() {
    if (!m_document) return eQPF_Unknown;
    return nexa::GuardedOr(eQPF_Unknown, [&] {
        EQPixelFormat format = m_document->GetPixelFormat().GetFormat();
        if (!CQPixelFormat(format).IsIndexedColor()) return format;
        const RGBQUAD* palette = nullptr;
        int count = 0;
        m_document->GetPalette(&palette, &count).ThrowIfError();
        // The real palette size decides the depth: 2 entries give eQPF_1Bit, 3 to 16 give
        // eQPF_4Bit, 17 and more give eQPF_8BitIndexed. Without a palette or entries the host's
        // own format stands.
        count = std::min(count, kMaxPaletteEntries);
        if (!palette || count <= 0) return format;
        if (count <= 2) return eQPF_1Bit;
        if (count <= 16) return eQPF_4Bit;
        return eQPF_8BitIndexed;
    });
}

bool CGraphicWriteConduit::IsFlatDocument() {
    // A missing document or a failing query counts as not flat.
    return m_document && nexa::GuardedOr(false, [&] { return m_document->IsFlat(0, true); });
}
