// The saved document of the graphic write script. A table of layered-script
// lines holds every kind; the bytes then make a bounded number of edits,
// each dropping a line, appending one of its variants (a later field wins,
// a variant opening with '!' stands for the whole line) or setting one of
// its tunable fields to a value of the field's kind. Sizes of rasters and
// the canvas are never the bytes' to choose, so every input reads in
// milliseconds.
#include "GraphicWriteDocument.h"
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "../ReadScriptParts.h"
#include "EncodeParms.h"
#include "conduits/graphicread/GraphicReadConduit.h"
#include "support/LayeredScript.h"

namespace gwscript {

namespace {

// The edit count is a byte modulo this plus one, so it runs from 0 to 24.
constexpr int kMaxEdits = 24;
// Picked by a byte modulo the table's length: byte 8 gives index 2, version 7. Reordering or
// adding entries changes what saved inputs mean.
constexpr int kReadVersions[] = {15, 12, 7, 6, 5, 10};

// A line, what may stand in for it, and its fields the bytes may set: each
// "key:kind" with kind b (byte), i (integer), d (real) or c (colour).
struct SDocumentLine {
    const char* text;
    // Slots not given are null, and VariantCount stops at the first null, so variants must be
    // listed without gaps.
    std::array<const char*, 8> variants;
    // Entries are parted by spaces, and Edit finds the kind as the character after the colon, so
    // each needs one. An empty string means the line has no tunable fields.
    const char* tunables;
};

constexpr const char* kLayerTunables =
    "opacity:b mode:b flags:b flag155:b value153:b flag143:b flag151:b color152:c children:i";
constexpr const char* kAdjustTunables = "opacity:b mode:b flags:b adjust:i";
// dashcount can be set while the dashes list stays as it is, so count and list can disagree. A
// field that normally holds a list, such as values, gets a single real here.
constexpr const char* kShapeTunables =
    "width:i scale:i join:i endmode:b flag42:b visible:b set:b mode261:b link:i fillcolor:c strokecolor:c "
    "fillindex:i strokeindex:i dashcount:i frame:d values:d fillvalues:d strokevalues:d";
constexpr const char* kTextTunables = "x:i y:i align:b tmode:b pathoffset:d perchar:b visible:b link:i";
constexpr const char* kFull = "0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,"
                              "0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255";

// The order is that of the script: the shapes follow the vector layer they belong to, and an
// endshapes line closes it. Edit picks a line by a byte modulo the table's length, so adding,
// removing or moving a line changes what saved inputs do. Rectangles, raster sizes and the canvas
// appear in texts and variants but not among the tunables.
const SDocumentLine kLines[] = {
    {"header w=12 h=10 bpp=24 layers=40 active=1 res=300 unit=1",
     {"bpp=8", "bpp=32", "bpp=48", "bpp=8 grey=1", "res=0 unit=0", "unit=2 res=118"},
     "active:i layers:i"},
    {"grid transparent=-1 spacing=150,150 unit=1 value=7 guides=3:0,5:1", {"guides=0:0", "unit=0 spacing=0,0"}, ""},
    {"creator Maker", {}, ""},
    // Shared resources come before the shapes that use them.
    {"material name=Sunset type=1 points=100,200,300,400 stops=0,0x0000FF,50,100,0x00FF00,25 "
     "opacity=0,100,50,100,40,50",
     {"type=0", "type=9", "stops=0,0xFF,50", "opacity=0,255,0,100,300,150", "stops=100,1,0,0,2,100,50,3,200",
      "name=Sunset_with_a_long_name_that_runs_on_and_on_and_on"},
     "type:i value116:i value138:i flag137:b"},
    {"material name=Dawn type=3 points=5,5 stops=0,0xFF0000,50,33,0x00FF00,50,100,0x0000FF,50",
     {"stops=", "opacity=50,0,50", "type=4 points=-100,-100,0,0"},
     "type:i value116:i"},
    {"resource Canvas 2 2 1,2,3", {"!resource Canvas 1 1 9,9,9", "!resource Wide 40 1 1,2,3", "!resource Empty 0 0 0"},
     ""},
    {"rasterresource Bricks 2 2 4,5,6 alpha=128", {"!rasterresource Bricks 2 2 4,5,6", "alpha=0"}, ""},
    {"rasterresource Tiles 3 1 7,8,9", {"!rasterresource Tiles 1 3 1,1,1 alpha=255"}, ""},
    {"layer kind=1 name=Sky rect=0,0,12,10 fill=10,20,30 opacity=128 mode=3 styles=-2.5 flag151=1 color152=0x00FF00",
     {"ranges=0,0,255,255,10,20,200,250", "styles=1.0", "mode=255", "mode=40", "flags=0", "rect=-3,-2,5,4"},
     kLayerTunables},
    {"layer kind=5 name=Outer children=4 flag143=1 opacity=191 mode=3",
     {"children=0", "children=1", "children=99", "mode=0 opacity=255"},
     kLayerTunables},
    {"layer kind=0 name=Inside rect=1,1,3,3 fill=200,0,0 alpha=128 mode=21",
     {"alpha=0", "kind=1", "fill=1,1,1 alpha=255", "rect=10,8,14,12"},
     kLayerTunables},
    {"layer kind=5 name=Nested children=1", {"children=0", "children=2"}, kLayerTunables},
    {"layer kind=1 name=Deep rect=0,0,2,2 fill=0,200,0 flags=3 mask=100 maskopt=0,1,3",
     {"mask=0", "maskrect=0,0,1,1", "flags=1", "maskopt=255,255,255"},
     kLayerTunables},
    {"layer kind=8 name=Frame text2=2 children=1", {"text2=1", "text2=3", "children=0", "children=2", "text2="},
     kLayerTunables},
    {"layer kind=3 name=Framed rect=0,0,12,10", {"kind=1 fill=1,2,3"}, kLayerTunables},
    {"shape kind=3 name=Panel frame=0,0,6,8 fill=1 fillcolor=0x00AA00",
     {"kind=6 values=1,1", "kind=2 points=0,0,1,1"},
     kShapeTunables},
    {"endshapes", {}, ""},
    {"layer kind=6 name=Lone_mask mask=90 flags=3 rect=1,2,5,6 opacity=128",
     {"mask=0", "flag143=1 color152=0x123456", "flags=0", "children=250"},
     kLayerTunables},
    {"layer kind=4 name=A1 adjust=1 params=1,2,3,4 mask=200 rect=0,0,12,10",
     {"params=255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255", "adjust=0", "adjust=-1", "mask=0"},
     kAdjustTunables},
    {"layer kind=4 name=A2 adjust=2 params=5,6,7", {"params=0,0,0,0,0,0,0,0"}, kAdjustTunables},
    {"layer kind=4 name=A3 adjust=3 params=8,0,0,0,9", {"params=255,255,255,255,255,255,255,255"}, kAdjustTunables},
    {"layer kind=4 name=A4 adjust=4 params=1,0,0,0,10,0,0,0,11", {"params=0,1,0,0,255,0,0,0,255"}, kAdjustTunables},
    {"layer kind=4 name=A5 adjust=5 params=1,0,0,0,12,0,0,0,13", {"params=1,0,0,0,94,1,0,0,30,0,0,0"},
     kAdjustTunables},
    {"layer kind=4 name=A6 adjust=6 params=1,0,0,0,14", {"params=255,255,255,255,255"}, kAdjustTunables},
    {"layer kind=4 name=A7 adjust=7", {"params=1"}, kAdjustTunables},
    {"layer kind=4 name=A8 adjust=8 params=15", {"params=255,255,255,255"}, kAdjustTunables},
    {"layer kind=4 name=A9 adjust=9 params=16", {}, kAdjustTunables},
    {"layer kind=4 name=E10 adjust=10 params=4,5,6", {"adjust=15", "params="}, kAdjustTunables},
    {"layer kind=4 name=E11 adjust=11 params=11,1,2 opacity=64", {}, kAdjustTunables},
    {"layer kind=4 name=E12 adjust=12 params=12,3,4 mode=7", {}, kAdjustTunables},
    {"layer kind=4 name=E13 adjust=13 params=13,5,6 mask=30 rect=0,0,12,10", {}, kAdjustTunables},
    {"layer kind=4 name=E14 adjust=14 params=7,8", {}, kAdjustTunables},
    {"layer kind=2 name=Two rect=0,0,4,4 indexed=9 alpha=255", {"alpha=0", "indexed=255", "flags=3 mask=60"},
     kLayerTunables},
    {"layer kind=7 name=Seven rect=0,0,4,4 rgba=1,2,3,128 k7=50", {"k7=0", "rgba=0,0,0,0", "flags=3 mask=20"},
     kLayerTunables},
    {"layer kind=3 name=Vectors rect=0,0,12,10", {"flags=3 mask=10", "rect=0,0,1,1"}, kLayerTunables},
    {"shape kind=3 name=Box frame=1,2,10,20 transform=1,0,5,0,1,6,0,0,1 fill=1 fillcolor=0x0000FF stroke=4 "
     "strokeindex=0 width=3 scale=2 ends=2,2 set=1",
     {"stroke=2 strokeindex=0", "stroke=4 strokeindex=7", "ends=1,9 custom=2,3", "endsize=4,5 endmode=1",
      "dashes=0,0,0 dashcount=2", "transform=0,0,0,0,0,0,0,0,0"},
     kShapeTunables},
    {"shape kind=6 name=Rounded frame=0,0,4,8 values=1.5,2.5 fill=2 fillindex=0 stroke=1 strokecolor=0x00FF00 "
     "ends=2,3,4,5 scale=2 dashes=4,2,6,3 flag42=1",
     {"fill=2 fillindex=1", "fill=2 fillindex=-1", "fill=10 fillindex=0", "fill=15 fillindex=0",
      "dashes=4294967295,1", "ends=0,0,0,0 endmode=2"},
     kShapeTunables},
    {"shape kind=7 name=Star frame=5,6,5 points=1,1,2,2 fill=8 fillindex=0 fillvalues=2,3 fillswitches=0,1",
     {"frame=5,6,0", "frame=5,6,3", "points=", "fill=8 fillindex=5", "fill=4 fillindex=1", "fillvalues=nan,inf",
      "nodebits=0,256", "points=1,1,2,2,3,3 nodebits=0,0,256 nodeflags=0,1,1"},
     kShapeTunables},
    {"shape kind=5 name=Cluster children=2", {"children=0", "children=1", "children=9"}, "children:i visible:b link:i"},
    {"shape kind=2 name=Line points=10,20,30,40,50,60 stroke=1 strokecolor=0x112233 visible=0 link=4",
     {"points=1,1", "points=", "link=1", "link=99", "stroke=2 strokeindex=1", "kind=9", "nodeflags=1,1,0",
      "nodeflags=0,1,1 nodebits=0,256,512"},
     kShapeTunables},
    {"shape kind=3 name=Inner frame=2,2,3,3 stroke=2 strokeindex=1 ends=3,4 link=4",
     {"stroke=8 strokeindex=0", "ends=7,8 endmode=1", "kind=7 frame=1,1,4 points=0,0,1,0,1,1,0,1"},
     kShapeTunables},
    {"shape kind=1 name=Words x=3 y=4 align=2 tmode=2 pathoffset=1.5 matrix=2,0,10,0,2,20,0,0,1 "
     "runs=s:face=Arial,size=20,points=1,weight=700,tracking=5,ems=0.25,spacing=2.5,align=1,flags=101010;t:Hi;"
     "c:13;s:face=Mono,size=12,points=1,align=1;t:!;l:3",
     {"runs=s:face=Arial,size=1.005,points=1;t:ab;s:face=Arial,size=1.02,points=1;t:cd",
      "runs=s:facefill=300,size=12;t:x", "runs=t:noStyle", "runs=s:face=Arial,size=12,points=0,width=2;t:a;k:6;k:9",
      "runs=s:face=Arial,size=12;c:233;c:8364;c:70000;c:0", "matrix=0,0,0,0,0,0,0,0,0"},
     kTextTunables},
    {"shape kind=1 name=Along perchar=1 runs=a:3:4:2:2;s:face=Arial,size=20,points=1;p:65:1.5:2.5;p:66:-3:4",
     {"runs=a:0:0;p:65:nan:inf", "perchar=0", "runs=p:65:1e300:-1e300;s:face=X,size=-3", "runs=a:1:1:1:1;a:2:2:3:3",
      "runs=s:face=Arial,size=20,ems=nan,spacing=inf;p:66:0:0"},
     kTextTunables},
    {"endshapes", {}, ""},
    {"channel 12 10 77 name=Spot", {"!channel 1 1 0", "!channel 12 10 255 name=Full", "!channel 4 4 10 at=-3,-3"},
     ""},
    {"channel 3 2 66 at=2,1", {"!channel 2 2 5 at=100,100", "!channel 3 2 66 name=Second at=2,1"}, ""},
    {"selection 1 1 4 3 255",
     {"!selection 0 0 12 10 255", "!selection -2 -2 3 3 128", "!selection 11 9 5 5 1", "!selection 0 0 0 0 0"}, ""},
};
constexpr size_t kLineCount = std::size(kLines);

// Counts up to the first null; the header line gives 6. The size test comes first so that a line
// using all eight slots does not read past the array.
size_t VariantCount(const SDocumentLine& line) {
    size_t count = 0;
    while (count < line.variants.size() && line.variants[count]) ++count;
    return count;
}

// Runs of spaces make no empty words, and an empty text gives an empty list, which Edit takes as
// nothing to tune.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text; *p; ++p) {
        if (*p != ' ') {
            word += *p;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // The last word has no space after it, so it is added here.
    if (!word.empty()) words.push_back(word);
    return words;
}

std::string Real(double value) {
    // 17 significant digits bring a double back exactly from text, so 1.005 is written as
    // 1.0049999999999999. The longest such number takes about 24 characters, well within the
    // buffer; NAN and INFINITY come out as nan and inf, the spelling the variants use too.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A value of the field's kind: edges and small values mostly, as a file would hold.
std::string ValueOf(char kind, CScriptBytes& in) {
    // The entries are 64-bit because 4294967295 does not fit a signed 32-bit integer.
    static constexpr int64_t kIntegers[] = {0, 1, -1, 2, 3, 4, 5, 7, 8, 9, 10, 13, 14, 15, 16, 100, 255, 256,
                                            65535, 65536, -2, INT32_MAX, INT32_MIN, 4294967295LL};
    static const double kReals[] = {0.0, 1.0, -1.0, 0.5, 1.005, 1.02, 2.5, 3.0, 4.7, 12.0, 72.0, 300.0, 1e9,
                                    -1e9, 1e300, -1e300, NAN, INFINITY, -INFINITY, 359.5, 360.0, 720.0, -90.0};
    // Read before the kind is looked at, so a colour spends this byte too and then takes four more
    // for its value.
    const uint8_t choice = in.Byte();
    switch (kind) {
    case 'b': return std::to_string(choice);
    case 'c': return std::to_string(in.Take<uint32_t>());
    case 'd':
        if (choice < 128) return Real(kReals[choice % std::size(kReals)]);
        // A signed 16-bit number in sixteenths covers -2048 to 2047.9375; a raw 24 gives 1.5.
        return Real(double(int16_t(in.Take<uint16_t>())) / 16.0);
    default:
        // With the top bit set the value comes from the table of 24: choice 143 leaves 23 and
        // gives 4294967295.
        if (choice & 0x80) return std::to_string(kIntegers[choice % std::size(kIntegers)]);
        // Without the top bit the value lies between -31 and 31, with 0x40 as the sign: 0x25 gives
        // 5 and 0x45 gives -5.
        return std::to_string((choice & 0x40) ? -int(choice % 32) : int(choice % 32));
    }
}

struct SEditedLine {
    // No edit clears this again, so a line once dropped stays out even if later edits change its
    // text.
    bool dropped = false;
    std::string text;
};

void Edit(CScriptBytes& in, std::vector<SEditedLine>& lines) {
    // kLines and lines run in parallel, so one index finds both the line's choices and its edited
    // text.
    const size_t index = in.Byte() % kLineCount;
    const SDocumentLine& line = kLines[index];
    SEditedLine& edited = lines[index];
    // One value in four drops the line, one takes a variant, and the remaining two set a field.
    switch (in.Byte() % 4) {
    case 0: edited.dropped = true; break;
    case 1: {
        const size_t variants = VariantCount(line);
        // The edit is spent without effect and without reading a byte for the choice.
        if (!variants) break;
        const char* variant = line.variants[in.Byte() % variants];
        // A whole-line variant also wipes out what earlier edits had added to this line. Other
        // variants go on the end: the header with " bpp=8" added holds two bpp fields, and the
        // later one counts.
        if (variant[0] == '!')
            edited.text = variant + 1;
        else
            edited.text += std::string(" ") + variant;
        break;
    }
    default: {
        const std::vector<std::string> tunables = Words(line.tunables);
        if (tunables.empty()) break;
        const std::string& tunable = tunables[in.Byte() % tunables.size()];
        const size_t colon = tunable.find(':');
        // For "opacity:b" the key is what stands before the colon and the kind is the b after it;
        // a byte of 200 adds " opacity=200".
        edited.text += " " + tunable.substr(0, colon) + "=" + ValueOf(tunable[colon + 1], in);
        break;
    }
    }
}

// A text style whose fill and stroke carry colours, materials with stops
// and dashes of their own, which no script line gives: the bytes that make
// it, kept so a later style can be made equal in content, not in blocks.
struct SStyleBytes {
    uint8_t size = 0, flags = 0;
    // Index 0 is the fill and index 1 the stroke, as in the arrays of FillStyle. The stops and
    // opacities below serve both sides.
    uint16_t paintFlags[2] = {};
    uint32_t colours[2] = {};
    std::vector<SColorStop> stops;
    std::vector<STransparencyStop> opacities;
    std::vector<uint32_t> dashes;
};

// Copies the entries into a new block that the caller owns, or gives null for an empty list, to go
// with a count of zero. The copy is byte for byte, so pointers inside an entry are carried over as
// they are.
template <class Entry>
IBinAccessor* BlockOf(const std::vector<Entry>& entries) {
    if (entries.empty()) return nullptr;
    QMMBlock block = QMM_ALLOC(QMM_GHND, entries.size() * sizeof(Entry));
    if (void* bytes = QMM_LOCK(block)) {
        std::memcpy(bytes, entries.data(), entries.size() * sizeof(Entry));
        QMM_UNLOCK(block);
    }
    // Detach takes the block out of the holder, which would otherwise let go of it on return.
    return block.Detach();
}

// Draws all the bytes of a style at once and makes no blocks, so FillStyle can be run again on the
// same result. The modulos keep it small: up to 4 colour stops, 3 opacity stops and 4 dashes.
SStyleBytes StyleBytes(CScriptBytes& in) {
    SStyleBytes style;
    style.size = in.Byte();
    style.flags = in.Byte();
    for (int side = 0; side < 2; ++side) {
        style.paintFlags[side] = in.Byte() % 4;  // none, colour, material or both
        style.colours[side] = in.Take<uint32_t>();
    }
    style.stops.resize(in.Byte() % 5);
    // The stops are raw bytes, so their positions need not be in order or in range.
    for (SColorStop& stop : style.stops) in.Bytes(&stop, sizeof stop);
    style.opacities.resize(in.Byte() % 4);
    for (STransparencyStop& stop : style.opacities) in.Bytes(&stop, sizeof stop);
    style.dashes.resize(in.Byte() % 5);
    for (uint32_t& dash : style.dashes) dash = in.Byte();
    return style;
}

// Sets some of the style's fields and leaves the rest alone, so the caller must hand in a zeroed
// style; the stop pointers of a side without a material stay null that way. Each call makes new
// blocks, so two styles filled from the same bytes are equal in content but share nothing.
void FillStyle(const SStyleBytes& bytes, SCharStyle& style) {
    static constexpr double kSizes[] = {12.0, 1.005, 1.02, 0.0, -3.0, 72.0, 1e9};
    std::strcpy(style.faceName, bytes.flags & 1 ? "Mono" : "Arial");
    // The size byte is used three times. A 13 gives the size 1e9 (13 % 7 = 6), a value56 of 5 (13
    // % 8) and a line end style of 2 (1 + 13 % 4).
    style.size = kSizes[bytes.size % std::size(kSizes)];
    style.sizeInPoints = bytes.flags & 2 ? 1 : 0;
    style.weight = bytes.flags & 4 ? 700 : 400;
    // These take bits 2 to 7 of the flags, and two of those bits do double duty: bit 2 also sets
    // the weight and bit 7 the dashes. Flags of 0x84 give weight 700, styleFlags 0 and 5 set, and
    // flag42 set.
    for (size_t i = 0; i < 6; ++i) style.styleFlags[i] = (bytes.flags >> (i + 2)) & 1;
    SStrokeFill& area = style.strokeFill;
    area.value56 = double(bytes.size % 8);
    // paints and present are in the same order as the sides, so one loop body fills both the fill
    // and the stroke.
    SShapePaint* paints[] = {&area.fill, &area.stroke};
    uint8_t* present[] = {&area.hasFill, &area.hasStroke};
    for (int side = 0; side < 2; ++side) {
        SShapePaint& paint = *paints[side];
        *present[side] = bytes.paintFlags[side] != 0;
        paint.paintFlags = bytes.paintFlags[side];
        // Keeps the low 24 bits, because the top bit is used separately for the indices below.
        paint.color = bytes.colours[side] & 0x00FFFFFFu;
        // The colour's top bit names the first delivered resource of each kind.
        paint.gradientIndex = paint.patternIndex = paint.textureIndex = bytes.colours[side] >> 31 ? 0 : -1;
        if (!(paint.paintFlags & PAINT_GRADIENT)) continue;
        std::strcpy(paint.gradient.name, "Styled");
        // Made anew for each side, so fill and stroke do not own the same block.
        paint.gradient.colorStops = BlockOf(bytes.stops);
        paint.gradient.colorStopCount = uint16_t(bytes.stops.size());
        paint.gradient.opacityStops = BlockOf(bytes.opacities);
        paint.gradient.opacityStopCount = uint16_t(bytes.opacities.size());
    }
    for (SLineEnd* end : {&area.lineEnd1, &area.lineEnd2, &area.lineEnd3, &area.lineEnd4})
        end->style = 1 + bytes.size % 4;
    area.flag42 = bytes.flags >> 7;  // dashes on
    // The dashes are handed over whether or not flag42 turns them on, so a record can hold dashes
    // that are off.
    area.dashes = BlockOf(bytes.dashes);
    area.dashCount = uint32_t(bytes.dashes.size());
}

// A vector layer of texts whose runs alternate styles and characters; a
// style may repeat the one before it in content.
void SendStyledTexts(CScriptBytes& in, SConduit* reader) {
    auto layer = std::make_unique<SLayerData>();
    // Starts the record from zero bytes, whatever its member initialisers set; the fields that
    // matter are filled in after. The cast to void* keeps compilers from warning about memset on a
    // class type.
    std::memset(static_cast<void*>(layer.get()), 0, sizeof *layer);
    layer->size = SLayerData::kSize;
    layer->kind = LAYER_KIND3;
    layer->flags = kLayerVisible;
    layer->opacity = 255;
    std::strcpy(layer->name, "Styled");
    // The layer has to go in before its shapes, and CONDUIT_CB_EndShapeLayer at the end closes it.
    readscript::Call<CONDUIT_CB_AddLayer>(reader, layer.get());
    const int texts = 1 + in.Byte() % 2;
    for (int t = 0; t < texts; ++t) {
        // From 2 to 6 runs, so a text has at least one style and one character after it.
        const size_t count = 2 + in.Byte() % 5;
        std::vector<STextRun> runs(count);
        // Lives outside the run loop so that a later style run can use the bytes of the one
        // before.
        SStyleBytes style;
        for (size_t i = 0; i < count; ++i) {
            std::memset(static_cast<void*>(&runs[i]), 0, sizeof runs[i]);
            // Odd runs are characters, b, d and f at 1, 3 and 5; even runs are styles.
            if (i % 2) {
                runs[i].kind = TEXT_RUN_CHARACTER;
                runs[i].character = uint32_t('a' + i);
                continue;
            }
            // The first run must read a style, as there is none to repeat, and takes no bit for
            // it. Later ones repeat the last style when the bit is set, which gives equal content
            // in blocks of their own.
            if (i == 0 || !in.Bit()) style = StyleBytes(in);
            runs[i].kind = TEXT_RUN_STYLE;
            FillStyle(style, runs[i].style);
        }
        auto shape = std::make_unique<SShapeData>();
        std::memset(static_cast<void*>(shape.get()), 0, sizeof *shape);
        std::strcpy(shape->name, "Styled text");
        shape->kind = SHAPE_TEXT;
        shape->visible = 1;
        STextData& text = shape->text;
        text.size = STextData::kSize;
        // Indices 0, 4 and 8 get 1.0, which makes the 3 by 3 identity.
        for (int i = 0; i < 9; ++i) text.matrix[i] = i % 4 ? 0.0 : 1.0;
        // The runs are copied with the pointers to their stops and dashes. From here the record's
        // copy stands for those blocks, and the vector's entries must not free them as well.
        text.runs = BlockOf(runs);
        text.runCount = uint32_t(count);
        // The reader frees the record on every road.
        readscript::Call<CONDUIT_CB_AddShape>(reader, shape.get());
    }
    readscript::Call<CONDUIT_CB_EndShapeLayer>(reader);
}

// Layers of the rasters no layered script makes (64 bits, palettes, grey
// with alpha, none at all) and objects no filler takes, on the host directly.
CComPtr<IQGLGraphicDoc> AddLayer(CHostDocumentFactories& factories, IQGLGraphic* document, IQGLGraphicDoc* parent,
                                 EQGLObjectType type, EQPixelFormat format, POINT at) {
    CComPtr<IQGLGraphicDoc> object;
    factories.CreateObject(type, object.Slot()).Take();
    CComQIPtr<IQGLLayer> layer(object.p);
    // An object without the layer interface goes back to the caller as it is, with no document
    // attached and not put into the parent.
    if (!layer) return object;
    layer->AttachDocument(document, 0, 0, 0);
    auto raster = std::make_unique<CRowIteratorBands>();
    const CColorRef fill(40, 80, 120, 200);
    // eQPF_Unknown asks for a layer with no raster. Otherwise a 5 by 4 raster is made, and release
    // hands it to the layer once Create has succeeded; on failure the unique_ptr frees it and the
    // layer stays empty.
    if (format != eQPF_Unknown && raster->Create(5, 4, format, &fill).Take() == 0) layer->SetRaster(raster.release());
    layer->SetOffset(&at, 0);
    // Inserted last, with raster and offset already set. The result is taken and dropped, so a
    // refused insertion does not stop the other layers.
    parent->InsertChild(object, true).Take();
    return object;
}

void AddHostLayers(CHostDocumentFactories& factories, IQGLGraphic* document, bool activate) {
    CComQIPtr<IQGLGraphicDoc> top(document);
    if (!top) return;
    AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_24BitRGB, {0, 0});
    // Kept for the SetActiveLayer call at the end. Its offset of -2 puts two of its five columns
    // left of the origin.
    CComPtr<IQGLGraphicDoc> active = AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_32BitRGBA, {-2, 3});
    AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_64BitRGBA, {1, 1});
    AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_8BitIndexed, {0, 0});
    AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_Unknown, {0, 0});
    // The group becomes the parent of the next layer, which puts one raster layer a level below
    // the rest.
    CComPtr<IQGLGraphicDoc> group = AddLayer(factories, document, top, eQOT_LayerGroup, eQPF_Unknown, {0, 0});
    AddLayer(factories, document, group, eQOT_RasterLayer, eQPF_16BitGreyAlpha, {0, 0});
    AddLayer(factories, document, top, eQOT_MaskLayer, eQPF_8BitGrey, {0, 0});
    AddLayer(factories, document, top, eQOT_LayerKind8, eQPF_Unknown, {0, 0});
    AddLayer(factories, document, top, EQGLObjectType(23), eQPF_Unknown, {0, 0});
    if (activate) document->SetActiveLayer(active).Take();
}

