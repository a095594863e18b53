// The write-mode decision: flat, layered or merged writing by the target's
// rule (format traits) and native version, from a survey of the document's
// layers, asking the user where the target cannot hold what the document
// has; and the metafile's vector export.
#include "FileFormat.h"
#include "GraphicWriteConduit.h"
#include "conduits/typed/ModelTables.h"
#include "conduits/typed/TypedProperty.h"
#include "requests/registry/FormatTraits.h"
#include "requests/support/OperationGuard.h"

namespace {

// Strings of the questions.
constexpr uint32_t kMergedQuestion = 20;
constexpr uint32_t kSixteenBitGreyQuestion = 24;
constexpr uint32_t kSixteenBitColourQuestion = 26;
constexpr uint32_t kContinue = 43;
constexpr uint32_t kGroupsQuestion = 65;
constexpr uint32_t kVectorQuestion = 66;
constexpr uint32_t kVectorPart = 67;
constexpr uint32_t kOldGroupsQuestion = 68;
constexpr uint32_t kKind32Question = 69;
constexpr uint32_t kGroupsAndKind32Question = 70;
constexpr uint32_t kOldVersionQuestion = 71;
constexpr uint32_t kAdjustmentQuestion = 98;
constexpr uint32_t kObjectType40Question = 102;

constexpr EQGLObjectType kObjectType40 = eQOT_LayerKind8;
// Of the versions handled at the end of ChooseNativeMode, those below this one merge a document
// with layer styles.
constexpr uint16_t kFirstStyleVersion = 10;
constexpr uint16_t kFirstType40Version = 14;
// The test is v < 12, so version 11 still gets eGWM_RenderAdjustments and version 12 does not.
constexpr uint16_t kLastRenderFlagVersion = 12;

// With several bits in the second argument, a single match is enough.
bool Has(uint32_t flags, uint32_t bit) { return (flags & bit) != 0; }

// The survey bit of one layer: its kind queries in order, the first true wins.
uint32_t KindBitOf(IQGLLayer& layer) {
    if (layer.IsAdjustmentLayer()) return eLFF_Adjustment;
    if (layer.IsExtendedLayer()) return eLFF_Kind5;
    if (layer.IsVectorLayer()) return eLFF_Vector;
    if (layer.IsGroupLayer()) return eLFF_Group;
    // Asked ahead of IsRasterLayer, so a layer that answers true to both counts as a mask.
    if (layer.IsMask()) return eLFF_Mask;
    if (layer.IsRasterLayer()) return eLFF_Raster;
    return 0;
}

}  // namespace

// The questions of one decision: each asks only while the user has said
// Yes, and only when questions are allowed and there is a list to ask.
class CGraphicWriteConduit::CWriteQuestions final {
public:
    // Without permission the list is dropped, no question is put, and the answer stays Success, as
    // if the user had agreed.
    CWriteQuestions(CFileFormat* list, bool allowed) : m_list(allowed ? list : nullptr) {}
    // Asks first, then second and third where they are not 0.
    void Ask(uint32_t first, uint32_t second = 0, uint32_t third = 0) {
        // The first answer other than Success sticks and silences the questions after it; the
        // callers still finish choosing the mode.
        if (!m_list || m_answer != QERR::Success) return;
        m_answer = m_list->AskQuestion(first, second, third).Take();
    }
    // Q id: the string and "continue".
    void AskContinue(uint32_t id) { Ask(id, kContinue); }
    // Q id+: the string, the vector part when vector layers are present, "continue".
    void AskWithVectors(uint32_t id, bool vectors) {
        // String 69 becomes the question 69, 67, 43 with vector layers and 69, 43 without.
        if (vectors) Ask(id, kVectorPart, kContinue);
        else Ask(id, kContinue);
    }
    CErrorAutoThrow Answer() const { return m_answer; }

private:
    CFileFormat* m_list;
    QiroErrorCode m_answer = QERR::Success;
};

