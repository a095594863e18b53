// The graphic write script's record checks: shapes and materials through
// the shared shape-record checker, layers, channels, the selection and the
// named resources here.
#include "GraphicWriteChecks.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "NexaMemory.h"
#include "QRowIterator.h"
#include "support/ShapeRecordCheck.h"

namespace gwscript {

namespace {

// Prints to stderr before aborting, so the broken rule stands just above the crash report. As it
// does not return, code after a failed Expect can rely on the condition it tested.
[[noreturn]] void Broken(const char* record, const std::string& what) {
    std::fprintf(stderr, "graphic write record check: %s: %s\n", record, what.c_str());
    std::abort();
}

void Expect(bool sound, const char* record, const char* what) {
    if (!sound) Broken(record, what);
}

// strnlen stops at N, so a field with no zero in it gives N and fails without a read past its end.
// In a field of 4, "abc" gives 3 and passes, while "abcd" gives 4 and traps.
template <size_t N>
void ExpectEnded(const char (&field)[N], const char* record, const char* what) {
    Expect(strnlen(field, N) < N, record, what);
}

// A record's size as the conduit leaves it and its name ended in its field.
template <class Record>
void ExpectSizeAndName(const Record& record, const char* what) {
    Expect(record.size == Record::kSize, what, "size not its own");
    ExpectEnded(record.name, what, "name not ended");
}

// Every row of an attached band read through, so a band smaller than it
// states shows under the sanitizers.
void ExpectReadable(const CRowIteratorBands& band, const char* record, const char* what) {
    // An unattached band passes, so callers hand over optional rasters without a test of their
    // own. Once attached, a band must have a positive width and height.
    if (!band.IsAttached()) return;
    Expect(band.GetWidth() > 0 && band.GetHeight() > 0, record, what);
    // Nothing uses the sum; volatile keeps the compiler from dropping the reads that the
    // sanitizers are to watch.
    volatile BYTE sum = 0;
    for (LONG y = 0; y < band.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        // A row must both report success and set the pointer. A failure here aborts, so the
        // ReleaseRow below needs no second path.
        Expect(band.GetRow(row, y).Take() == 0 && row, record, what);
        for (size_t i = 0; i < band.GetBytesPerRow(); ++i) sum = BYTE(sum + row[i]);
        band.ReleaseRow(y);
    }
}

// The shared checker's first problem, if any.
void ExpectNone(const std::vector<std::string>& problems, const char* record) {
    // One problem is enough, as Broken does not return; the rest of the list goes unprinted.
    if (!problems.empty()) Broken(record, problems.front());
}

}  // namespace

void CheckLayer(const SLayerData& layer) {
    constexpr const char* kRecord = "layer";
    ExpectSizeAndName(layer, kRecord);
    ExpectEnded(layer.text2, kRecord, "second text not ended");
    ExpectReadable(layer.image, kRecord, "image");
    ExpectReadable(layer.alpha, kRecord, "transparency");
    ExpectReadable(layer.imageWithAlpha, kRecord, "image with alpha");
    ExpectReadable(layer.mask, kRecord, "mask");
    // This raster is held by pointer where the others are members, so it needs a null test before
    // ExpectReadable can ask whether it is attached.
    if (layer.kind7.raster120) ExpectReadable(*layer.kind7.raster120, kRecord, "kind-7 raster");
    // The rectangles place the pixels handed with them.
    if (layer.image.IsAttached())
        Expect(layer.rect.right - layer.rect.left == layer.image.GetWidth() &&
                   layer.rect.bottom - layer.rect.top == layer.image.GetHeight(),
               kRecord, "rectangle and image differ");
    // The sizes are compared when both bands are there; an image alone or a transparency alone
    // passes this step.
    if (layer.image.IsAttached() && layer.alpha.IsAttached())
        Expect(layer.alpha.IsSameSizeAs(layer.image), kRecord, "transparency and image differ");
    // The mask has a rectangle of its own, apart from the layer's: left 1 and right 4 call for a
    // mask 3 wide.
    if (layer.mask.IsAttached())
        Expect(layer.maskRect.right - layer.maskRect.left == layer.mask.GetWidth() &&
                   layer.maskRect.bottom - layer.maskRect.top == layer.mask.GetHeight(),
               kRecord, "mask rectangle and mask differ");
}

void CheckShape(const SShapeData& shape) {
    constexpr const char* kRecord = "shape";
    Expect(shape.kind != SHAPE_NONE && shape.kind <= SHAPE_POINT_COUNT, kRecord, "handed out without a known kind");
    // This has to come before the walk over the runs, which trusts runCount and has no other bound
    // on the block.
    ExpectNone(CheckShapeRecord(shape), kRecord);
    if (shape.kind != SHAPE_TEXT || !shape.text.runs) return;
    // An attachment's raster is the module's to read, then to free.
    const auto* runs = static_cast<const STextRun*>(QMM_LOCK(shape.text.runs));
    // A failed lock gives null, which skips both the walk and the unlock, so the two stay paired.
    for (uint32_t i = 0; runs && i < shape.text.runCount; ++i)
        if (runs[i].kind == TEXT_RUN_ATTACHMENT && runs[i].attachment.object)
            ExpectReadable(*static_cast<const CRowIteratorBands*>(runs[i].attachment.object), kRecord,
                           "attachment raster");
    if (runs) QMM_UNLOCK(shape.text.runs);
}

void CheckChannel(const SAlphaChannelData& channel) {
    constexpr const char* kRecord = "alpha channel";
    ExpectSizeAndName(channel, kRecord);
    ExpectReadable(channel.raster, kRecord, "raster");
    // A channel without a raster is done here; the format and placement rules below apply to
    // attached pixels.
    if (!channel.raster.IsAttached()) return;
    Expect(channel.raster.GetPixelFormat() == eQPF_8BitGrey, kRecord, "not 8-bit grey");
    const RECT& at = channel.placement;
    // The right and bottom edges are exclusive: a raster 3 wide placed at left 2 must have right
    // at 5.
    Expect(at.right - at.left == channel.raster.GetWidth() && at.bottom - at.top == channel.raster.GetHeight(),
           kRecord, "placement and raster differ");
}

void CheckSelection(const SSelectionMaskData& selection) {
    constexpr const char* kRecord = "selection";
    Expect(selection.size == SSelectionMaskData::kSize, kRecord, "size changed");
    ExpectReadable(selection.mask, kRecord, "mask");
    // An absent mask ends the check, so its placement is not looked at.
    if (!selection.mask.IsAttached()) return;
    const RECT& at = selection.placement;
    Expect(at.right - at.left == selection.mask.GetWidth() && at.bottom - at.top == selection.mask.GetHeight(),
           kRecord, "placement and mask differ");
}

void CheckMaterial(const SMaterialData& material) { ExpectNone(CheckMaterialRecord(material), "material"); }

void CheckNamedResource(const SNamedResourceData& resource) {
    constexpr const char* kRecord = "named resource";
    ExpectSizeAndName(resource, kRecord);
    ExpectReadable(resource.raster, kRecord, "raster");
}

void CheckNamedRasterResource(const SNamedRasterResourceData& resource) {
    constexpr const char* kRecord = "named raster resource";
    ExpectSizeAndName(resource, kRecord);
    // Either band may be missing, since ExpectReadable lets an unattached one through.
    ExpectReadable(resource.colour, kRecord, "colour");
    ExpectReadable(resource.alpha, kRecord, "alpha");
}

}  // namespace gwscript
