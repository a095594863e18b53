// The layered encode player: one line, one or more write-side callbacks, each
// recorded with a deep copy of its record and checked.
#include "LayeredEncode.h"
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "IPTC.h"
#include "QPixelFormat.h"
#include "QRowIterator.h"
#include "SConduit.h"
#include "ShapeRecordCheck.h"

namespace {

using Fields = std::map<std::string, std::string>;
// Upper bound for every count-driven or code-driven loop below except the shape loop, so a conduit
// that keeps answering 0 or states a huge count cannot keep a replay running.
constexpr size_t kMostLayers = 4096;
constexpr size_t kMostShapes = 4096;

// Looks the callback up by its index and calls it with the conduit's handle first. A conduit
// without that callback gives -1, which the log keeps like any other result, so a missing callback
// shows as a result and does not stop the script.
template <uint32_t I, class... Args>
int Call(SConduit* conduit, Args... args) {
    auto callback = conduit->Callback<I>();
    if (!callback) return -1;
    return callback(conduit->Handle(), args...).Take();
}

// Base 0 lets a script write decimal or hexadecimal: size=0x20 gives 32, and a leading zero means
// octal, so 010 gives 8. A missing key gives the fallback. A value that is not a number makes
// std::stol throw, and nothing here catches it.
long Number(const Fields& f, const char* key, long fallback) {
    auto it = f.find(key);
    return it == f.end() ? fallback : std::stol(it->second, nullptr, 0);
}

// Whole bytes, rounded up: 24 bits give (24 + 7) / 8 = 3. CopyBand sizes its rows with this and
// Pixel finds its offsets with it, so both must keep using the same rule.
int BytesPerPixel(EQPixelFormat format) { return (CQPixelFormat(format).GetBitsPerPixel() + 7) / 8; }

// Where a record keeps a raster or a reference: cleared in the copy.
struct SHeldPart {
    size_t offset;
    size_t bytes;
};

// Writes into the caller's log and owns nothing itself. The static helpers work on one recorded
// call: they append copies to its lists and put what looks wrong into its problems, so a check
// that fails never ends the script.
class CRecorder {
public:
    explicit CRecorder(SEncodeLog& log) : m_log(log) {}

    // Callers pass the callback's result as an argument, so the callback has already returned when
    // its entry is added. Each caller finishes with the returned reference before it begins
    // another call, because adding an entry may move the earlier ones.
    SRecordedCall& Begin(uint32_t index, int result) {
        m_log.calls.push_back(SRecordedCall{});
        SRecordedCall& call = m_log.calls.back();
        call.index = index;
        call.result = result;
        return call;
    }

    // Takes the record as plain bytes, since some records hold band objects that must not be
    // duplicated as objects. The held ranges are then zeroed: they contain references, whose
    // values say nothing about the record's content and would be dangling once the call is
    // released. Each range must lie inside the record.
    template <class Record>
    static void CopyRecord(SRecordedCall& call, const Record& record, std::initializer_list<SHeldPart> held) {
        call.record.resize(sizeof record);
        std::memcpy(call.record.data(), static_cast<const void*>(&record), sizeof record);
        for (const SHeldPart& part : held) std::memset(call.record.data() + part.offset, 0, part.bytes);
    }

    // Every row of an attached band, through the band's own rows: a band
    // smaller than it states is read past its end here.
    static void CopyBand(SRecordedCall& call, const CRowIteratorBands& band, const char* what) {
        // An entry is added even for a band that is not attached, so positions stay fixed: for a
        // layer, bands[0] is the image, 1 the transparency, 2 the image with alpha and 3 the mask.
        SRecordedBand copy;
        copy.attached = band.IsAttached();
        if (copy.attached) {
            copy.width = band.GetWidth();
            copy.height = band.GetHeight();
            copy.format = uint32_t(band.GetPixelFormat());
            if (copy.width <= 0 || copy.height <= 0) call.problems.push_back(std::string(what) + ": empty band");
            RGBQUAD entries[256];
            const int count = band.GetPalette(entries, 256);
            if (count > 0) copy.palette.assign(entries, entries + count);
            // Only the pixel bytes of a row are taken, without padding: 5 pixels of 24 bits give
            // 15 bytes. The copy is therefore tightly packed, which Pixel relies on. A negative
            // width counts as 0 here, so the multiplication cannot turn it into a huge size.
            const size_t rowBytes = size_t(std::max(0, copy.width)) * size_t(BytesPerPixel(band.GetPixelFormat()));
            for (LONG y = 0; y < copy.height; ++y) {
                const BYTE* row = nullptr;
                // A row that fails is noted and ends the copy, leaving pixels shorter than width
                // times height; Pixel then answers empty for what is missing. ReleaseRow is called
                // only for rows that were handed out.
                if (band.GetRow(row, y).Take() != 0 || !row) {
                    call.problems.push_back(std::string(what) + ": a row is not readable");
                    break;
                }
                copy.pixels.insert(copy.pixels.end(), row, row + rowBytes);
                band.ReleaseRow(y);
            }
        }
        call.bands.push_back(std::move(copy));
    }