// Surveys the layers once, then lets the format's rule set the write mode, composite mode and
// 16-bit flag. A rule leaves the fields it does not name at their earlier values: DeepColour, for
// one, sets m_keep16Bits alone. When the user declines, the code comes back with the fields
// already set, so the caller has to heed it.
CErrorAutoThrow CGraphicWriteConduit::ChooseWriteMode() {
    if (!m_encodeParms || !m_document) return QERR::InvalidArgument;
    // Cleared up front so that an earlier metafile choice does not carry over to another rule.
    m_vectorExport = false;
    uint32_t second = 0;
    const uint32_t features = GetLayerFeatureFlags(&second);
    CWriteQuestions questions(m_writeList, m_askQuestions);
    switch (FormatTraits(m_encodeParms->formatId).writeMode) {
        case EWriteModeRule::Native: ChooseNativeMode(features, second, questions); break;
        case EWriteModeRule::Layered19: {
            // Vector layers are not flagged under this rule, and it asks no questions.
            m_writeMode = IsFlatDocument() ? uint16_t(eGWM_Layered) : LayeredModeFor(features, second, false, true, true);
            m_compositeMode = eCM_Composite;
            break;
        }
        case EWriteModeRule::Layered44: {
            m_keep16Bits = true;
            if (IsFlatDocument()) m_writeMode = eGWM_Layered;
            else if (CQPixelFormat(m_documentFormat).IsIndexedColor()) m_writeMode = eGWM_Merged;
            else m_writeMode = LayeredModeFor(features, second, true, true, true);
            // Reads m_writeMode, so it has to follow the choice above. The false leaves out the
            // question about groups that fit.
            AskLayerQuestions(features, questions, false);
            m_compositeMode = eCM_Composite;
            break;
        }
        case EWriteModeRule::Metafile: {
            m_writeMode = eGWM_Flat;
            m_compositeMode = eCM_Composite;
            // PrepareVectorExport begins by detaching m_composite, so vectors are kept only while
            // no composite is held there.
            const bool keepVectors = m_encodeParms->vector == 1 && Has(features, eLFF_Vector) && m_compositePointer &&
                                     !m_composite.IsAttached();
            if (!keepVectors) break;
            // On an error the flat mode set above stands and m_vectorExport stays false; both
            // change only after the export is ready.
            if (CErrorAutoThrow exported = PrepareVectorExport(); exported.IsError()) return exported;
            m_writeMode = eGWM_Layered;
            m_vectorExport = true;
            break;
        }
        case EWriteModeRule::DeepColour: m_keep16Bits = true; break;
        case EWriteModeRule::Other:
            m_writeMode = eGWM_Flat;
            m_compositeMode = eCM_Composite;
            break;
    }
    return questions.Answer();
}

// The mode a layered target gets when nothing forces merging or flat
// writing: layered, flagged by what is present and the rule allows.
uint16_t CGraphicWriteConduit::LayeredModeFor(uint32_t features, uint32_t second, bool vectors, bool adjustments,
                                              bool checkGroups) {
    // Styles force merging before anything else is weighed, as does a mask with no group in the
    // document. Otherwise the bits add up: vector and Kind5 layers with vectors allowed give
    // eGWM_Layered with eGWM_VectorLayers and eGWM_FeatureBit32Layers.
    if (Has(features, eLFF_Styles)) return eGWM_Merged;
    if (Has(features, eLFF_Mask) && !Has(features, eLFF_Group)) return eGWM_Merged;
    uint16_t mode = eGWM_Layered;
    if (Has(features, eLFF_Kind5)) mode |= eGWM_FeatureBit32Layers;
    // The bit marks a document with a group that IsWritableGroup turns down; a document whose
    // groups all pass stays without it. The groups are walked only when the survey found one.
    if (checkGroups && Has(features, eLFF_Group) && !CheckLayerGroups()) mode |= eGWM_OldListGroups;
    if (vectors && Has(features, eLFF_Vector)) mode |= eGWM_VectorLayers;
    if (adjustments && Has(features, eLFF_Adjustment) && Has(second, kSurveyRenderAdjustment))
        mode |= eGWM_RenderAdjustments;
    return mode;
}

