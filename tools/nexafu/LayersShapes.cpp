// Vector objects and shared resources as nexafu layers prints them: a
// shape's kind (the record's kind number and a word), name and box; each
// resource's kind, name and what it holds.
#include "LayersShapes.h"
#include "LayersTexts.h"
#include <algorithm>
#include <cstdio>
#include <vector>
#include "HostShapeViews.h"
#include "QRowIterator.h"
#include "wstr.h"

namespace {

// Vector objects and shared resources are turned into text here, with tables that map object types
// to words and interface queries that find out what each object can tell. VectorObjectLine matches
// the type and adds the geometry, and its empty result tells the layer listing to use the raster
// layout instead. PrintSharedResources fetches the document's resource collection and describes
// each entry by trying paint, material and raster in turn. Values stored as properties are reached
// in steps, from property to value to typed interface, and a null at one step passes on to the
// fallback text.
struct SShapeKindName {
    EQGLObjectType type;
    const char* name;
};
constexpr SShapeKindName kShapeKinds[] = {
    {eQOT_Text, "text (1)"},         {eQOT_Path, "path (2/4)"},          {eQOT_FramedShape, "box (3)"},
    {eQOT_ShapeGroup, "group (5)"}, {eQOT_FramedShape2, "corner box (6)"}, {eQOT_PointShape, "centred (7)"},
};

constexpr struct {
    EQGLObjectType type;
    const char* name;
} kResourceKinds[] = {
    {eQOT_Paint, "paint"},
    {eQOT_Material, "material"},
    {eQOT_NamedResource, "texture"},
    {eQOT_NamedRasterResource, "pattern"},
};

std::string Utf8(const CString& text) { return nexa::Utf16ToUtf8(text.GetString()); }

std::string Box(double x1, double y1, double x2, double y2) {
    char text[128];
    // The %g form keeps six significant digits and drops trailing zeros, so 12.50 prints as 12.5
    // and 1234567 as 1.23457e+06.
    std::snprintf(text, sizeof text, " (%g,%g)-(%g,%g)", x1, y1, x2, y2);
    return text;
}

// A path's box is the one its outline points span.
std::string OutlineBox(IQGLGraphicDoc* object) {
    CComPtr<IQGLProperty> property;
    object->GetProperty(property.Slot(), 5, 2).Take();
    CComPtr<IQGLValue> value;
    if (property) property->GetValue(value.Slot(), true).Take();
    CComQIPtr<IQGLValuePath> path(value.p);
    SQGLPathView view{};
    // The count is tested here because the next line reads node 0 to start the box.
    if (!path || path->Get(&view).IsError() || view.count == 0) return " (no points)";
    // Starting from the first node rather than from zero keeps the origin out of the box. Nodes
    // (3,4) and (1,9) give (1,4)-(3,9).
    double x1 = view.nodes[0].x, y1 = view.nodes[0].y, x2 = x1, y2 = y1;
    for (uint32_t i = 1; i < view.count; ++i) {
        x1 = std::min(x1, view.nodes[i].x), x2 = std::max(x2, view.nodes[i].x);
        y1 = std::min(y1, view.nodes[i].y), y2 = std::max(y2, view.nodes[i].y);
    }
    return Box(x1, y1, x2, y2);
}

std::string GeometryOf(IQGLGraphicDoc* object) {
    // Text is described by its characters and leaves before the box queries, so no box is printed
    // for it.
    if (object->GetObjectType() == eQOT_Text) return TextDetail(object);
    // The interfaces are tried in a fixed order and the first one the object answers to decides
    // the form, so moving a test can change the output for an object that has more than one.
    if (CComQIPtr<IQGLBox> box{object}) {
        const SQGLRectD r = box->GetBox();
        return Box(r.x1, r.y1, r.x2, r.y2);
    }
    if (CComQIPtr<IQGLCornerBox> corner{object}) {
        const SQGLRectD r = corner->GetCornerBox(nullptr, nullptr);
        return Box(r.x1, r.y1, r.x2, r.y2);
    }
    if (CComQIPtr<IQGLCentredShape> centred{object}) {
        char text[96];
        const SQGLPointD at = centred->GetCentre();
        std::snprintf(text, sizeof text, " centre (%g,%g) count %d", at.x, at.y, int(centred->GetPointCount()));
        return text;
    }
    // Reached when none of the geometry interfaces answered; the box is then worked out from the
    // nodes.
    if (object->GetObjectType() == eQOT_Path) return OutlineBox(object);
    return "";
}

std::string ResourceDetail(IQGLGraphicDoc* object) {
    std::vector<SHostStop> colours, opacities;
    // Success here settles that the object is a paint, and the stop counts are its whole
    // description.
    if (HostPaintStops(object, &colours, &opacities))
        return " " + std::to_string(colours.size()) + " colour stops, " + std::to_string(opacities.size()) +
               " transparency stops";
    // The parts of a material are independent, so a material with neither paints nor a colour
    // gives an empty detail and still returns here.
    SHostMaterialView material{};
    if (HostMaterialView(object, &material)) {
        std::string detail;
        if (material.paint) detail += " over \"" + Utf8(material.paint->GetName()) + "\"";
        if (material.secondPaint) detail += " with \"" + Utf8(material.secondPaint->GetName()) + "\"";
        if (material.hasColour) {
            char text[32];
            std::snprintf(text, sizeof text, " colour 0x%06X", unsigned(material.colour));
            detail += text;
        }
        return detail;
    }
    CComPtr<IQGLProperty> property;
    object->GetProperty(property.Slot(), 150, 2).Take();
    CComPtr<IQGLValue> value;
    if (property) property->GetValue(value.Slot(), true).Take();
    CRowIteratorBands raster;
    // The raster counts when the value has the right type, the read succeeds and an image is
    // attached; otherwise the detail stays empty and the resource prints with its kind and name
    // alone.
    if (CComQIPtr<IQGLValue13> typed{value.p}; typed && !typed->Get(&raster).IsError() && raster.IsAttached()) {
        char text[64];
        std::snprintf(text, sizeof text, " %ld x %ld, pixel format %d", long(raster.GetWidth()),
                      long(raster.GetHeight()), int(raster.GetPixelFormat()));
        return text;
    }
    return "";
}

}  // namespace