    // A block the record refers to must hold at least count entries.
    static void CopyBlock(SRecordedCall& call, IBinAccessor* block, size_t needed, const char* what) {
        // The needed size is in bytes, already multiplied by the entry size. The copy takes the
        // block's own size, so a block that is too small is reported but not read past its end.
        // Without a block an empty entry is still added, which keeps the later blocks at their
        // expected positions; it is a problem only when something was needed.
        std::vector<uint8_t> bytes;
        if (block) {
            const size_t size = _QMM_GlobalSize(block);
            if (size < needed) call.problems.push_back(std::string(what) + ": block smaller than its count");
            if (const void* data = QMM_LOCK(block)) {
                bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
                QMM_UNLOCK(block);
            }
        } else if (needed) {
            call.problems.push_back(std::string(what) + ": a count without a block");
        }
        call.blocks.push_back(std::move(bytes));
    }

    // The array reference carries the field's size N, and strnlen stops there, so an unterminated
    // field is detected without reading into the next one. A result of N means no zero was found.
    template <size_t N>
    static void CheckText(SRecordedCall& call, const char (&field)[N], const char* what) {
        if (strnlen(field, N) == N) call.problems.push_back(std::string(what) + ": not terminated in its field");
    }

    // The caller sets the size before the call, or passes a record that carries it; a callback
    // that fills the record must leave it at Record::kSize.
    template <class Record>
    static void CheckSize(SRecordedCall& call, const Record& record) {
        if (record.size != Record::kSize) call.problems.push_back("record size changed");
    }

private:
    SEncodeLog& m_log;
};

constexpr SHeldPart kGridHeld[] = {{offsetof(SGridGuideInfo, guides), sizeof(void*)}};

// The guide reference is zeroed in the byte copy, while the guides themselves go to blocks[0],
// which needs guideCount times the size of one SGuideEntry.
void RecordGrid(CRecorder& rec, SRecordedCall& call, const SGridGuideInfo& grid) {
    CRecorder::CopyRecord(call, grid, {kGridHeld[0]});
    CRecorder::CheckSize(call, grid);
    CRecorder::CopyBlock(call, grid.guides, size_t(grid.guideCount) * sizeof(SGuideEntry), "guides");
}

// The bytes are copied before the result is looked at, so the log also shows what a refusing call
// did to the record. The field and band checks follow only after a 0, since other results give no
// promise that the record was filled.
void RecordLayer(SRecordedCall& call, const SLayerData& layer) {
    CRecorder::CopyRecord(call, layer,
                          {{offsetof(SLayerData, image), sizeof(CRowIteratorBands)},
                           {offsetof(SLayerData, alpha), sizeof(CRowIteratorBands)},
                           {offsetof(SLayerData, imageWithAlpha), sizeof(CRowIteratorBands)},
                           {offsetof(SLayerData, mask), sizeof(CRowIteratorBands)},
                           {offsetof(SLayerData, kind7) + offsetof(SLayerKind7Fields, raster120), sizeof(void*)}});
    if (call.result != 0) return;
    CRecorder::CheckSize(call, layer);
    CRecorder::CheckText(call, layer.name, "name");
    CRecorder::CheckText(call, layer.text2, "second text");
    CRecorder::CopyBand(call, layer.image, "image");
    CRecorder::CopyBand(call, layer.alpha, "transparency");
    CRecorder::CopyBand(call, layer.imageWithAlpha, "image with alpha");
    CRecorder::CopyBand(call, layer.mask, "mask");
    // The rectangle's right edge is exclusive: left 1 and right 5 ask for an image 4 pixels wide.
    if (layer.image.IsAttached() && layer.rect.right - layer.rect.left != layer.image.GetWidth())
        call.problems.push_back("layer rectangle and image width differ");
    if (layer.alpha.IsAttached() && !layer.alpha.IsSameSizeAs(layer.image))
        call.problems.push_back("transparency and image sizes differ");
}

// A text's element block beside its record (the record's reference cleared);
// other kinds as their bytes, references cleared; every delivered record
// through the shape checker.
void RecordShape(SRecordedCall& call, const SShapeData& shape) {
    // The held parts are nested several records deep, so each offset is a sum: the path in the
    // shape, the stroke and fill in the path, the paint in that, and the gradient in the paint. A
    // new level between them has to be added to these sums.
    constexpr size_t kText = offsetof(SShapeData, text), kPath = offsetof(SShapeData, path);
    constexpr size_t kStrokeFill = kPath + offsetof(SPathData, strokeFill);
    if (shape.kind == SHAPE_TEXT) {
        CRecorder::CopyRecord(call, shape, {{kText + offsetof(STextData, runs), sizeof(void*)}});
    } else if (shape.kind != SHAPE_GROUP && shape.kind != SHAPE_NONE) {
        constexpr size_t kFill = kStrokeFill + offsetof(SStrokeFill, fill) + offsetof(SShapePaint, gradient);
        constexpr size_t kStroke = kStrokeFill + offsetof(SStrokeFill, stroke) + offsetof(SShapePaint, gradient);
        // The last two ranges are two pointers long because they clear the colour stops and the
        // transparency stops together. This holds only while the two references stay next to each
        // other in SGradientPaint.
        CRecorder::CopyRecord(call, shape,
                              {{kPath + offsetof(SPathData, points), sizeof(void*)},
                               {kStrokeFill + offsetof(SStrokeFill, dashes), sizeof(void*)},
                               {kFill + offsetof(SGradientPaint, colorStops), 2 * sizeof(void*)},
                               {kStroke + offsetof(SGradientPaint, colorStops), 2 * sizeof(void*)}});
    } else {
        CRecorder::CopyRecord(call, shape, {});
    }
    if (call.result != 0) return;
    for (std::string& problem : CheckShapeRecord(shape)) call.problems.push_back(std::move(problem));
    // Only a text's elements are copied here. For path kinds the blocks are added afterwards by
    // RecordPath, so their blocks list is still empty at this point.
    if (shape.kind != SHAPE_TEXT) return;
    CRecorder::CopyBlock(call, shape.text.runs, size_t(shape.text.runCount) * sizeof(STextRun), "elements");
}

// Plays one script against one conduit. State carried from line to line is the log, the conduit's
// own enumeration and the kept layer record, so the order of script lines matters, for example
// layer with keep before free.
class CPlayer {
public:
    CPlayer(SConduit* conduit, SEncodeLog& log) : m_c(conduit), m_rec(log) {}
    ~CPlayer() { ReleaseKept(); }