// Puts at most one question, chosen from the mode already in m_writeMode, so the mode must be set
// first.
void CGraphicWriteConduit::AskLayerQuestions(uint32_t features, CWriteQuestions& questions, bool groupQuestions) {
    const bool vectors = Has(features, eLFF_Vector);
    if (m_writeMode == eGWM_Merged) {
        questions.AskContinue(kMergedQuestion);
        return;
    }
    const bool kind32 = Has(m_writeMode, eGWM_FeatureBit32Layers);
    const bool oldGroups = Has(m_writeMode, eGWM_OldListGroups);
    // The combined case stands first, since either single test would also match it and name just
    // half of the loss.
    if (kind32 && oldGroups) questions.AskWithVectors(kGroupsAndKind32Question, vectors);
    else if (kind32) questions.AskWithVectors(kKind32Question, vectors);
    else if (oldGroups) questions.AskWithVectors(kOldGroupsQuestion, vectors);
    else if (groupQuestions && Has(features, eLFF_Group)) questions.AskWithVectors(kGroupsQuestion, vectors);
    else if (vectors) questions.AskContinue(kVectorQuestion);
}

// Decides by file version in four branches: 3, then 4 and 5, then 6, then the rest. Each picks the
// mode before it asks, because the questions depend on the bits chosen.
void CGraphicWriteConduit::ChooseNativeMode(uint32_t features, uint32_t second, CWriteQuestions& questions) {
    m_keep16Bits = false;
    const uint16_t v = m_encodeParms->version;
    const bool flat = IsFlatDocument();
    const bool vectors = Has(features, eLFF_Vector);
    if (v == 3) {
        // Indexed colour or an adjustment layer already merges the document, so the call below has
        // no use for adjustment flags and passes false.
        if (flat) m_writeMode = eGWM_Layered;
        else if (CQPixelFormat(m_documentFormat).IsIndexedColor() || Has(features, eLFF_Adjustment))
            m_writeMode = eGWM_Merged;
        else
            m_writeMode = LayeredModeFor(features, second, true, false, true);
        if (m_writeMode == eGWM_Merged) questions.AskContinue(kMergedQuestion);
        else if (Has(m_writeMode, eGWM_FeatureBit32Layers | eGWM_OldListGroups | eGWM_VectorLayers))
            questions.AskContinue(kOldVersionQuestion);
        else if (Has(features, eLFF_Group))
            questions.AskWithVectors(kGroupsQuestion, vectors);
        m_compositeMode = eCM_None;
        return;
    }
    if (v == 4 || v == 5) {
        if (flat) {
            m_writeMode = eGWM_Layered;
        } else {
            m_writeMode = LayeredModeFor(features, second, false, true, true);
            // eGWM_RenderAdjustments survives only beside one of the two bits tested here. Alone
            // it is dropped, and the adjustment question below is then not asked.
            if (m_writeMode != eGWM_Merged && !Has(m_writeMode, eGWM_FeatureBit32Layers | eGWM_OldListGroups))
                m_writeMode = eGWM_Layered;
        }
        AskLayerQuestions(features, questions, true);
        if (Has(m_writeMode, eGWM_RenderAdjustments)) questions.AskContinue(kAdjustmentQuestion);
        m_compositeMode = flat ? eCM_None : eCM_Composite;
        return;
    }
    if (v == 6) {
        // This version does not go through LayeredModeFor: Kind5 and vector layers set no bits in
        // the mode, and the questions read them straight from the survey.
        if (Has(features, eLFF_Styles)) m_writeMode = eGWM_Merged;
        else m_writeMode = Has(second, kSurveyRenderAdjustment) ? eGWM_Layered | eGWM_RenderAdjustments : eGWM_Layered;
        if (m_writeMode == eGWM_Merged) questions.AskContinue(kMergedQuestion);
        else if (Has(features, eLFF_Kind5)) questions.AskWithVectors(kKind32Question, vectors);
        else if (vectors) questions.AskContinue(kVectorQuestion);
        if (Has(m_writeMode, eGWM_RenderAdjustments)) questions.AskContinue(kAdjustmentQuestion);
        m_compositeMode = flat ? eCM_None : eCM_Composite;
        return;
    }
    m_writeMode = eGWM_Layered;
    if (flat) m_compositeMode = eCM_None;
    else m_compositeMode = GetLayerCount() > 1 ? eCM_SeparateAlpha : eCM_Composite;
    // Versions above 8 keep 16 bits, version 8 only when every blend mode found is 0, and lower
    // ones stay at the false set at the top.
    if (v > 8) m_keep16Bits = true;
    else if (v == 8) m_keep16Bits = !HasNonNormalBlendMode();
    // Asked only when 16 bits are about to be given up and a layer really has them.
    if (v == 8 && !m_keep16Bits && HasHighBitDepthLayer())
        questions.AskContinue(CQPixelFormat(m_documentFormat).IsGreyscale() ? kSixteenBitGreyQuestion
                                                                            : kSixteenBitColourQuestion);
    if (Has(features, eLFF_ObjectType40) && v < kFirstType40Version) questions.AskContinue(kObjectType40Question);
    // Version 9 with styles is merged; version 9 with only a must-render adjustment gets the
    // render bit; version 12 gets neither change.
    if (v < kFirstStyleVersion && Has(features, eLFF_Styles)) m_writeMode = eGWM_Merged;
    else if (Has(second, kSurveyRenderAdjustment) && v < kLastRenderFlagVersion) m_writeMode |= eGWM_RenderAdjustments;
    if (m_writeMode == eGWM_Merged) questions.AskContinue(kMergedQuestion);
    else if (Has(m_writeMode, eGWM_RenderAdjustments)) questions.AskContinue(kAdjustmentQuestion);
}

