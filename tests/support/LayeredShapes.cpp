// The vector verbs of the layered test-document player: shapes of every
// kind with their paints, line ends, dashes and points, the end of a vector
// layer, and the shared resources delivered before the shapes.
#include <memory>
#include "ConduitRasterRecords.h"
#include "ConduitRecords.h"
#include "LayeredScriptParts.h"

namespace layeredscript {

namespace {

// All separators count alike, so 0,0;10,5 becomes the flat list 0, 0, 10, 5 and the caller groups
// it. Empty items are skipped, not read as 0: 1,,3 gives two numbers.
std::vector<double> Doubles(const Fields& f, const std::string& key) {
    std::vector<double> values;
    auto it = f.find(key);
    if (it == f.end()) return values;
    std::string list = it->second;
    for (char& ch : list)
        if (ch == ':' || ch == ';') ch = ',';
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) values.push_back(std::stod(item));
    return values;
}

// A missing key and an empty value both give an empty list, so callers test only the length.
std::vector<LONG> List(const Fields& f, const std::string& key) {
    auto it = f.find(key);
    return it == f.end() ? std::vector<LONG>{} : Numbers(it->second);
}

// A block holding the entries, with one reference for the record.
template <class Entry>
IBinAccessor* BlockOf(const std::vector<Entry>& entries) {
    // No entries means a null reference, not an empty block; whoever releases the record's blocks
    // has to check for that.
    if (entries.empty()) return nullptr;
    QMMBlock block = QMM_ALLOC(QMM_GHND, entries.size() * sizeof(Entry));
    if (auto* bytes = static_cast<Entry*>(QMM_LOCK(block))) {
        std::memcpy(bytes, entries.data(), entries.size() * sizeof(Entry));
        QMM_UNLOCK(block);
    }
    return block.Detach();
}

// Stops are given as triples (position, value, midpoint) in hundredths; a
// count beyond the block can be announced.
void GradientFrom(const Fields& f, const std::string& prefix, SGradientPaint& g) {
    // The prefix is put before every key, so a fill reads fillname and fillstops, while a material
    // passes an empty prefix and reads plain name and stops.
    PutText(g.name, Text(f, prefix + "name"));
    g.gradientType = int32_t(Number(f, prefix + "type"));
    const auto points = List(f, prefix + "points");
    for (size_t i = 0; i < 4 && i < points.size(); ++i) g.points[i] = int32_t(points[i]);
    g.value116 = double(Number(f, prefix + "value116"));
    g.value138 = uint16_t(Number(f, prefix + "value138"));
    g.flag137 = uint8_t(Number(f, prefix + "flag137"));
    std::vector<SColorStop> colours;
    // The script gives position, value, midpoint, but the entry starts with the value:
    // stops=0,255,50,100,0,50 becomes {255, 0, 50} and {0, 100, 50}. An incomplete last triple is
    // dropped.
    const auto stops = List(f, prefix + "stops");
    for (size_t i = 0; i + 2 < stops.size(); i += 3)
        colours.push_back({uint32_t(stops[i + 1]), uint16_t(stops[i]), uint16_t(stops[i + 2])});
    std::vector<STransparencyStop> opacities;
    const auto ops = List(f, prefix + "opacity");
    for (size_t i = 0; i + 2 < ops.size(); i += 3) opacities.push_back({uint8_t(ops[i + 1]), 0, uint16_t(ops[i]), uint16_t(ops[i + 2])});
    g.colorStops = BlockOf(colours);
    g.opacityStops = BlockOf(opacities);
    // Without count= or opcount= the counts are those of the triples read. Given, they replace
    // only the announced number; the blocks keep their size.
    g.colorStopCount = uint16_t(Number(f, prefix + "count", long(colours.size())));
    g.opacityStopCount = uint16_t(Number(f, prefix + "opcount", long(opacities.size())));
}

// Clears the references after releasing them, so a second call on the same paint does nothing.
void ReleaseStops(SGradientPaint& g) {
    for (IBinAccessor** block : {&g.colorStops, &g.opacityStops})
        if (*block) (*block)->Release();
    g.colorStops = g.opacityStops = nullptr;
}

// Present when its flags are given: fill=FLAGS or stroke=FLAGS.
bool PaintFrom(const Fields& f, const std::string& prefix, SShapePaint& p) {
    // The bare prefix decides: fillcolor= without fill= is ignored, and the answer becomes the
    // record's hasFill or hasStroke.
    if (!f.count(prefix)) return false;
    p.paintFlags = uint16_t(Number(f, prefix));
    p.color = uint32_t(Number(f, prefix + "color"));
    const int32_t index = int32_t(Number(f, prefix + "index", -1));
    p.gradientIndex = p.patternIndex = p.textureIndex = index;
    p.gradientValue = double(Number(f, prefix + "gradientvalue"));
    // The gradient is filled in only when stops are named; a type or points given without them has
    // no effect.
    if (f.count(prefix + "stops")) GradientFrom(f, prefix, p.gradient);
    const auto values = Doubles(f, prefix + "values");
    const auto switches = List(f, prefix + "switches");
    // Pattern and texture get the same two values and switches, with 0 for each one not given.
    for (size_t i = 0; i < 2; ++i) {
        p.patternValues[i] = p.textureValues[i] = i < values.size() ? values[i] : 0.0;
        p.patternFlags[i] = p.textureFlags[i] = uint8_t(i < switches.size() ? switches[i] : 0);
    }
    return true;
}

void StrokeFillFrom(const Fields& f, SStrokeFill& a) {
    a.hasFill = PaintFrom(f, "fill", a.fill);
    a.hasStroke = PaintFrom(f, "stroke", a.stroke);
    a.value56 = double(Number(f, "width"));
    a.value66 = double(Number(f, "scale"));
    a.value55 = int32_t(Number(f, "join"));
    a.lineEndMode = uint8_t(Number(f, "endmode"));
    a.flag42 = uint8_t(Number(f, "flag42"));
    const auto ends = List(f, "ends");
    // The four ends are separate members; the pointers let one loop pair them with the list, so
    // ends=3,1 sets styles 3, 1, 0, 0.
    SLineEnd* all[] = {&a.lineEnd1, &a.lineEnd2, &a.lineEnd3, &a.lineEnd4};
    // custom=W,H gives every end its own sizes; endsize=W,H the sizes alone.
    const auto custom = Doubles(f, "custom"), sizes = Doubles(f, "endsize");
    for (size_t i = 0; i < 4; ++i) {
        all[i]->style = uint32_t(i < ends.size() ? ends[i] : 0);
        // The new value is built from the old style before it is assigned, so the style survives.
        // With both keys given, endsize comes last and replaces the sizes from custom and its 1
        // with a 0. A list of any length but two is ignored.
        if (custom.size() == 2) *all[i] = SLineEnd{all[i]->style, 1, {}, custom[0], custom[1]};
        if (sizes.size() == 2) *all[i] = SLineEnd{all[i]->style, 0, {}, sizes[0], sizes[1]};
    }
    std::vector<uint32_t> dashes;
    for (LONG d : List(f, "dashes")) dashes.push_back(uint32_t(d));
    a.dashes = BlockOf(dashes);
    // dashcount= can announce another number than the block holds; otherwise the two agree.
    a.dashCount = uint32_t(Number(f, "dashcount", long(dashes.size())));
    const auto frame = Doubles(f, "frame");
    for (size_t i = 0; i < 4 && i < frame.size(); ++i) a.frame[i] = frame[i];
    const auto values = Doubles(f, "values");
    for (size_t i = 0; i < 2 && i < values.size(); ++i) a.frameValues[i] = values[i];
}

void PathFrom(const Fields& f, SPathData& path) {
    path.size = uint32_t(Number(f, "size", SPathData::kSize));
    StrokeFillFrom(f, path.strokeFill);
    const auto transform = Doubles(f, "transform");
    // Unless exactly nine numbers are given, the identity matrix is used: places 0, 4 and 8 are
    // the multiples of 4 and form the diagonal of a 3 x 3 matrix.
    for (int i = 0; i < 9; ++i) path.transform[i] = transform.size() == 9 ? transform[size_t(i)] : (i % 4 ? 0.0 : 1.0);
    std::vector<SPathNode> nodes;
    const auto points = Doubles(f, "points");
    // Each node's flag byte (1 when not given) and 16-bit flags (its place when not given).
    const auto flags = List(f, "nodeflags"), bits = List(f, "nodebits");
    // Each pair makes one node that repeats its point three times. points=0,0;10,5 gives two
    // nodes; the second holds 10,5 with flag 1 and bits 1, its place in the list. An odd last
    // number is dropped.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const double x = points[i], y = points[i + 1];
        const size_t n = i / 2;
        const uint8_t flag = uint8_t(n < flags.size() ? flags[n] : 1);
        const uint16_t nodeBits = uint16_t(n < bits.size() ? bits[n] : LONG(n));
        nodes.push_back(SPathNode{x, y, x, y, x, y, flag, 0, nodeBits, {}});
    }
    path.points = BlockOf(nodes);
    path.pointCount = uint32_t(Number(f, "pointcount", long(nodes.size())));
}

