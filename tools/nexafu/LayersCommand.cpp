// nexafu layers FILE [--alpha] [--silent] [--raw-json JSON]: the file opened
// into a document of the in-process host through the facade's layered open,
// then printed: a document line, one line a layer or vector object indented
// by its group, the alpha channels, the selection and the shared resources.
// With --raw-json the RAW application's list of edited copies is consulted,
// so a listed camera RAW file opens as its edited copy.
#include "LayersCommand.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "FacadeSession.h"
#include "HostDocument.h"
#include "LayersShapes.h"
#include "QRowIterator.h"
#include "StatusSink.h"

namespace {

// The command opens one file into a host document through the facade and prints the result to
// standard output. Arguments are checked before a session is created, and the document is filled
// by a single open call whose code decides whether anything is printed. PrintDocument writes the
// summary, the tree and the trailing blocks in that order; PrintTree walks the containers and
// PrintLayer formats each object it meets. Objects are reached through smart pointers, and an
// interface query that gives null means that the object lacks that ability.
constexpr const char* kUsage = "usage: nexafu layers FILE [--alpha] [--silent] [--raw-json JSON]\n";
constexpr int kMaxDepth = 256;
constexpr EQGLPropertyId kPropBlendMode = 124;

struct SKindName {
    EQGLObjectType type;
    const char* name;
};
constexpr SKindName kKindNames[] = {
    {eQOT_RasterLayer, "raster"}, {eQOT_LayerGroup, "group"},  {eQOT_LayerKind2, "kind-2"},
    {eQOT_LayerKind3, "kind-3"},  {eQOT_LayerKind7, "kind-7"}, {eQOT_LayerKind8, "container"},
    {eQOT_MaskLayer, "mask"},     {eQOT_AlphaChannel, "channel"},
};

// Indexed by the mode number, so the order must not change: 0 is Normal, 7 is Multiply and 20, the
// last, is LuminanceHSL.
const char* const kModeNames[] = {"Normal",    "Darken",    "Lighten",    "Hue",        "Saturation", "Color",
                                  "Luminance", "Multiply",  "Screen",     "Dissolve",   "Overlay",    "HardLight",
                                  "SoftLight", "Difference", "Dodge",     "Burn",       "Exclusion",  "HueHSL",
                                  "SaturationHSL", "ColorHSL", "LuminanceHSL"};

std::string KindOf(IQGLGraphicDoc* object) {
    const EQGLObjectType type = object->GetObjectType();
    for (const SKindName& row : kKindNames)
        if (row.type == type) return row.name;
    // Two separate number ranges share one word, 23 to 32 and 59 to 62. The table is searched
    // first, so a type named there keeps its own name, and a type outside both prints as its
    // number, such as type-33.
    if ((type >= 23 && type <= 32) || (type >= 59 && type <= 62)) return "adjustment";
    return "type-" + std::to_string(int(type));
}

std::string ModeName(int mode) {
    // 255 lies outside the table and is tested first; without this it would print as mode-255. A
    // value just past the table, 21, prints as mode-21.
    if (mode == 255) return "PassThrough";
    if (mode >= 0 && mode < int(std::size(kModeNames))) return kModeNames[mode];
    return "mode-" + std::to_string(mode);
}

// Property 124, read as the model hands it out; -1 when the layer has none.
int BlendModeOf(IQGLGraphicDoc* object) {
    CComPtr<IQGLProperty> property;
    object->GetProperty(property.Slot(), kPropBlendMode, 2).Take();
    if (!property) return -1;
    CComPtr<IQGLValue> value;
    property->GetValue(value.Slot(), true).Take();
    // The query gives null when the value is of another type, and the mode then stays -1 like that
    // of a layer without the property.
    CComQIPtr<IQGLValue06> typed(value.p);
    int32_t mode = -1;
    if (typed) typed->Get(&mode).Take();
    return mode;
}

std::string Utf8(const CString& text) { return nexa::Utf16ToUtf8(text.GetString()); }

// Looks at direct children and stops at the first mask, so a mask deeper in a group does not mark
// the group itself.
bool HasMaskChild(IQGLGraphicDoc* object) {
    for (int i = 0; i < object->GetChildCount(); ++i) {
        CComPtr<IQGLGraphicDoc> child;
        object->GetChild(i, child.Slot()).Take();
        if (child && child->GetObjectType() == eQOT_MaskLayer) return true;
    }
    return false;
}

void PrintLayer(IQGLGraphicDoc* object, int depth) {
    CComQIPtr<IQGLLayer> layer(object);
    std::string line(size_t(depth) * 2, ' ');
    // A non-empty line means a vector object. It is printed and the method returns, so such an
    // object gets no opacity, blend mode, visibility or mask words.
    if (const std::string shape = VectorObjectLine(object); !shape.empty()) {
        std::printf("%s%s\n", line.c_str(), shape.c_str());
        return;
    }
    line += KindOf(object) + " \"" + Utf8(object->GetName()) + "\"";
    if (layer) {
        // The raster is fetched for its width and height; no pixels are read.
        CRowIteratorBands raster;
        layer->GetRaster(&raster).Take();
        const POINT at = layer->GetOffset();
        char text[160];
        // The second corner is offset plus size, so it lies one past the last pixel: a 100 x 50
        // raster at (10,20) prints (10,20)-(110,70). Opacity is a fraction turned into a
        // percentage, and adding 0.5 before the cast rounds it, so 0.996 gives 100 rather than 99.
        std::snprintf(text, sizeof text, " (%ld,%ld)-(%ld,%ld) %d%%", long(at.x), long(at.y),
                      long(at.x + raster.GetWidth()), long(at.y + raster.GetHeight()),
                      int(layer->GetOpacity() * 100.0 + 0.5));
        line += text;
        const int mode = BlendModeOf(object);
        if (mode >= 0) line += " " + ModeName(mode);
        line += layer->IsVisible() ? " visible" : " hidden";
    }
    line += HasMaskChild(object) ? " mask" : "";
    std::printf("%s\n", line.c_str());
}

// Walks the tree without recursion, children in order, at most 256 deep.
void PrintTree(IQGLGraphicDoc* root) {
    struct SFrame {
        CComPtr<IQGLGraphicDoc> container;
        int next;
    };
    // Each frame holds a container and the index of its next child. The root is not printed
    // itself; with one frame on the stack its children get depth 0.
    std::vector<SFrame> stack{{root, 0}};
    while (!stack.empty()) {
        // This reference is invalid once push_back moves the frames, so the loop must not use it
        // after the push at its end.
        SFrame& top = stack.back();
        if (top.next >= top.container->GetChildCount()) {
            stack.pop_back();
            continue;
        }
        CComPtr<IQGLGraphicDoc> child;
        // The index advances before the child is checked, so a missing child is skipped instead of
        // being asked for again without end.
        top.container->GetChild(top.next++, child.Slot()).Take();
        if (!child) continue;
        const int depth = int(stack.size()) - 1;
        PrintLayer(child, depth);
        // Pushing the child makes its own children come next, before its siblings. An object at
        // depth 255 is printed but not entered, as 256 is not below the limit.
        if (child->GetChildCount() > 0 && ListsChildren(child) && depth + 1 < kMaxDepth)
            stack.push_back({child, 0});
    }
}

void PrintDocument(IQGLGraphic* document, IQGLGraphicDoc* object) {
    SQGLResolution resolution{};
    document->GetResolution(&resolution).Take();
    CComPtr<IQGLGraphicDoc> active;
    document->GetActiveLayer(active.Slot()).Take();
    std::printf("document: %d x %d, pixel format %d, resolution %g, %d layers, active \"%s\"\n", document->GetWidth(),
                document->GetHeight(), int(document->GetPixelFormat().GetFormat()), resolution.resolution,
                document->GetLayerCount(true, true, true), active ? Utf8(active->GetName()).c_str() : "");
    PrintTree(object);
    std::string channels;
    for (int i = 0; i < document->GetAlphaChannelCount(); ++i) {
        CComPtr<IQGLGraphicDoc> channel;
        document->GetAlphaChannel(i, channel.Slot()).Take();
        if (channel) channels += (channels.empty() ? "\"" : ", \"") + Utf8(channel->GetName()) + "\"";
    }
    std::printf("channels: %s\n", channels.empty() ? "none" : channels.c_str());
    std::printf("selection: %s\n", document->HasSelection() ? "yes" : "none");
    PrintSharedResources(document);
}

}  // namespace

