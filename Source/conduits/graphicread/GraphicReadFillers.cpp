// The fillers, one per layer kind: each asks the object for the layer
// interface and runs its steps in order. A step's failure is skipped over;
// a host exception ends the filler with its code.
#include "GraphicReadSteps.h"
#include "LayerRecordTables.h"

using namespace graphicread;

namespace {

constexpr EQGLPropertyId kProp143 = 143, kProp155 = 155, kPropMaskColour = 157, kPropMaskShare = 158;

bool IsVisible(const SLayerData& layer) { return (layer.flags & kLayerVisible) != 0; }

// The object answers its kind's interface (148 otherwise).
CErrorAutoThrow KindInterfaceCheck(uint32_t kind, IQGLGraphicDoc* object) {
    const IID* iid = KindInterfaceOf(kind);
    // A kind without an interface of its own has nothing to prove and passes.
    if (!iid) return QERR::Success;
    // The answer is a probe: the pointer releases it on return, and a null result counts as a
    // refusal even when the call succeeded.
    CComPtr<IUnknown> answer;
    if (FAILED(object->QueryInterface(*iid, reinterpret_cast<void**>(answer.Slot()))) || !answer)
        return QERR::MissingHostInterface;
    return QERR::Success;
}

// A filler's frame: the object (101) and its layer interface (148), then the steps.
template <class Steps>
CErrorAutoThrow RunFiller(IQGLGraphicDoc* object, Steps&& steps) {
    if (!object) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        // This smart pointer holds the interface while the steps run; they get a bare pointer and
        // must not keep it.
        CComQIPtr<IQGLLayer> layer = Ask<IQGLLayer>(object);
        if (!layer) return QERR::MissingHostInterface;
        return steps(layer.p);
    });
}

}  // namespace

// The mask option of a layer with an embedded mask goes with its group.
void CGraphicReadConduit::SetMaskOptionUnlessMasked(const SLayerData& layer, IQGLLayer* layerInterface) {
    // Zero is skipped and leaves the host's value; FillMaskLayer, by contrast, writes zero too.
    if (layer.maskOptions[2] != 0 && !(layer.flags & kLayerHasMask)) layerInterface->SetMaskOption(layer.maskOptions[2]);
}