// The kind decides which part of the record is filled in: text, group, or the path for every other
// number, known or not. A failed delivery is put in rc only when no earlier error is there.
void PlayShape(const Fields& f, SConduit* c, int& rc) {
    auto shape = std::make_unique<SShapeData>();
    PutText(shape->name, Text(f, "name"));
    shape->kind = uint32_t(Number(f, "kind"));
    shape->visible = uint8_t(Number(f, "visible", 1));
    shape->flag260 = uint8_t(Number(f, "set"));
    shape->flag261 = uint8_t(Number(f, "mode261"));
    shape->linkIndex = uint32_t(Number(f, "link"));
    if (shape->kind == SHAPE_TEXT) {
        TextFrom(f, shape->text);
    } else if (shape->kind == SHAPE_GROUP) {
        shape->group.size = SGroupData::kSize;
        shape->group.childCount = uint32_t(Number(f, "children"));
    } else {
        PathFrom(f, shape->path);
    }
    if (int code = Call<CONDUIT_CB_AddShape>(c, shape.get()).Take(); code && !rc) rc = code;
    // Kind data of another size is not taken apart by the receiver: its
    // blocks are still the module's.
    if (shape->kind != SHAPE_TEXT && shape->kind != SHAPE_GROUP && shape->path.size != SPathData::kSize) {
        SStrokeFill& area = shape->path.strokeFill;
        ReleaseStops(area.fill.gradient);
        ReleaseStops(area.stroke.gradient);
        for (IBinAccessor* block : {area.dashes, shape->path.points})
            if (block) block->Release();
    }
}