std::string VectorObjectLine(IQGLGraphicDoc* object) {
    const EQGLObjectType type = object->GetObjectType();
    // The type must match a row exactly. The kind text in the row already carries its number, so
    // it goes into the line unchanged.
    for (const SShapeKindName& row : kShapeKinds)
        if (row.type == type) return std::string("shape ") + row.name + " \"" + Utf8(object->GetName()) + "\"" +
                                     GeometryOf(object);
    return "";
}

bool ListsChildren(IQGLGraphicDoc* object) {
    const EQGLObjectType type = object->GetObjectType();
    // A mask or text still gets its own line; the walk just does not go below it.
    return type != eQOT_MaskLayer && type != eQOT_Text;
}

void PrintSharedResources(IQGLGraphic* document) {
    CComPtr<IQGLGraphicDoc> resources;
    document->GetResourceCollection(resources.Slot()).Take();
    // A document without a collection counts as having no resources, so the heading is still
    // printed, with the word none.
    const int count = resources ? resources->GetChildCount() : 0;
    std::printf("resources:%s\n", count ? "" : " none");
    for (int i = 0; i < count; ++i) {
        CComPtr<IQGLGraphicDoc> resource;
        resources->GetChild(i, resource.Slot()).Take();
        if (!resource) continue;
        // Stays in place for a type that the table does not list, so an unknown resource is
        // printed rather than dropped.
        const char* kind = "object";
        for (const auto& row : kResourceKinds)
            if (row.type == resource->GetObjectType()) kind = row.name;
        std::printf("  %s \"%s\"%s\n", kind, Utf8(resource->GetName()).c_str(), ResourceDetail(resource).c_str());
    }
}