CErrorAutoThrow CGraphicReadConduit::FillRasterLayer(SLayerData& layer, IQGLGraphicDoc* object) {
    return RunFiller(object, [&](IQGLLayer* li) -> CErrorAutoThrow {
        Discard(FillLayerBase(layer, li, object));
        SetMaskOptionUnlessMasked(layer, li);
        // The check's code is dropped here, so a raster layer that lacks its kind interface still
        // gets its styles and reports success.
        Discard(KindInterfaceCheck(layer.kind, object));
        Discard(FillLayerStyles(NativeVersion(), layer, li));
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::FillLayerKind2(SLayerData& layer, IQGLGraphicDoc* object) {
    return RunFiller(object, [&](IQGLLayer* li) -> CErrorAutoThrow {
        Discard(FillLayerNames(layer, li, object));
        Discard(FillLayerBlending(layer, li, object));
        Discard(FillKind2Raster(layer, li));
        const POINT offset{layer.rect.left, layer.rect.top};
        li->SetOffset(&offset, 0);
        li->SetVisible(IsVisible(layer));
        // Here the check decides the result: 148 comes back although the layer is already filled.
        return KindInterfaceCheck(layer.kind, object);
    });
}

CErrorAutoThrow CGraphicReadConduit::FillLayerKind3(SLayerData& layer, IQGLGraphicDoc* object) {
    return RunFiller(object, [&](IQGLLayer* li) -> CErrorAutoThrow {
        Discard(FillLayerNames(layer, li, object));
        // Without an image FillLayerPixels is skipped, and visibility has to be set by hand.
        if (layer.image.IsAttached())
            Discard(FillLayerPixels(layer, li));
        else
            li->SetVisible(IsVisible(layer));
        Discard(FillLayerBlending(layer, li, object));
        Discard(KindInterfaceCheck(layer.kind, object));
        Discard(FillLayerStyles(NativeVersion(), layer, li));
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::FillAdjustmentLayer(SLayerData& layer, IQGLGraphicDoc* object) {
    return RunFiller(object, [&](IQGLLayer* li) -> CErrorAutoThrow {
        Discard(FillLayerNames(layer, li, object));
        Discard(FillLayerBlending(layer, li, object));
        // An adjustment layer has its mask as its raster, placed at the mask's own corner and not
        // at layer.rect.
        Discard(SetGreyLayerRaster(li, layer.mask, layer.maskRect.left, layer.maskRect.top));
        li->SetMaskOption(layer.maskOptions[2]);
        li->SetVisible(IsVisible(layer));
        li->CompleteLayer();
        // The settings follow CompleteLayer, and theirs is the one step failure that this filler
        // reports.
        return ApplyAdjustmentSettings(layer, object);
    });
}

// Groups and kind-8 containers share their steps; a container adds its frame value.
CErrorAutoThrow CGraphicReadConduit::FillGroupLayer(SLayerData& layer, IQGLGraphicDoc* object) {
    return RunFiller(object, [&](IQGLLayer* li) -> CErrorAutoThrow {
        Discard(FillLayerNames(layer, li, object));
        Discard(FillLayerBlending(layer, li, object));
        li->SetVisible(IsVisible(layer));
        PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp143,
                                                            layer.flag143 != 0);
        // Kinds other than the container are checked as a group, so FillLayerKind8 can run these
        // steps and still have its own interface tested.
        return KindInterfaceCheck(layer.kind == LAYER_CONTAINER8 ? LAYER_CONTAINER8 : LAYER_GROUP, object);
    });
}

CErrorAutoThrow CGraphicReadConduit::FillMaskLayer(SLayerData& layer, IQGLGraphicDoc* object, bool embedded) {
    if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
    return RunFiller(object, [&](IQGLLayer* li) -> CErrorAutoThrow {
        Discard(FillLayerNames(layer, li, object));
        if (layer.flags & kLayerHasMask)
            Discard(SetGreyLayerRaster(li, layer.mask, layer.maskRect.left, layer.maskRect.top));
        // Opacity 0 to 255 becomes 0.0 to 1.0: 51 gives 0.2.
        li->SetOpacity(layer.opacity / 255.0);
        li->SetMaskOption(layer.maskOptions[2]);
        PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp155,
                                                            layer.flag155 != 0);
        if (embedded) {
            // An embedded mask ignores the layer's visible flag and follows maskOptions[1]: 0
            // shows it, any other value hides it.
            li->SetVisible(layer.maskOptions[1] == 0);
        } else {
            li->SetVisible(IsVisible(layer));
            // A lone mask reads the group fields as a colour and a percentage.
            uint32_t colour = 0;
            // The copy takes four bytes from the address of flag143 on, whatever the field's
            // declared type.
            std::memcpy(&colour, &layer.flag143, sizeof colour);
            // Only the first byte in memory counts, on a little-endian machine the low one: a
            // childCount of 75 gives share 75 and a property of 0.75.
            const BYTE share = *reinterpret_cast<const BYTE*>(&layer.childCount);
            PutProperty<IQGLValue26, ETypedWrite::SetDirect>(m_properties, m_values, object, kPropMaskColour, colour);
            PutProperty<IQGLValue46>(m_properties, m_values, object, kPropMaskShare, share / 100.0);
        }
        li->CompleteLayer();
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::FillLayerKind7(SLayerData& layer, IQGLGraphicDoc* object) {
    return RunFiller(object, [&](IQGLLayer* li) -> CErrorAutoThrow {
        Discard(FillLayerBase(layer, li, object));
        SetMaskOptionUnlessMasked(layer, li);
        return FillLayerKind7Data(layer, li, object);
    });
}

CErrorAutoThrow CGraphicReadConduit::FillLayerKind8(SLayerData& layer, IQGLGraphicDoc* object) {
    CErrorAutoThrow rc = FillGroupLayer(layer, object);
    // A failed group road ends here, so no frame value reaches an object that failed its interface
    // check.
    if (rc.IsError()) return rc;
    return Guard([&]() -> CErrorAutoThrow {
        // The text's first character is taken as a digit: 51, the character 3, gives 3. A zero
        // byte means no value and leaves the frame alone.
        const int8_t first = int8_t(layer.text2[0]);
        if (first != 0)
            if (CComQIPtr<IQGLFrame> frame = Ask<IQGLFrame>(object)) frame->SetFrameValue(first - 48);
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::ApplyAdjustmentSettings(SLayerData& layer, IQGLGraphicDoc* object) {
    // Kinds 1 to 9 travel in a settings record; 0 or 10 and above take the extended interface
    // below. An object without IQGLAdjustment is passed over with success, while the extended road
    // answers 148.
    if (layer.adjustKind >= 1 && layer.adjustKind <= 9) {
        SAdjustmentSettings settings;
        FillAdjustmentSettings(layer, settings);
        if (CComQIPtr<IQGLAdjustment> adjustment = Ask<IQGLAdjustment>(object))
            adjustment->SetAdjustmentSettings(&settings);
        return QERR::Success;
    }
    CComQIPtr<IQGLExtendedAdjustment> extended = Ask<IQGLExtendedAdjustment>(object);
    if (!extended) return QERR::MissingHostInterface;
    CComPtr<IUnknown> parametersObject;
    if (extended->GetAdjustmentObject(parametersObject.Slot()) < 0 || !parametersObject)
        return QERR::MissingHostInterface;
    CComQIPtr<IQGLAdjustmentParameters> parameters = Ask<IQGLAdjustmentParameters>(parametersObject.p);
    if (!parameters) return QERR::MissingHostInterface;
    // The address of adjustKind is handed over, not a copy, so the record has to stay alive during
    // the call.
    if (parameters->SetAdjustmentParameters(&layer.adjustKind, object) < 0) return QERR::MissingHostInterface;
    return QERR::Success;
}