// Gathers one kind bit per layer plus bits for styles, object type and extras. The bit in second
// is only ever added, so the caller starts it at 0.
uint32_t CGraphicWriteConduit::GetLayerFeatureFlags(uint32_t* second) {
    if (!m_document || !m_documentObject || !m_factory || !m_layerEnumerator) return 0;
    uint32_t found = 0;
    // A failing survey answers no features.
    const bool walked = nexa::GuardedOr(false, [&] {
        const int count = m_layerEnumerator->GetCount(0);
        for (int i = 0; i < count; ++i) {
            CComPtr<IQGLGraphicDoc> item;
            m_layerEnumerator->GetAt(item.Slot(), i).ThrowIfError();
            if (!item) continue;
            // An item that is no layer skips this block, but its object type is still tested
            // below.
            if (CComQIPtr<IQGLLayer> layer(item.p); layer) {
                const uint32_t bit = KindBitOf(*layer);
                found |= bit;
                if (bit == eLFF_Adjustment && second) {
                    uint32_t flags = 0;
                    if (CComQIPtr<IQGLAdjustmentTraits> traits(item.p); traits)
                        traits->GetAdjustmentFlags(&flags).ThrowIfError();
                    if (Has(flags, kQGLAdjustmentMustRender)) *second |= kSurveyRenderAdjustment;
                }
                CComPtr<IQGLStyleObject> styles;
                layer->GetStyleObject(styles.Slot()).ThrowIfError();
                if (styles && styles->HasActiveStyles(true)) found |= eLFF_Styles;
            }
            if (item->GetObjectType() == kObjectType40) found |= eLFF_ObjectType40;
        }
        // The enumerator is shared by the conduit's methods, so it is set back for the next user.
        // A failure here also discards the survey.
        m_layerEnumerator->Reset().ThrowIfError();
        return true;
    });
    if (!walked) return 0;
    // Guarded apart from the walk, so a failure costs only this bit and not the features already
    // found.
    if (nexa::GuardedOr(false, [&] { return m_document->HasDocumentExtras(); })) found |= eLFF_DocumentExtras;
    return found;
}