int RunLayersCommand(int argc, char** argv) {
    const char* file = nullptr;
    const char* rawJson = nullptr;
    bool alpha = false, silent = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--alpha") == 0) alpha = true;
        else if (std::strcmp(argv[i], "--silent") == 0) silent = true;
        else if (std::strcmp(argv[i], "--raw-json") == 0 && i + 1 < argc) rawJson = argv[++i];
        else if (!file && argv[i][0] != '-') file = argv[i];
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!file) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    CFacadeSession session;
    if (!session.Facade()) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    // Set before the open call, which is where the list is consulted.
    if (rawJson) session.Facade()->SetVKRJsonPath(CString(nexa::Utf8ToUtf16(rawJson).c_str()));
    CHostDocumentFactories factories;
    CComPtr<IQGLGraphic> document;
    if (factories.CreateDocument(document.Slot()).Take() != 0) return ReportRequest(QERR::OutOfMemory);
    // The sink is declared before the status control that keeps a pointer to it, so it is
    // destroyed after the control.
    CProgressLineSink sink;
    CStatusControl status;
    status.SetSink(&sink);
    status.m_bShowStatus = 1;
    status.SetText(nexa::Utf8ToUtf16(std::string("reading ") + file).c_str());
    const std::u16string path = nexa::Utf8ToUtf16(file);
    const QiroErrorCode code = session.Facade()
                                   ->OpenImageGraphic(path.c_str(), document, factories.Objects(),
                                                      factories.Properties(), factories.Values(), &status, nullptr,
                                                      nullptr, QFF_NONE, nullptr, alpha, silent, false, false, false,
                                                      false)
                                   .Take();
    // The same document is passed twice, once for its own properties and once, through an
    // interface query, as the root object of the tree.
    if (code == 0) PrintDocument(document, CComQIPtr<IQGLGraphicDoc>(document.p));
    return ReportRequest(code);
}
