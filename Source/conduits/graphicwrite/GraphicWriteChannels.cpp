// The document's saved alpha channels, one record at a time (fitted to the
// canvas when the module asks), and its selection mask.
#include <algorithm>
#include "conduits/ConduitText.h"
#include "GraphicWriteConduit.h"
#include "requests/support/OperationGuard.h"

namespace {

// The record's own size field must match before any other field is read or written.
bool IsChannelRecord(const SAlphaChannelData* channel) {
    return channel && channel->size == SAlphaChannelData::kSize;
}

// The right and bottom edges are exclusive: on a canvas 100 wide, an image 40 wide fits at x 60
// but not at x 61.
bool Inside(const RECT& canvas, POINT at, const CRowIteratorBands& image) {
    return at.x >= canvas.left && at.y >= canvas.top && at.x + image.GetWidth() <= canvas.right &&
           at.y + image.GetHeight() <= canvas.bottom;
}

// The update bracket of a fitted channel: the channel covers the canvas
// between the two, and the closing pair runs on every way out. Fitting
// crops what lies past the canvas, and trimming cannot bring it back: such
// a channel gets its own pixels and place again, so a save never cuts it.
class CFittedChannel {
public:
    CFittedChannel(IQGLGraphicDoc* object, IQGLLayer* layer, const RECT& canvas, bool fit)
        : m_object(fit ? object : nullptr), m_layer(layer) {
        if (!m_object) return;
        m_object->BeginChange().Take();
        // The raster and offset are read before SetExtent, which changes the layer to cover the
        // canvas; afterwards the original pixels could no longer be had.
        m_layer->GetRaster(&m_beforeFit).Take();
        m_offsetBeforeFit = m_layer->GetOffset();
        // A detached copy tells the destructor that trimming is enough and nothing has to be put
        // back.
        if (m_beforeFit.IsAttached() && Inside(canvas, m_offsetBeforeFit, m_beforeFit)) m_beforeFit.Detach();
        m_layer->SetExtent(&canvas).Take();
    }
    ~CFittedChannel() {
        if (!m_object) return;
        // Each step is shielded separately, so a failure in one neither escapes the destructor nor
        // keeps the next from running. The restore follows the trim so that the trim cannot alter
        // what was put back, and EndChange comes last.
        nexa::Quietly([&] { m_layer->TrimExtent().Take(); });
        if (m_beforeFit.IsAttached())
            nexa::Quietly([&] {
                m_layer->SetRaster(new CRowIteratorBands(m_beforeFit)).Take();
                m_layer->SetOffset(&m_offsetBeforeFit, 0).Take();
            });
        nexa::Quietly([&] { m_object->EndChange(true).Take(); });
    }
    // A copy would run the closing steps a second time on the same object.
    CFittedChannel(const CFittedChannel&) = delete;
    CFittedChannel& operator=(const CFittedChannel&) = delete;

private:
    // Null when no fitting was asked for, which turns the destructor into a no-op. Neither pointer
    // holds a reference, so the caller's object and layer must outlive the bracket.
    IQGLGraphicDoc* m_object;
    IQGLLayer* m_layer;
    CRowIteratorBands m_beforeFit;  // attached only for a channel reaching past the canvas
    POINT m_offsetBeforeFit{0, 0};
};

}  // namespace