bool CGraphicWriteConduit::HasHighBitDepthLayer() {
    if (!m_layerEnumerator) return false;
    return nexa::GuardedOr(false, [&] {
        const int count = std::min(GetLayerCount(), m_layerEnumerator->GetCount(0));
        for (int i = 0; i < count; ++i) {
            CComPtr<IQGLGraphicDoc> item;
            m_layerEnumerator->GetAt(item.Slot(), i).ThrowIfError();
            CComQIPtr<IQGLLayer> layer(item.p);
            if (!layer) continue;
            CRowIteratorBands raster;
            layer->GetRaster(&raster).ThrowIfError();
            // One 16-bit layer settles the answer. A failure before such a layer is found reads as
            // false, and the question about lost depth is then not asked.
            if (raster.IsAttached() && CQPixelFormat(raster.GetPixelFormat()).Is16bit()) return true;
        }
        return false;
    });
}

bool CGraphicWriteConduit::HasNonNormalBlendMode() {
    if (!m_layerEnumerator) return false;
    return nexa::GuardedOr(false, [&] {
        bool found = false;
        const int count = m_layerEnumerator->GetCount(0);
        for (int i = 0; i < count && !found; ++i) {
            CComPtr<IQGLGraphicDoc> item;
            m_layerEnumerator->GetAt(item.Slot(), i).ThrowIfError();
            // Starts at 0 for each item, so a missing item, or a property that writes nothing,
            // counts as normal blending.
            int32_t mode = 0;
            if (item) nexa::typed::GetTypedProperty<IQGLValue06>(item, nexa::typed::prop::kBlendMode, &mode);
            found = mode != 0;
        }
        m_layerEnumerator->Reset().ThrowIfError();
        return found;
    });
}

// Looks at the direct children of the document and stops at the first group that fails. An error
// ends the walk quietly and leaves the answer at true.
bool CGraphicWriteConduit::CheckLayerGroups() {
    if (!m_documentObject || !m_factory) return true;
    bool passing = true;
    nexa::Quietly([&] {
        const int children = m_documentObject->GetChildCount();
        for (int i = 0; i < children && passing; ++i) {
            CComPtr<IQGLGraphicDoc> child;
            m_documentObject->GetChild(i, child.Slot()).ThrowIfError();
            CComQIPtr<IQGLLayer> group(child.p);
            if (!group || !group->IsGroupLayer()) continue;
            passing = IsWritableGroup(child);
        }
    });
    return passing;
}

// A group the old layer list writes: exactly a layer and its mask.
bool CGraphicWriteConduit::IsWritableGroup(IQGLGraphicDoc* group) {
    // The count takes in two objects, so a group with more or fewer is turned down before an
    // enumerator is made.
    if (group->CountObjects(kQGLEnumerateLayers, true) != 2) return false;
    IQGLEnumerator* walk = nullptr;
    m_factory->CreateEnumerator(&walk, group, kQGLEnumerateLayers, 0, 0, true).ThrowIfError();
    if (!walk) return false;
    bool mask = false, layer = false;
    nexa::Quietly([&] {
        // The enumerator lists one entry more than the count above, 3 against 2. Entry 0 is passed
        // over, and 1 and 2 are examined.
        if (walk->GetCount(0) != 3) return;
        for (int i = 1; i <= 2; ++i) {
            CComPtr<IQGLGraphicDoc> item;
            walk->GetAt(item.Slot(), i).ThrowIfError();
            CComQIPtr<IQGLLayer> member(item.p);
            if (!member) continue;
            if (member->IsMask()) mask = true;
            else if (member->IsRasterLayer() || member->IsVectorLayer()) layer = true;
        }
    });
    // The raw pointer needs an explicit end, and Quietly makes sure this line is reached after a
    // failure too.
    DestroyEnumerator(walk);
    // Two entries alone do not pass: two raster layers lack the mask, and two masks lack the
    // layer.
    return mask && layer;
}