    // Each verb maps to one player method. A verb that is not listed, or the empty verb of a blank
    // line, matches no branch and leaves no entry in the log.
    void Run(const std::string& verb, const Fields& f, const std::vector<std::string>& words) {
        if (verb == "header") Header();
        else if (verb == "grid") Grid();
        else if (verb == "palette") Palette();
        else if (verb == "parms") Parms();
        else if (verb == "format") Format();
        else if (verb == "creator") Creator();
        else if (verb == "exif") Exif();
        else if (verb == "iptc") Iptc();
        else if (verb == "composite") Composite();
        else if (verb == "thumbnail") Thumbnail();
        else if (verb == "reset") m_rec.Begin(CONDUIT_CB_ResetLayerEnumeration, Call<CONDUIT_CB_ResetLayerEnumeration>(m_c));
        else if (verb == "layers") Layers(f.count("shapes") != 0);
        else if (verb == "layer") Layer(f);
        else if (verb == "free") Free(f);
        else if (verb == "setparms") SetParms(f);
        else if (verb == "setformat")
            m_rec.Begin(CONDUIT_CB_SetFileFormat,
                        Call<CONDUIT_CB_SetFileFormat>(m_c, uint32_t(words.empty() ? 0 : std::stoul(words[0], nullptr, 0))));
        else if (verb == "setgrid") SetGrid(f);
        else if (verb == "shapes") Shapes();
        else if (verb == "materials") Materials();
        else if (verb == "named") Named();
        else if (verb == "namedraster") NamedRaster();
        else if (verb == "channels") Channels(f.count("fit") != 0);
        else if (verb == "selection") Selection();
    }

private:
    void Header() {
        SGraphicAttributes header{};
        header.size = SGraphicAttributes::kSize;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetGraphicAttributes, Call<CONDUIT_CB_GetGraphicAttributes>(m_c, &header));
        CRecorder::CopyRecord(call, header, {});
        CRecorder::CheckSize(call, header);
    }
    void Grid() {
        SGridGuideInfo grid{};
        grid.size = SGridGuideInfo::kSize;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetGridGuideInfo, Call<CONDUIT_CB_GetGridGuideInfo>(m_c, &grid));
        RecordGrid(m_rec, call, grid);  // the guide block is lent: not released
    }
    // The colours are copied before FreePalette runs, because afterwards the block may be gone.
    // The free call is made whatever GetPalette answered and gets its own log entry.
    void Palette() {
        SPaletteData palette{};
        palette.size = SPaletteData::kSize;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetPalette, Call<CONDUIT_CB_GetPalette>(m_c, &palette));
        CRecorder::CopyRecord(call, palette, {{offsetof(SPaletteData, block), sizeof(void*)}});
        CRecorder::CheckSize(call, palette);
        if (palette.count > 256) call.problems.push_back("palette of more than 256 colours");
        CRecorder::CopyBlock(call, palette.block, size_t(palette.count) * sizeof(RGBQUAD), "palette");
        m_rec.Begin(CONDUIT_CB_FreePalette, Call<CONDUIT_CB_FreePalette>(m_c, &palette));
    }
    void Parms() {
        CEncodeParmsHolder parms;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetEncodeParms, Call<CONDUIT_CB_GetEncodeParms>(m_c, parms.Get()));
        // Two neighbouring pointers starting at sharedArray are cleared in the copy, so the member
        // behind it must remain a pointer as well.
        CRecorder::CopyRecord(call, *parms.Get(), {{offsetof(SEncodeParms, sharedArray), 2 * sizeof(void*)}});
        if (parms->size != SEncodeParms::kSize) call.problems.push_back("record size changed");
    }
    void Format() {
        uint32_t format = 0;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetFileFormat, Call<CONDUIT_CB_GetFileFormat>(m_c, &format));
        CRecorder::CopyRecord(call, format, {});
    }
    void Creator() {
        auto creator = std::make_unique<SCreatorInfo>();
        std::memset(creator.get(), 0x5A, sizeof *creator);  // every byte the conduit leaves shows
        // The size has to be set after the fill, which overwrites the whole record.
        creator->size = SCreatorInfo::kSize;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetCreatorInfo, Call<CONDUIT_CB_GetCreatorInfo>(m_c, creator.get()));
        CRecorder::CopyRecord(call, *creator, {});
        CRecorder::CheckSize(call, *creator);
        // After a refused call the texts may still hold the fill byte and no terminating zero,
        // which CheckText would report although nothing was delivered.
        if (call.result != 0) return;
        CRecorder::CheckText(call, creator->text1, "creator text 1");
        CRecorder::CheckText(call, creator->text2, "creator text 2");
        CRecorder::CheckText(call, creator->text3, "creator text 3");
        CRecorder::CheckText(call, creator->text4, "creator text 4");
        CRecorder::CheckText(call, creator->text5, "creator text 5");
        CRecorder::CheckText(call, creator->text6, "creator text 6");
        CRecorder::CheckText(call, creator->text7, "creator text 7");
    }
    void Exif() {
        QMMBlock block;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetExifBlock, Call<CONDUIT_CB_GetExifBlock>(m_c, &block));
        // Nothing is demanded of the block, so a document without one gives an empty entry and no
        // problem.
        CRecorder::CopyBlock(call, block, 0, "exif");
    }  // the module's reference goes with `block`
    void Iptc() {
        CIPTC* iptc = nullptr;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetIptcInfo, Call<CONDUIT_CB_GetIptcInfo>(m_c, &iptc));
        // The lent object's caption, the one data set the tests set.
        std::string caption;
        // One entry is added either way, so a test can read blocks[0] without asking first; a
        // missing object and a missing caption both leave it empty.
        if (iptc && iptc->GetString(2, 120, caption))
            call.blocks.emplace_back(caption.begin(), caption.end());
        else
            call.blocks.emplace_back();
    }
    void Composite() {
        CRowIteratorBands image;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetCompositeImage, Call<CONDUIT_CB_GetCompositeImage>(m_c, &image));
        CRecorder::CopyBand(call, image, "composite");
    }
    void Thumbnail() {
        auto thumbnail = std::make_unique<SThumbnailData>();
        thumbnail->size = SThumbnailData::kSize;
        SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetThumbnail, Call<CONDUIT_CB_GetThumbnail>(m_c, thumbnail.get()));
        CRecorder::CopyRecord(call, *thumbnail,
                              {{offsetof(SThumbnailData, image), sizeof(CRowIteratorBands)},
                               {offsetof(SThumbnailData, alpha), sizeof(CRowIteratorBands)}});
        // Both bands are copied while the conduit still holds the thumbnail; the free call comes
        // next and the detach last, before the record is destroyed.
        CRecorder::CopyBand(call, thumbnail->image, "thumbnail");
        CRecorder::CopyBand(call, thumbnail->alpha, "thumbnail alpha");
        m_rec.Begin(CONDUIT_CB_FreeThumbnail, Call<CONDUIT_CB_FreeThumbnail>(m_c, thumbnail.get()));
        thumbnail->image.Detach();
        thumbnail->alpha.Detach();
    }
    // Walks the layers from the start until a result other than 0, and that last call is recorded
    // and freed too. A document with 3 layers leaves 1 reset, 4 GetLayer and 4 FreeLayer entries.
    void Layers(bool shapes) {
        m_rec.Begin(CONDUIT_CB_ResetLayerEnumeration, Call<CONDUIT_CB_ResetLayerEnumeration>(m_c));
        for (size_t i = 0; i < kMostLayers; ++i) {
            auto layer = std::make_unique<SLayerData>();
            const int rc = Call<CONDUIT_CB_GetLayer>(m_c, layer.get());
            RecordLayer(m_rec.Begin(CONDUIT_CB_GetLayer, rc), *layer);
            // The shapes are asked for before FreeLayer and before the next GetLayer, while this
            // layer is the conduit's current one.
            if (shapes && rc == 0) Shapes();
            m_rec.Begin(CONDUIT_CB_FreeLayer, Call<CONDUIT_CB_FreeLayer>(m_c, layer.get()));
            DetachAll(*layer);
            if (rc != 0) break;
        }
    }
    // The current layer's shapes until a code; each recorded, then released as a module frees it.
    void Shapes() {
        for (size_t i = 0; i < kMostShapes; ++i) {
            auto shape = std::make_unique<SShapeData>();
            const int rc = Call<CONDUIT_CB_GetShape>(m_c, shape.get());
            SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetShape, rc);
            RecordShape(call, *shape);
            // Only these kinds carry a path; a text has its elements and a group or an empty shape
            // has neither. RecordPath runs after RecordShape, because it releases the blocks the
            // shape checker is given.
            if (rc == 0 && shape->kind != SHAPE_TEXT && shape->kind != SHAPE_GROUP && shape->kind != SHAPE_NONE) {
                CRecorder::CheckText(call, shape->name, "shape name");
                RecordPath(call, shape->path);
            }
            ReleaseShapeReferences(*shape);
            if (rc != 0) break;
        }
    }
    // One GetLayer: a fresh record unless reused, null when asked, with the size asked.
    void Layer(const Fields& f) {
        if (f.count("null")) {
            m_rec.Begin(CONDUIT_CB_GetLayer, Call<CONDUIT_CB_GetLayer>(m_c, static_cast<SLayerData*>(nullptr)));
            return;
        }
        if (!f.count("reuse") || !m_kept) {
            ReleaseKept();
            m_kept = std::make_unique<SLayerData>();
        }
        m_kept->size = uint32_t(Number(f, "size", m_kept->size));
        const int rc = Call<CONDUIT_CB_GetLayer>(m_c, m_kept.get());
        RecordLayer(m_rec.Begin(CONDUIT_CB_GetLayer, rc), *m_kept);
        // The same fields are passed on, so one line can set both sizes: size for GetLayer and
        // free for FreeLayer.
        if (!f.count("keep")) Free(f);
    }
    // The size given by free= holds for this one call and the earlier size is put back, so a later
    // reuse is not affected by it. The record itself stays in m_kept, and without one the line
    // does nothing.
    void Free(const Fields& f) {
        if (!m_kept) return;
        const uint32_t size = m_kept->size;
        m_kept->size = uint32_t(Number(f, "free", size));
        m_rec.Begin(CONDUIT_CB_FreeLayer, Call<CONDUIT_CB_FreeLayer>(m_c, m_kept.get()));
        m_kept->size = size;
    }
    // The conduit's own parameters are read first, without a log entry, so fields the script does
    // not name go back unchanged. The version is cut to 16 bits.
    void SetParms(const Fields& f) {
        CEncodeParmsHolder parms;
        Call<CONDUIT_CB_GetEncodeParms>(m_c, parms.Get());
        if (f.count("version")) parms->version = uint16_t(Number(f, "version", 0));
        parms->size = uint32_t(Number(f, "size", parms->size));
        m_rec.Begin(CONDUIT_CB_SetEncodeParms, Call<CONDUIT_CB_SetEncodeParms>(m_c, parms.Get()));
        // The true size is restored before the holder is destroyed, whatever size the script sent.
        parms->size = SEncodeParms::kSize;
    }
    // The size can be set wrong on purpose, but the block always matches the count: guides=3
    // allocates three entries. With no guides nothing is allocated and an empty reference is
    // passed.
    void SetGrid(const Fields& f) {
        SGridGuideInfo grid{};
        grid.size = uint32_t(Number(f, "size", SGridGuideInfo::kSize));
        grid.guideCount = uint32_t(Number(f, "guides", 0));
        QMMBlock block;
        if (grid.guideCount) block = QMM_ALLOC(QMM_GHND, grid.guideCount * sizeof(SGuideEntry));
        grid.guides = block;  // the conduit takes its own reference
        m_rec.Begin(CONDUIT_CB_SetGridGuideInfo, Call<CONDUIT_CB_SetGridGuideInfo>(m_c, &grid));
    }
    // Blocks in the order nodes, dashes, then fill and stroke stops; each reference released.
    static void RecordPath(SRecordedCall& call, SPathData& path) {
        if (path.size != SPathData::kSize) call.problems.push_back("path size");
        ClearHeld(call, offsetof(SShapeData, path) + offsetof(SPathData, points));
        CRecorder::CopyBlock(call, path.points, size_t(path.pointCount) * sizeof(SPathNode), "nodes");
        TakeBlock(path.points);
        SStrokeFill& area = path.strokeFill;
        const size_t areaAt = offsetof(SShapeData, path) + offsetof(SPathData, strokeFill);
        ClearHeld(call, areaAt + offsetof(SStrokeFill, dashes));
        CRecorder::CopyBlock(call, area.dashes, size_t(area.dashCount) * sizeof(uint32_t), "dashes");
        TakeBlock(area.dashes);
        // Each paint is paired with its offset inside SStrokeFill, so the reference that is read
        // and the bytes that are cleared in the copy belong to the same paint.
        for (auto [paint, at] : {std::pair{&area.fill, offsetof(SStrokeFill, fill)},
                                 std::pair{&area.stroke, offsetof(SStrokeFill, stroke)}})
            RecordStops(call, paint->gradient, areaAt + at + offsetof(SShapePaint, gradient));
    }
    // The offset is that of the gradient within the recorded bytes. For shapes the references were
    // already cleared by RecordShape; for materials this is the only place that does it, since
    // Materials copies its record with no held parts. Both blocks are copied before their
    // references are released.
    static void RecordStops(SRecordedCall& call, SGradientPaint& gradient, size_t at) {
        CRecorder::CheckText(call, gradient.name, "material name");
        ClearHeld(call, at + offsetof(SGradientPaint, colorStops));
        ClearHeld(call, at + offsetof(SGradientPaint, opacityStops));
        CRecorder::CopyBlock(call, gradient.colorStops, size_t(gradient.colorStopCount) * sizeof(SColorStop),
                             "colour stops");
        CRecorder::CopyBlock(call, gradient.opacityStops,
                             size_t(gradient.opacityStopCount) * sizeof(STransparencyStop), "transparency stops");
        TakeBlock(gradient.colorStops);
        TakeBlock(gradient.opacityStops);
    }
    // An offset that does not fit in the copied bytes is ignored, so a shorter record is not
    // written past its end.
    static void ClearHeld(SRecordedCall& call, size_t offset) {
        if (offset + sizeof(void*) <= call.record.size()) std::memset(call.record.data() + offset, 0, sizeof(void*));
    }
    // Releases one reference and clears the field, so the same reference is not left in the record
    // for ReleaseShapeReferences to release again.
    static void TakeBlock(IBinAccessor*& block) {
        if (block) block->Release();
        block = nullptr;
    }
    // A count callback, recorded with the count as its record.
    template <uint32_t CountIndex>
    uint32_t Count() {
        uint32_t count = 0;
        CRecorder::CopyRecord(m_rec.Begin(CountIndex, Call<CountIndex>(m_c, &count)), count, {});
        return count;
    }
    void Materials() {
        const uint32_t count = Count<CONDUIT_CB_GetMaterialResourceCount>();
        // Asks one time more than the count states, so the answer past the last entry is recorded
        // as well: a count of 3 makes 4 calls. The loop does not stop at a failing result.
        for (uint32_t i = 0; i <= count && i < kMostLayers; ++i) {
            auto material = std::make_unique<SMaterialData>();
            material->size = SMaterialData::kSize;
            const int rc = Call<CONDUIT_CB_GetMaterialResource>(m_c, material.get());
            SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetMaterialResource, rc);
            CRecorder::CopyRecord(call, *material, {});
            CRecorder::CheckSize(call, *material);
            if (rc == 0)
                for (std::string& problem : CheckMaterialRecord(*material)) call.problems.push_back(std::move(problem));
            RecordStops(call, material->paint, offsetof(SMaterialData, paint));
        }
    }
    // Shared by both kinds of named resource. The callable lists a record's bands, and that order
    // becomes the order in the call's bands. As with the materials, one call beyond the count is
    // made.
    template <uint32_t CountIndex, uint32_t GetIndex, class Record, class Bands>
    void Resources(Bands bands) {
        const uint32_t count = Count<CountIndex>();
        for (uint32_t i = 0; i <= count && i < kMostLayers; ++i) {
            auto record = std::make_unique<Record>();
            record->size = Record::kSize;
            const int rc = Call<GetIndex>(m_c, record.get());
            SRecordedCall& call = m_rec.Begin(GetIndex, rc);
            std::vector<SHeldPart> held;
            // A band's place in the record is worked out from the two addresses, so the callable
            // must return pointers into the record it was given.
            for (CRowIteratorBands* band : bands(*record))
                held.push_back({size_t(reinterpret_cast<BYTE*>(band) - reinterpret_cast<BYTE*>(record.get())),
                                sizeof(CRowIteratorBands)});
            // Done by hand because CopyRecord takes a fixed list of held parts, while here the
            // list is built at run time.
            call.record.resize(sizeof(Record));
            std::memcpy(call.record.data(), static_cast<const void*>(record.get()), sizeof(Record));
            for (const SHeldPart& part : held) std::memset(call.record.data() + part.offset, 0, part.bytes);
            CRecorder::CheckSize(call, *record);
            CRecorder::CheckText(call, record->name, "resource name");
            for (CRowIteratorBands* band : bands(*record)) {
                CRecorder::CopyBand(call, *band, "resource");
                // No free callback is called for these resources, so each band is let go here,
                // after its pixels are copied.
                band->Detach();
            }
        }
    }
    void Named() {
        Resources<CONDUIT_CB_GetNamedResourceCount, CONDUIT_CB_GetNamedResource, SNamedResourceData>(
            [](SNamedResourceData& r) { return std::vector<CRowIteratorBands*>{&r.raster}; });
    }
    void NamedRaster() {
        Resources<CONDUIT_CB_GetNamedRasterResourceCount, CONDUIT_CB_GetNamedRasterResource, SNamedRasterResourceData>(
            [](SNamedRasterResourceData& r) { return std::vector<CRowIteratorBands*>{&r.colour, &r.alpha}; });
    }
    // The count, then GetNextAlphaChannel until a code (one more than the
    // count names), each freed as a module frees it.
    void Channels(bool fit) {
        const uint32_t count = Count<CONDUIT_CB_GetAlphaChannelCount>();
        // Unlike the resource loops this one ends at the first result other than 0. With a count
        // of 2 it makes at most 3 calls, the third normally being the one that ends it.
        for (uint32_t i = 0; i <= count && i < kMostLayers; ++i) {
            auto channel = std::make_unique<SAlphaChannelData>();
            channel->size = SAlphaChannelData::kSize;
            const int rc = Call<CONDUIT_CB_GetNextAlphaChannel>(m_c, fit, channel.get());
            SRecordedCall& call = m_rec.Begin(CONDUIT_CB_GetNextAlphaChannel, rc);
            RecordGreyRaster(call, *channel, channel->raster, channel->placement, "channel");
            if (rc == 0) CRecorder::CheckText(call, channel->name, "channel name");
            SRecordedCall& freed =
                m_rec.Begin(CONDUIT_CB_FreeAlphaChannel, Call<CONDUIT_CB_FreeAlphaChannel>(m_c, channel.get()));
            // FreeAlphaChannel is expected to detach the raster in the record. The finding goes to
            // the free call's entry, and the detach that follows happens either way.
            if (channel->raster.IsAttached()) freed.problems.push_back("channel: still attached after its free");
            channel->raster.Detach();
            if (rc != 0) break;
        }
    }
    // The mask is copied before the free call, which is made whatever GetSelectionMask answered.
    void Selection() {
        auto selection = std::make_unique<SSelectionMaskData>();
        selection->size = SSelectionMaskData::kSize;
        SRecordedCall& call =
            m_rec.Begin(CONDUIT_CB_GetSelectionMask, Call<CONDUIT_CB_GetSelectionMask>(m_c, selection.get()));
        RecordGreyRaster(call, *selection, selection->mask, selection->placement, "selection");
        m_rec.Begin(CONDUIT_CB_FreeSelectionMask, Call<CONDUIT_CB_FreeSelectionMask>(m_c, selection.get()));
        selection->mask.Detach();
    }
    // A channel or selection record: its raster 8-bit grey and of its rectangle's size.
    template <class Record>
    static void RecordGreyRaster(SRecordedCall& call, const Record& record, const CRowIteratorBands& raster,
                                 const RECT& placement, const char* what) {
        const size_t at = size_t(reinterpret_cast<const BYTE*>(&raster) - reinterpret_cast<const BYTE*>(&record));
        CRecorder::CopyRecord(call, record, {{at, sizeof(CRowIteratorBands)}});
        CRecorder::CheckSize(call, record);
        CRecorder::CopyBand(call, raster, what);
        if (!raster.IsAttached()) return;
        if (raster.GetPixelFormat() != eQPF_8BitGrey) call.problems.push_back(std::string(what) + ": not 8-bit grey");
        if (placement.right - placement.left != raster.GetWidth() ||
            placement.bottom - placement.top != raster.GetHeight())
            call.problems.push_back(std::string(what) + ": rectangle and image sizes differ");
    }
    static void DetachAll(SLayerData& layer) {
        for (CRowIteratorBands* band : {&layer.image, &layer.alpha, &layer.imageWithAlpha, &layer.mask}) band->Detach();
    }
    // Lets the bands go and drops the record without calling FreeLayer, so the log shows only the
    // free calls the script asked for.
    void ReleaseKept() {
        if (m_kept) DetachAll(*m_kept);
        m_kept.reset();
    }

    SConduit* m_c;
    CRecorder m_rec;
    // The record of the last layer line, null until the first one that is not a null call. It is
    // replaced by the next layer line without reuse and dropped when the player ends.
    std::unique_ptr<SLayerData> m_kept;
};

}  // namespace