CErrorAutoThrow CGraphicWriteConduit::GetAlphaChannelCount(uint32_t* count) {
    if (!count) return QERR::InvalidArgument;
    *count = m_document ? uint32_t(std::max(0, m_document->GetAlphaChannelCount())) : 0;
    // Asking for the count also restarts the enumeration, so a call in the middle of a loop sends
    // GetNextAlphaChannel back to the first channel.
    m_alphaChannelIndex = 0;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetFirstAlphaChannel(bool fit, SAlphaChannelData* channel) {
    if (!IsChannelRecord(channel)) return QERR::InvalidArgument;
    // A failure while filling is not passed on: the call still succeeds, and the record holds
    // whatever was filled before the failure. With no channels only the flag is written.
    if (m_document && m_document->GetAlphaChannelCount() > 0)
        nexa::Guarded(nexa::kRequestFailures, [&] { return FillAlphaChannel(0, fit, channel); }).Take();
    channel->flag = 0;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetNextAlphaChannel(bool fit, SAlphaChannelData* channel) {
    if (!IsChannelRecord(channel)) return QERR::InvalidArgument;
    // Running past the last channel ends in this error, which is how a caller's loop learns that
    // the list is finished.
    if (!m_document || m_alphaChannelIndex < 0 || m_alphaChannelIndex >= m_document->GetAlphaChannelCount())
        return QERR::MissingHostInterface;
    // The index moves on before the channel is filled, so a channel that fails is not offered
    // again and the loop still ends.
    const int index = m_alphaChannelIndex++;
    nexa::Guarded(nexa::kRequestFailures, [&] { return FillAlphaChannel(index, fit, channel); }).Take();
    channel->flag = 0;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillAlphaChannel(int index, bool fit, SAlphaChannelData* channel) {
    if (!channel) return QERR::InvalidArgument;
    // A channel that fails half way never carries the previous one's name or pixels.
    channel->name[0] = '\0';
    channel->raster.Detach();
    channel->placement = RECT{0, 0, 0, 0};
    if (!m_document || index < 0 || index >= m_document->GetAlphaChannelCount()) return QERR::InvalidArgument;
    CComPtr<IQGLGraphicDoc> object;
    m_document->GetAlphaChannel(index, object.Slot()).Take();
    CComQIPtr<IQGLLayer> layer(object.p);
    if (!object || !layer) return QERR::MissingHostInterface;
    WideToUtf8(object->GetName(), channel->name, int(sizeof channel->name));

    const RECT canvas{0, 0, m_document->GetWidth(), m_document->GetHeight()};
    // The bracket must be set up before the raster and offset are read and live until the return.
    // Both then describe the fitted channel, and the layer is put back only after the record is
    // filled.
    CFittedChannel bracket(object, layer, canvas, fit);
    CRowIteratorBands image;
    layer->GetRaster(&image).Take();
    if (!image.IsAttached()) {
        // A channel without pixels is still a success: the raster stays detached and the placement
        // is the whole canvas.
        channel->placement = canvas;
        return QERR::Success;
    }
    // Only 8-bit grey is handed on. Any other format is refused with the name already filled in
    // but the raster and placement empty.
    if (image.GetPixelFormat() != eQPF_8BitGrey) return QERR::MissingHostInterface;
    channel->raster = image;
    const POINT at = layer->GetOffset();
    // An image of 30 by 40 at offset 10, 20 gets the rectangle 10, 20, 40, 60.
    channel->placement = RECT{at.x, at.y, at.x + image.GetWidth(), at.y + image.GetHeight()};
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FreeAlphaChannel(SAlphaChannelData* channel) {
    if (!IsChannelRecord(channel)) return QERR::InvalidArgument;
    // Only the pixels are let go; the name and placement stay until the record is filled again.
    channel->raster.Detach();
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::ResetAlphaChannelEnumeration() {
    m_alphaChannelIndex = 0;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetSelectionMask(SSelectionMaskData* selection) {
    if (!selection || selection->size != SSelectionMaskData::kSize) return QERR::InvalidArgument;
    selection->placement = RECT{0, 0, 0, 0};
    selection->mask.Detach();
    // No selection is a success with an empty rectangle and a detached mask, so the caller has to
    // look at the mask rather than the return code.
    if (!m_document || !m_document->HasSelection()) return QERR::Success;
    CComPtr<IQGLGraphicDoc> object;
    m_document->GetSelection(object.Slot(), true).Take();
    // The trim comes before the mask is fetched, so that the mask and its position are read from
    // the trimmed selection. A selection object that is not a layer skips this step.
    if (CComQIPtr<IQGLLayer> layer(object.p); layer) layer->TrimExtent().Take();
    CRowIteratorBands image;
    POINT at{0, 0};
    m_document->GetSelectionMask(&image, &at).Take();
    if (image.IsAttached()) {
        selection->mask = image;
        selection->placement = RECT{at.x, at.y, at.x + image.GetWidth(), at.y + image.GetHeight()};
    }
    return QERR::Success;
}