// Every adjustment layer asks to be rendered, as one whose target cannot hold it.
void MustRenderAdjustments(IQGLGraphicDoc* container, int depth) {
    // Containers at depths 0 to 4 are walked and deeper ones left alone, which bounds the
    // recursion. The null test also covers a document that has no container interface.
    if (!container || depth > 4) return;
    const int count = container->GetChildCount();
    for (int i = 0; i < count; ++i) {
        CComPtr<IQGLGraphicDoc> child;
        // A child that fails or comes back null is passed over, and its siblings are still
        // visited.
        if (container->GetChild(i, child.Slot()).Take() || !child) continue;
        // Objects that are not adjustments lack this interface and are left unchanged, though
        // their own children are still walked below.
        if (CComQIPtr<IQGLAdjustmentTraits> traits(child.p); traits)
            traits->SetAdjustmentFlags(kQGLAdjustmentMustRender).Take();
        MustRenderAdjustments(child, depth + 1);
    }
}

}  // namespace

int BuildDocument(CScriptBytes& in, CHostDocumentFactories& factories, IQGLGraphic* document) {
    const int version = kReadVersions[in.Byte() % std::size(kReadVersions)];
    // Bit 0 goes to the reader's setup, bits 1 and 2 choose the extras, bit 3 sets an active host
    // layer, bit 4 adds the styled texts and bit 5 marks the adjustments. So 0x1A gives extras 1
    // with an active layer and styled texts.
    const uint8_t options = in.Byte();
    std::vector<SEditedLine> lines(kLineCount);
    for (size_t i = 0; i < kLineCount; ++i) lines[i].text = kLines[i].text;
    const int edits = in.Byte() % (kMaxEdits + 1);
    // All edits are drawn before the script is put together, so several can pile up on one line;
    // the bytes for styled texts come after them.
    for (int i = 0; i < edits; ++i) Edit(in, lines);
    // The host's own layers beside the read ones, or a document of the header alone.
    const int extras = (options >> 1) % 4;
    std::string script = "nexa-layered " + std::to_string(version) + "\n";
    for (const SEditedLine& line : lines) {
        if (!line.dropped) script += line.text + "\n";
        // Stops after the first line of the table, the header. If an edit dropped that too, the
        // script is just its version line.
        if (extras == 2) break;
    }

    // Declared outside the block so that the parameters outlive the reader that was set up with
    // them.
    CEncodeParmsHolder parms(EQiroFileFormats(45));
    {
        // The inner block ends the reader's life before host layers are added to the same
        // document.
        CGraphicReadConduit reader;
        // If setup fails, nothing is played or finished, but the host layers and adjustment flags
        // below still apply and the version is still returned.
        if (reader.SetUpForGraphic(parms.Get(), document, factories.Objects(), factories.Properties(),
                                   factories.Values(), (options & 1) != 0, true)
                .Take() == 0) {
            // A field the player cannot read ends the document at its line.
            try {
                // The standard number conversions throw invalid_argument and out_of_range, both
                // kinds of logic_error, so a bad number stops the script here. Other exceptions,
                // such as runtime_error, go through. What was delivered before the bad line stays.
                PlayLayeredScript(script, reader.GetConduit());
            } catch (const std::logic_error&) {
            }
            // Sent even when the script broke off early, so it may arrive while a vector layer of
            // the script is still open.
            if (options & 16) SendStyledTexts(in, reader.GetConduit());
            // Still inside the branch where setup succeeded. The result is dropped, so a document
            // that did not finish well is still handed back for writing.
            reader.Finish().Take();
        }
    }
    if (extras == 1) AddHostLayers(factories, document, (options & 8) != 0);
    // Comes after the host layers so that the walk covers them along with the read ones.
    if (options & 32) MustRenderAdjustments(CComQIPtr<IQGLGraphicDoc>(document), 0);
    return version;
}

}  // namespace gwscript