// The rows are packed, so the offset is (y * width + x) * bytes: in a band 4 wide with 3 bytes per
// pixel, pixel 1,2 starts at (2 * 4 + 1) * 3 = 27. Coordinates outside the band, and pixels
// missing because a row could not be read, give an empty vector.
std::vector<uint8_t> SRecordedBand::Pixel(int32_t x, int32_t y) const {
    const size_t bytes = size_t(BytesPerPixel(EQPixelFormat(format)));
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * bytes;
    if (x < 0 || y < 0 || x >= width || y >= height || at + bytes > pixels.size()) return {};
    return std::vector<uint8_t>(pixels.begin() + long(at), pixels.begin() + long(at + bytes));
}

// The position counts from 0 and goes down only at calls with this index. With nth 1 the first
// match lowers it to 0 and the second is returned. Fewer matches give null. The pointer refers
// into the log, so it holds only while the log's calls are unchanged.
const SRecordedCall* SEncodeLog::Find(uint32_t index, size_t nth) const {
    for (const SRecordedCall& call : calls)
        if (call.index == index && nth-- == 0) return &call;
    return nullptr;
}

size_t SEncodeLog::Count(uint32_t index) const {
    size_t count = 0;
    for (const SRecordedCall& call : calls) count += call.index == index;
    return count;
}

