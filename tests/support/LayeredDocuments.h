// The layered test documents of both layer models, shared by the conduit's
// read-back tests and the facade's layered open, and what their trees hold.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "QGLDocument.h"

namespace layereddocs {

// The newer layer model (version 12) with every layer kind, the adjustment
// kinds 1 and 5 and the extended kinds 10 to 14.
inline const char* const kNewerModel = R"(nexa-layered 12
header w=8 h=6 bpp=24 layers=16 active=2 res=300 unit=1
grid transparent=-1 spacing=150,150 unit=1 value=7 guides=3:0,5:1
creator Maker
layercount 16
layer kind=1 name=Sky rect=0,0,8,6 fill=10,20,30 opacity=128 mode=3 ranges=0,0,255,255,10,20,200,250,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255 styles=-2.5 flag151=1 color152=0x00FF00
layer kind=5 name=Folder children=2 flag143=1 opacity=191
layer kind=0 name=Inside rect=1,1,3,3 fill=200,0,0 alpha=128 mode=21
layer kind=8 name=Frame text2=2 children=1
layer kind=3 name=Text rect=2,2,4,4 fill=0,0,255 mode=255 flags=3 maskopt=0,0,5
layer kind=4 name=Levels adjust=1 params=1,2,3 mask=200 rect=0,0,8,6
layer kind=4 name=Hue adjust=5 params=1,0,0,0,9 rect=0,0,8,6
layer kind=4 name=Extended adjust=10 params=4,5,6 rect=0,0,8,6
layer kind=6 name=Lone_mask mask=90 flags=3 rect=0,0,8,6 opacity=128
layer kind=7 name=Seven rect=0,0,4,4 rgba=1,2,3,128 k7=50
layer kind=2 name=Two rect=0,0,4,4 indexed=9 alpha=255
layer kind=4 name=Eleven adjust=11 params=11,1,2 rect=0,0,8,6 opacity=64
layer kind=4 name=Twelve adjust=12 params=12,3,4 rect=0,0,8,6 mode=7
layer kind=4 name=Thirteen adjust=13 params=13,5,6 rect=0,0,8,6 mask=30
layer kind=4 name=Fourteen adjust=14 params=14,7,8 rect=0,0,8,6 flags=0
channel 8 6 77 name=Spot
channel 8 6 66
selection 1 1 4 3 255
)";

// The older layer model (version 5): masked layers of the raster kinds 0 to
// 3 become groups (also inside a group), the other kinds stay as they come,
// and layer styles are not taken.
inline const char* const kOlderModel = R"(nexa-layered 5
header w=6 h=4 bpp=24 layers=10 active=1
layer kind=1 name=Pic rect=0,0,4,4 fill=5,5,5 opacity=128 mode=4 flags=3 mask=100 maskopt=0,1,3
layer kind=0 name=Plain rect=1,0,5,3 fill=9,8,7 alpha=200 styles=-2.5
layer kind=3 name=Words rect=0,0,4,3 fill=9,9,9 flags=3 mask=50
layer kind=2 name=Two rect=0,0,4,4 indexed=9 alpha=255 flags=3 mask=60
layer kind=5 name=Folder children=2
layer kind=1 name=Inside rect=0,0,2,2 fill=1,1,1 flags=3 mask=20
layer kind=8 name=Frame text2=1 children=1
layer kind=4 name=Levels adjust=2 params=1,2,3 rect=0,0,6,4
layer kind=6 name=Lone mask=90 flags=3 rect=0,0,6,4
layer kind=7 name=Seven rect=0,0,4,4 rgba=1,2,3,128 k7=50
layer kind=4 name=Eleven adjust=11 params=11,9 rect=0,0,6,4
)";

// A layer of a read document: where it sits (child indices), its name and type.
struct SLayerAt {
    std::vector<int> path;
    std::u16string name;
    EQGLObjectType type;
};

inline const std::vector<SLayerAt>& NewerModelTree() {
    static const std::vector<SLayerAt> tree = {
        {{0}, u"Sky", eQOT_RasterLayer},           {{1}, u"Folder", eQOT_LayerGroup},
        {{1, 0}, u"Inside", eQOT_RasterLayer},     {{1, 1}, u"Frame", eQOT_LayerKind8},
        {{1, 1, 0}, u"Text", eQOT_LayerKind3},     {{2}, u"Levels", EQGLObjectType(23)},
        {{3}, u"Hue", EQGLObjectType(27)},         {{4}, u"Extended", eQOT_Adjustment10},
        {{5}, u"Lone mask", eQOT_MaskLayer},       {{6}, u"Seven", eQOT_LayerKind7},
        {{7}, u"Two", eQOT_LayerKind2},            {{8}, u"Eleven", eQOT_Adjustment11},
        {{9}, u"Twelve", eQOT_Adjustment12},       {{10}, u"Thirteen", eQOT_Adjustment13},
        {{11}, u"Fourteen", eQOT_Adjustment14},
    };
    return tree;
}

inline const std::vector<SLayerAt>& OlderModelTree() {
    static const std::vector<SLayerAt> tree = {
        {{0}, u"Pic Group", eQOT_LayerGroup},        {{0, 0}, u"Pic", eQOT_RasterLayer},
        {{0, 1}, u"Pic Mask", eQOT_MaskLayer},       {{1}, u"Plain", eQOT_RasterLayer},
        {{2}, u"Words Group", eQOT_LayerGroup},      {{2, 0}, u"Words", eQOT_LayerKind3},
        {{2, 1}, u"Words Mask", eQOT_MaskLayer},     {{3}, u"Two Group", eQOT_LayerGroup},
        {{3, 0}, u"Two", eQOT_LayerKind2},           {{3, 1}, u"Two Mask", eQOT_MaskLayer},
        {{4}, u"Folder", eQOT_LayerGroup},           {{4, 0}, u"Inside Group", eQOT_LayerGroup},
        {{4, 0, 0}, u"Inside", eQOT_RasterLayer},    {{4, 0, 1}, u"Inside Mask", eQOT_MaskLayer},
        {{4, 1}, u"Frame", eQOT_LayerKind8},         {{4, 1, 0}, u"Levels", EQGLObjectType(24)},
        {{5}, u"Lone", eQOT_MaskLayer},              {{6}, u"Seven", eQOT_LayerKind7},
        {{7}, u"Eleven", eQOT_Adjustment11},
    };
    return tree;
}

// Every listed layer at its place under root, with its name and object type.
inline void ExpectTree(IQGLGraphicDoc* root, const std::vector<SLayerAt>& tree) {
    for (const SLayerAt& layer : tree) {
        SCOPED_TRACE(testing::PrintToString(layer.path));
        CComPtr<IQGLGraphicDoc> object = root;
        for (int index : layer.path) {
            CComPtr<IQGLGraphicDoc> child;
            if (object) object->GetChild(index, child.Slot()).Take();
            object = child;
        }
        ASSERT_TRUE(object);
        EXPECT_EQ(std::u16string(object->GetName().GetString()), layer.name);
        EXPECT_EQ(object->GetObjectType(), layer.type);
    }
}

}  // namespace layereddocs
