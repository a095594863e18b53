// The kind maps of the host model's contract.
#include "conduits/typed/ModelTables.h"
#include <iterator>

namespace nexa::typed {
namespace {
// Indexed by layer kind; kind 4 is chosen by its adjustment kind.
constexpr EQGLObjectType kLayerKinds[] = {eQOT_RasterLayer, eQOT_RasterLayer, eQOT_LayerKind2, eQOT_LayerKind3,
                                          eQOT_None,        eQOT_LayerGroup,  eQOT_MaskLayer,  eQOT_LayerKind7,
                                          eQOT_LayerKind8};
// Must stay the index of the eQOT_None slot in kLayerKinds, since that slot has no type of its
// own.
constexpr uint32_t kAdjustmentLayerKind = 4;
// Indexed by adjustment kind 1 to 14.
constexpr EQGLObjectType kAdjustmentKinds[] = {
    eQOT_None,         EQGLObjectType(23), EQGLObjectType(24), EQGLObjectType(25), EQGLObjectType(26),
    EQGLObjectType(27), EQGLObjectType(28), EQGLObjectType(29), EQGLObjectType(30), EQGLObjectType(31),
    eQOT_Adjustment10, eQOT_Adjustment11, eQOT_Adjustment12, eQOT_Adjustment13, eQOT_Adjustment14};
// Indexed by shape kind 1 to 7.
constexpr EQGLObjectType kShapeKinds[] = {eQOT_None, eQOT_Text,        eQOT_Path,         eQOT_FramedShape,
                                          eQOT_Path, eQOT_ShapeGroup, eQOT_FramedShape2, eQOT_PointShape};
}  // namespace

// The adjustment kind is ignored unless the layer kind is 4, and *type is written only on success,
// so a failed call leaves the caller's value as it was.
QiroErrorCode LayerObjectType(uint32_t layerKind, uint32_t adjustKind, EQGLObjectType* type) {
    if (!type || layerKind >= std::size(kLayerKinds)) return QERR::InvalidArgument;
    EQGLObjectType found = kLayerKinds[layerKind];
    // Layer kind 4 with adjustment kind 3 gives EQGLObjectType(25); adjustment kind 0, or 15 and
    // above, gives eQOT_None, which the next check turns into an error.
    if (layerKind == kAdjustmentLayerKind)
        found = adjustKind < std::size(kAdjustmentKinds) ? kAdjustmentKinds[adjustKind] : eQOT_None;
    if (found == eQOT_None) return QERR::InvalidArgument;
    *type = found;
    return QERR::Success;
}

EQGLObjectType ShapeObjectType(uint32_t shapeKind) {
    // Kinds 2 and 4 both give eQOT_Path, so the shape kind can't be recovered from the result; 0
    // and anything above 7 give eQOT_None.
    return shapeKind < std::size(kShapeKinds) ? kShapeKinds[shapeKind] : eQOT_None;
}

}  // namespace nexa::typed