CErrorAutoThrow CGraphicWriteConduit::PrepareVectorExport() {
    if (!m_document || !m_documentObject || !m_factory || !m_compositePointer) return QERR::InvalidArgument;
    m_composite.Detach();
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // Success with m_composite still detached means there is nothing to render beneath the
        // shapes.
        if (OnlyVectorLayers()) return QERR::Success;
        // The copy is ours on every road out of here.
        CComPtr<IQGLGraphicDoc> copy;
        m_documentObject->CopyObject(copy.Slot()).ThrowIfError();
        CComQIPtr<IQGLGraphic> copyGraphic(copy.p);
        if (!copy || !copyGraphic) return QERR::OutOfMemory;
        // The layers go from the copy, so the document itself keeps them; the copy is then updated
        // before it is rendered without them.
        RemoveVectorLayers(copy).ThrowIfError();
        copyGraphic->UpdateAfterLayers().ThrowIfError();
        CComPtr<IQGLGraphicDoc> active;
        copyGraphic->GetActiveLayer(active.Slot()).ThrowIfError();
        if (active) copyGraphic->SetActiveLayer(active).ThrowIfError();
        CRowIteratorBands rendered;
        bool produced = false;
        copyGraphic->RenderImage(&rendered, true, false, &produced, true, false).ThrowIfError();
        if (!produced) return QERR::NoMergedImage;
        if (!rendered.IsAttached()) return QERR::MissingObject;
        if (CQPixelFormat(rendered.GetPixelFormat()).IsIndexedColor()) MatchIndexedDepth(rendered).ThrowIfError();
        // The conduit's composite is switched over only after every step has succeeded. Raster,
        // pointer and ownership flag belong together and change together.
        m_composite = rendered;
        m_compositePointer = &m_composite;
        m_compositeOwned = true;
        return QERR::Success;
    });
}

// True when every layer of the document is a vector layer: the composite
// then stays empty and the layers go as shapes.
bool CGraphicWriteConduit::OnlyVectorLayers() {
    IQGLEnumerator* walk = nullptr;
    m_factory->CreateEnumerator(&walk, m_documentObject, kQGLEnumerateLayers, 0, 0, true).ThrowIfError();
    // The bool result has no room for an error, so it is thrown; Guarded in PrepareVectorExport
    // turns it into a code.
    if (!walk) throw CQException(QERR::OutOfMemory);
    // Starts true, so a document with no layers counts as vector only, and items that are no
    // layers do not change that.
    bool onlyVectors = true;
    CErrorAutoThrow walked = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        const int count = walk->GetCount(0);
        for (int i = 0; i < count && onlyVectors; ++i) {
            CComPtr<IQGLGraphicDoc> item;
            walk->GetAt(item.Slot(), i).ThrowIfError();
            CComQIPtr<IQGLLayer> layer(item.p);
            if (layer && !layer->IsVectorLayer()) onlyVectors = false;
        }
        return QERR::Success;
    });
    // An error from the walk is held in walked until the enumerator is destroyed, and thrown only
    // then.
    DestroyEnumerator(walk);
    walked.ThrowIfError();
    return onlyVectors;
}

CErrorAutoThrow CGraphicWriteConduit::RemoveVectorLayers(IQGLGraphicDoc* copy) {
    IQGLEnumerator* walk = nullptr;
    m_factory->CreateEnumerator(&walk, copy, kQGLEnumerateLayers, 0, 0, true).ThrowIfError();
    if (!walk) return QERR::OutOfMemory;
    CErrorAutoThrow removed = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        copy->BeginChange().ThrowIfError();
        // The inner guard catches a failure of the walk so that EndChange still closes the change
        // begun above.
        CErrorAutoThrow inside = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
            CComPtr<IQGLGraphicDoc> item;
            while (walk->Next(item.Slot(), 0)) {
                CComQIPtr<IQGLLayer> layer(item.p);
                if (layer && layer->IsVectorLayer()) copy->RemoveChild(item).ThrowIfError();
                // Gives up this layer before the next one is written into the same slot.
                item.Release();
            }
            return QERR::Success;
        });
        // If this fails, its error goes out in place of the one held in inside.
        copy->EndChange(true).ThrowIfError();
        return inside;
    });
    DestroyEnumerator(walk);
    return removed;
}