void PlayMaterial(const Fields& f, SConduit* c, int& rc) {
    SMaterialData material{};
    // recordsize= announces another record size without changing the record itself.
    material.size = uint32_t(Number(f, "recordsize", SMaterialData::kSize));
    GradientFrom(f, "", material.paint);
    if (int code = Call<CONDUIT_CB_AddMaterialResource>(c, &material).Take(); code && !rc) rc = code;
    ReleaseStops(material.paint);  // what the conduit did not take
}

void PlayResource(const std::string& verb, const std::vector<std::string>& words, const Fields& f, SConduit* c,
                  int& rc) {
    auto number = [&](size_t i) -> LONG { return i < words.size() ? LONG(std::stol(words[i], nullptr, 0)) : 0; };
    const std::string name = words.empty() ? std::string() : words[0];
    const LONG w = number(1), h = number(2);
    // No colour word means black: Fill takes 0 for the missing channels.
    const auto colour = Numbers(words.size() > 3 ? words[3] : "0");
    int code = 0;
    if (verb == "resource") {
        // The record lives on the heap until the end of this block, after the callback has
        // returned; only the code is carried out of it.
        auto resource = std::make_unique<SNamedResourceData>();
        resource->size = SNamedResourceData::kSize;
        PutText(resource->name, name);
        Fill(resource->raster, w, h, eQPF_24BitRGB, colour);
        resource->hasRaster = 1;
        code = Call<CONDUIT_CB_AddNamedResource>(c, resource.get()).Take();
    } else {
        auto resource = std::make_unique<SNamedRasterResourceData>();
        resource->size = SNamedRasterResourceData::kSize;
        PutText(resource->name, name);
        Fill(resource->colour, w, h, eQPF_24BitRGB, colour);
        // Without alpha= the raster is left unset, while hasRaster below is still 1.
        if (f.count("alpha")) Grey(resource->alpha, w, h, Number(f, "alpha"));
        resource->hasRaster = 1;
        code = Call<CONDUIT_CB_AddNamedRasterResource>(c, resource.get()).Take();
    }
    if (code && !rc) rc = code;
}

}  // namespace

// Answers whether the verb belongs here, not whether the delivery worked: a failed shape still
// answers true and leaves its code in rc. False lets the caller go on to its own verbs.
bool PlayShapeLine(const std::string& verb, const std::vector<std::string>& words, const Fields& fields, SConduit* c,
                   int& rc) {
    if (verb == "shape") {
        PlayShape(fields, c, rc);
    } else if (verb == "endshapes") {
        if (int code = Call<CONDUIT_CB_EndShapeLayer>(c).Take(); code && !rc) rc = code;
    } else if (verb == "material") {
        PlayMaterial(fields, c, rc);
    } else if (verb == "resource" || verb == "rasterresource") {
        PlayResource(verb, words, fields, c, rc);
    } else {
        return false;
    }
    return true;
}

}  // namespace layeredscript