// One line per problem in call order, each with its callback's index; an empty string means no
// check found anything.
std::string SEncodeLog::Problems() const {
    std::string all;
    for (const SRecordedCall& call : calls)
        for (const std::string& problem : call.problems) all += "callback " + std::to_string(call.index) + ": " + problem + "\n";
    return all;
}

// Returns 101 without a conduit and otherwise 0, even when callbacks refuse: their results and
// problems are in the log. An empty script plays a default sequence ending with all the layers.
// One player serves all lines, so a kept layer lasts until the end.
int PlayEncodeScript(const std::string& script, SConduit* conduit, SEncodeLog& log) {
    if (!conduit) return 101;
    CPlayer player(conduit, log);
    std::istringstream lines(script.empty() ? "header\ngrid\npalette\nparms\nformat\ncreator\nexif\niptc\nlayers\n" : script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        Fields f;
        std::vector<std::string> words;
        // A word is split at its first equals sign, so a later one stays in the value, and a
        // repeated key keeps its last value. The five bare words are flags; any other goes to the
        // list that setformat takes its number from.
        for (std::string w; in >> w;) {
            if (auto eq = w.find('='); eq != std::string::npos)
                f[w.substr(0, eq)] = w.substr(eq + 1);
            else if (w == "reuse" || w == "null" || w == "keep" || w == "shapes" || w == "fit")
                f[w] = "1";
            else
                words.push_back(w);
        }
        player.Run(verb, f, words);
    }
    return 0;
}
