// The host model's contract as data: value types with their interface IDs
// and read operations, the property numbers the layered conduits use, and
// the maps from layer and shape kinds to object types.
#pragma once
#include <cstddef>
#include <cstdint>
#include "QGLModel.h"

namespace nexa::typed {

// Which operation of a value interface reads the content.
enum class ETypedRead : uint8_t { Get, GetDirect, GetHolder };

struct SValueTypeRow {
    EQGLValueType type;
    const IID* iid;
    ETypedRead read;
};

inline constexpr SValueTypeRow kValueTypes[] = {
    {eQVT_Integer5, &IID_IQGLValue05, ETypedRead::Get},
    {eQVT_BlendMode, &IID_IQGLValue06, ETypedRead::Get},
    {eQVT_Value8, &IID_IQGLValue08, ETypedRead::Get},
    {eQVT_Creator, &IID_IQGLValue09, ETypedRead::Get},
    {eQVT_Exif, &IID_IQGLValue11, ETypedRead::Get},
    {eQVT_Integer12, &IID_IQGLValue12, ETypedRead::Get},
    {eQVT_Raster, &IID_IQGLValue13, ETypedRead::Get},
    {eQVT_Integer14, &IID_IQGLValue14, ETypedRead::Get},
    {eQVT_Resolution, &IID_IQGLValue17, ETypedRead::Get},
    {eQVT_Integer18, &IID_IQGLValue18, ETypedRead::Get},
    {eQVT_Integer20, &IID_IQGLValue20, ETypedRead::Get},
    {eQVT_Record21, &IID_IQGLValue21, ETypedRead::Get},
    {eQVT_Boolean, &IID_IQGLValue24, ETypedRead::Get},
    {eQVT_Colour, &IID_IQGLValue26, ETypedRead::GetDirect},
    {eQVT_Length, &IID_IQGLValue27, ETypedRead::GetDirect},
    {eQVT_Path, &IID_IQGLValuePath, ETypedRead::Get},
    {eQVT_Character, &IID_IQGLValue29, ETypedRead::Get},
    {eQVT_LineCap, &IID_IQGLValue30, ETypedRead::Get},
    {eQVT_Integer33, &IID_IQGLValue33, ETypedRead::Get},
    {eQVT_Iptc, &IID_IQGLValue34, ETypedRead::Get},
    {eQVT_LineJoin, &IID_IQGLValue35, ETypedRead::Get},
    {eQVT_Length36, &IID_IQGLValue36, ETypedRead::GetDirect},
    {eQVT_Doubles, &IID_IQGLValue38, ETypedRead::Get},
    {eQVT_PaintReference, &IID_IQGLValue40, ETypedRead::Get},
    {eQVT_LineEnd, &IID_IQGLValue45, ETypedRead::GetHolder},
    {eQVT_Double, &IID_IQGLValue46, ETypedRead::Get},
    {eQVT_String, &IID_IQGLValue49, ETypedRead::Get},
    {eQVT_Matrix, &IID_IQGLValue53, ETypedRead::Get},
    {eQVT_Integer56, &IID_IQGLValue56, ETypedRead::Get},
};

// The row of a value type; null for a type the model does not know.
constexpr const SValueTypeRow* FindValueType(EQGLValueType type) {
    for (const SValueTypeRow& row : kValueTypes)
        if (row.type == type) return &row;
    return nullptr;
}

// Property numbers by role, where the conduits' use fixes one.
namespace prop {
constexpr EQGLPropertyId kVisible = 2;
constexpr EQGLPropertyId kOutlinePath = 5;
constexpr EQGLPropertyId kStrokePaint = 12;
constexpr EQGLPropertyId kLineStyle = 31;
constexpr EQGLPropertyId kFillPaint = 53;
constexpr EQGLPropertyId kLayerRaster = 120;
constexpr EQGLPropertyId kLayerText = 121;
constexpr EQGLPropertyId kBlendMode = 124;
constexpr EQGLPropertyId kCreator = 133;
constexpr EQGLPropertyId kExif = 136;
constexpr EQGLPropertyId kIptc = 147;
constexpr EQGLPropertyId kResourceRaster = 150;
constexpr EQGLPropertyId kProperty155 = 155;
constexpr EQGLPropertyId kTextPath = 156;
constexpr EQGLPropertyId kResolution = 166;
constexpr EQGLPropertyId kFaceName = 179;
constexpr EQGLPropertyId kFollowsPath = 187;
constexpr EQGLPropertyId kDocumentRaster = 266;
}  // namespace prop

// Every property the layered conduits set or read, with its value type.
struct SPropertyRow {
    EQGLPropertyId id;
    EQGLValueType type;
};

inline constexpr SPropertyRow kProperties[] = {
    {2, eQVT_Boolean}, {3, eQVT_Length}, {4, eQVT_Length}, {5, eQVT_Path}, {12, eQVT_Colour},
    {12, eQVT_PaintReference}, {14, eQVT_Double}, {15, eQVT_Boolean}, {16, eQVT_Boolean}, {17, eQVT_Double},
    {18, eQVT_Double}, {19, eQVT_Boolean}, {20, eQVT_Boolean}, {21, eQVT_Double}, {23, eQVT_Length},
    {24, eQVT_Length}, {31, eQVT_LineEnd}, {32, eQVT_String}, {33, eQVT_Double}, {34, eQVT_Double},
    {35, eQVT_LineEnd}, {36, eQVT_LineEnd}, {37, eQVT_LineEnd}, {38, eQVT_LineEnd}, {40, eQVT_Doubles},
    {42, eQVT_Boolean}, {53, eQVT_Colour}, {53, eQVT_PaintReference}, {54, eQVT_LineCap}, {55, eQVT_LineJoin},
    {56, eQVT_Double}, {58, eQVT_Double}, {59, eQVT_Boolean}, {60, eQVT_Boolean}, {61, eQVT_Double},
    {62, eQVT_Double}, {63, eQVT_Boolean}, {64, eQVT_Boolean}, {65, eQVT_Double}, {66, eQVT_Double},
    {67, eQVT_Matrix}, {72, eQVT_Integer56}, {74, eQVT_Double}, {75, eQVT_Double}, {116, eQVT_Double},
    {117, eQVT_Boolean}, {118, eQVT_Colour}, {119, eQVT_Integer33}, {120, eQVT_Raster}, {121, eQVT_String},
    {122, eQVT_Integer33}, {123, eQVT_Integer33}, {124, eQVT_BlendMode}, {126, eQVT_Record21},
    {132, eQVT_Record21}, {133, eQVT_Creator}, {134, eQVT_Record21}, {136, eQVT_Exif}, {137, eQVT_Boolean},
    {138, eQVT_Integer33}, {140, eQVT_Integer12}, {143, eQVT_Boolean}, {147, eQVT_Iptc}, {150, eQVT_Raster},
    {151, eQVT_Boolean}, {152, eQVT_Colour}, {153, eQVT_Integer33}, {155, eQVT_Boolean}, {157, eQVT_Colour},
    {158, eQVT_Double}, {164, eQVT_Record21}, {166, eQVT_Resolution}, {168, eQVT_Record21}, {172, eQVT_Boolean},
    {173, eQVT_Integer5}, {174, eQVT_Boolean}, {175, eQVT_Value8}, {176, eQVT_Integer33}, {178, eQVT_Double},
    {179, eQVT_String}, {180, eQVT_Boolean}, {182, eQVT_Length36}, {183, eQVT_Integer14}, {184, eQVT_Length},
    {185, eQVT_Length}, {186, eQVT_Boolean}, {187, eQVT_Integer18}, {188, eQVT_Double}, {189, eQVT_Boolean},
    {190, eQVT_Boolean}, {191, eQVT_Boolean}, {192, eQVT_Boolean}, {196, eQVT_Double}, {197, eQVT_Integer20},
    {199, eQVT_Character}, {261, eQVT_Boolean}, {262, eQVT_Length}, {263, eQVT_Length}, {266, eQVT_Raster},
};

// Whether the conduits use property id with value type type.
constexpr bool IsKnownProperty(EQGLPropertyId id, EQGLValueType type) {
    for (const SPropertyRow& row : kProperties)
        if (row.id == id && row.type == type) return true;
    return false;
}

// Layer kind of a layer record (and adjustment kind for kind 4) to its
// object type: 0, or 101 for a kind or adjustment kind the model has no object for.
QiroErrorCode LayerObjectType(uint32_t layerKind, uint32_t adjustKind, EQGLObjectType* type);

// Shape kind of a shape record to its object type; eQOT_None makes no object.
EQGLObjectType ShapeObjectType(uint32_t shapeKind);

}  // namespace nexa::typed
