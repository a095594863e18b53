// A format module made of bytes, against a flat write conduit. The first
// bytes choose the image and the set-up; then each step's first byte picks
// a write-side callback and the following bytes fill its record. What the
// conduit hands out (DIB and EXIF blocks, raster views) the script gives
// back or frees as a module must; palette records it may free twice or
// never, and records of others it may hand in.
#include "FlatWriteScript.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "ConduitRasterRecords.h"
#include "FileFormat.h"
#include "NexaMemory.h"
#include "SConduit.h"
#include "conduits/flatwrite/FlatWriteConduit.h"
#include "../ScriptBytes.h"

namespace {


// The formats the script's write list holds: kept depths, reductions,
// layered targets and the brush format.
constexpr uint32_t kFormats[] = {42, 3, 20, 26, 53, 2, 44, 45};
// Depths for the main image only; an alpha image is made as 8-bit grey whatever is picked here.
// The entry is chosen by the input byte modulo the length, so adding or reordering entries changes
// what stored inputs mean.
constexpr EQPixelFormat kDepths[] = {eQPF_8BitIndexed, eQPF_8BitGrey, eQPF_24BitRGB, eQPF_32BitRGBA, eQPF_4Bit,
                                     eQPF_1Bit};

// A size field: right most of the time, one off or anything otherwise.
template <class Record>
uint32_t SizeField(CScriptBytes& in) {
    // Of the 256 byte values, 200 give the right size and 28 one less; the other 28 take four more
    // bytes as the size itself. Byte 210, for example, gives kSize - 1.
    const uint8_t choice = in.Byte();
    if (choice < 200) return Record::kSize;
    if (choice < 228) return Record::kSize - 1;
    return in.Take<uint32_t>();
}

// The palette's 64 bytes are read for every depth, before Create is tried. When Create fails the
// image comes back without its rows filled, and RunFlatWriteScript finds out through IsAttached.
CRowIteratorBands Image(CScriptBytes& in, EQPixelFormat format, LONG width, LONG height) {
    CRowIteratorBands image;
    RGBQUAD palette[16];
    in.Bytes(palette, sizeof palette);
    const int colours = 1 + in.Byte() % 16;
    if (image.Create(width, height, format, nullptr, reinterpret_cast<const BYTE*>(palette), colours).Take())
        return image;
    FillRows(in, image);
    return image;
}

// Copies the rows end to end, for comparing the image before and after a run. A row that can't be
// fetched is left out, so one that can be read in only one of the two copies makes their lengths
// differ.
std::vector<uint8_t> Pixels(const CRowIterator& image) {
    std::vector<uint8_t> bytes;
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        if (image.GetRow(row, y).Take()) continue;
        bytes.insert(bytes.end(), row, row + image.GetBytesPerRow());
        image.ReleaseRow(y);
    }
    return bytes;
}

template <uint32_t I, class... Args>
QiroErrorCode Call(SConduit* conduit, Args... args) {
    typename ConduitCallbackOf<I>::type callback;
    // Callbacks are fetched from the conduit's record as a module would: 8-byte slots that begin
    // 40 bytes in, so index 3 is read at offset 64. A change to the record's head or to the
    // pointer size breaks this.
    std::memcpy(&callback, reinterpret_cast<uint8_t*>(conduit) + 40 + 8 * I, sizeof callback);
    // A bool callback has no error to take, so its answer becomes 1 or 0; other results give up
    // their code through Take.
    if constexpr (std::is_same_v<decltype(callback(conduit->Handle(), args...)), bool>) {
        return callback(conduit->Handle(), args...) ? 1 : 0;
    } else {
        return callback(conduit->Handle(), args...).Take();
    }
}

// The handle is cleared after the free, so a second call on the same variable does nothing.
void FreeBlock(QMMBlock& block) {
    if (block) QMM_FREE(block);
    block = QMM_NULL;
}

// What a module holds between its calls.
struct SModule {
    // These records outlast a step, which lets a later step free one again, or fill it while it
    // still holds an earlier palette.
    SPaletteData palettes[2]{};
    QMMBlock foreign;
};

void Step(CScriptBytes& in, SConduit* conduit, SModule& module) {
    switch (in.Byte() % 16) {
    case 0: {  // into either record, over what it held
        SPaletteData& palette = module.palettes[in.Byte() & 1];
        palette.size = SizeField<SPaletteData>(in);
        Call<CONDUIT_CB_GetPalette>(conduit, &palette);
        break;
    }
    case 1:  // once, twice or never
        Call<CONDUIT_CB_FreePalette>(conduit, &module.palettes[in.Byte() & 1]);
        break;
    case 2: {  // somebody else's block
        // Allocated on the first visit and kept for later ones, 4 to 32 bytes long. The size byte
        // is read only when the block is made.
        if (!module.foreign) module.foreign = QMM_ALLOC(QMM_GHND, 4u * (1 + in.Byte() % 8));
        // The number beside the block comes straight from the input and need not fit its length.
        // The block stays the module's own: RunFlatWriteScript frees it once the conduit is gone.
        SPaletteData theirs{SPaletteData::kSize, {}, module.foreign, in.Take<uint32_t>(), {}};
        Call<CONDUIT_CB_FreePalette>(conduit, &theirs);
        break;
    }
    case 3: {
        QMMBlock dib;
        Call<CONDUIT_CB_GetCompositeDib>(conduit, &dib);
        FreeBlock(dib);
        break;
    }
    case 4: {
        QMMBlock dib, alpha;
        Call<CONDUIT_CB_GetCompositeDibWithAlpha>(conduit, &dib, &alpha);
        FreeBlock(dib);
        FreeBlock(alpha);
        break;
    }
    case 5: {
        CRowIteratorBands image, alpha;
        if (in.Byte() & 1)
            Call<CONDUIT_CB_GetCompositeImage>(conduit, &image);
        else
            Call<CONDUIT_CB_GetCompositeImageWithAlpha>(conduit, &image, &alpha);
        break;
    }
    case 6: {  // again and again, handed back or not
        SLayerData layer{};
        layer.size = SizeField<SLayerData>(in);
        Call<CONDUIT_CB_GetLayer>(conduit, &layer);
        // An odd byte hands the layer back. After an even one, the next GetLayer comes while this
        // layer was never returned.
        if (in.Byte() & 1) Call<CONDUIT_CB_FreeLayer>(conduit, &layer);
        layer.image.Detach();
        break;
    }
    case 7: {
        SThumbnailData thumbnail{};
        thumbnail.size = SizeField<SThumbnailData>(in);
        Call<CONDUIT_CB_GetThumbnail>(conduit, &thumbnail);
        // Called whatever GetThumbnail answered, so the conduit also gets back a record it may
        // have refused to fill.
        Call<CONDUIT_CB_FreeThumbnail>(conduit, &thumbnail);
        thumbnail.image.Detach();
        break;
    }
    case 8: {
        SGraphicAttributes header{};
        header.size = SizeField<SGraphicAttributes>(in);
        Call<CONDUIT_CB_GetGraphicAttributes>(conduit, &header);
        break;
    }
    case 9: {
        SGridGuideInfo grid{};
        // Fills the fields ahead of guides from the input; guides and what follows stay zero. The
        // size is set afterwards, since these bytes would overwrite it.
        in.Bytes(&grid, offsetof(SGridGuideInfo, guides));
        grid.size = SizeField<SGridGuideInfo>(in);
        if (in.Byte() & 1)
            Call<CONDUIT_CB_SetGridGuideInfo>(conduit, &grid);
        else
            Call<CONDUIT_CB_GetGridGuideInfo>(conduit, &grid);
        break;
    }
    case 10: {
        CEncodeParmsHolder parms;
        Call<CONDUIT_CB_GetEncodeParms>(conduit, parms.Get());
        // Keeps the low 16 bits, so the quality can be negative: 0x00018000 becomes -32768.
        parms->quality = int16_t(in.Take<uint32_t>());
        parms->size = SizeField<SEncodeParms>(in);
        Call<CONDUIT_CB_SetEncodeParms>(conduit, parms.Get());
        // The true size is put back before the holder is destroyed, so that it doesn't end its
        // life with the script's size.
        parms->size = SEncodeParms::kSize;
        break;
    }
    case 11: {
        uint32_t format = kFormats[in.Byte() % std::size(kFormats)];
        Call<CONDUIT_CB_SetFileFormat>(conduit, format);
        Call<CONDUIT_CB_GetFileFormat>(conduit, &format);
        break;
    }
    case 12: {
        SCreatorInfo creator{};
        creator.size = SizeField<SCreatorInfo>(in);
        Call<CONDUIT_CB_GetCreatorInfo>(conduit, &creator);
        break;
    }
    case 13: {
        QMMBlock exif;
        Call<CONDUIT_CB_GetExifBlock>(conduit, &exif);
        FreeBlock(exif);
        CIPTC* iptc = nullptr;
        Call<CONDUIT_CB_GetIptcInfo>(conduit, &iptc);
        break;
    }
    case 14: {  // counts, empty enumerations and queries
        uint32_t count = 0;
        Call<CONDUIT_CB_GetAlphaChannelCount>(conduit, &count);
        Call<CONDUIT_CB_GetNamedResourceCount>(conduit, &count);
        Call<CONDUIT_CB_GetShape>(conduit, static_cast<SShapeData*>(nullptr));
        Call<CONDUIT_CB_WantsCompositeImage>(conduit);
        Call<CONDUIT_CB_HasThumbnailSpecs>(conduit);
        break;
    }
    default:  // missing records
        Call<CONDUIT_CB_GetPalette>(conduit, static_cast<SPaletteData*>(nullptr));
        Call<CONDUIT_CB_GetLayer>(conduit, static_cast<SLayerData*>(nullptr));
        Call<CONDUIT_CB_GetThumbnail>(conduit, static_cast<SThumbnailData*>(nullptr));
        Call<CONDUIT_CB_GetCompositeDib>(conduit, static_cast<QMMBlock*>(nullptr));
        break;
    }
}

}  // namespace

// The order and number of bytes read here define the input format; moving a read changes the
// meaning of every stored input.
int RunFlatWriteScript(const uint8_t* data, size_t size) {
    CScriptBytes in(data, size);
    CFileFormat list;
    if (list.InitializeList().Take()) return 0;
    for (uint32_t id : kFormats)
        list.AddFormat(EQiroFileFormats(id), FFMT_TYPE_STANDARD, FFMT_SUPPORT_BOTH, false, false, u"Fuzz", u"",
                       u"fz", u"", nullptr, false)
            .Take();

    const EQPixelFormat depth = kDepths[in.Byte() % std::size(kDepths)];
    // Each side is 1 to 12 pixels, the width's byte being read first.
    const LONG width = 1 + in.Byte() % 12, height = 1 + in.Byte() % 12;
    CRowIteratorBands image = Image(in, depth, width, height);
    if (!image.IsAttached()) return 0;
    const std::vector<uint8_t> before = Pixels(image);
    const uint8_t options = in.Byte();
    CRowIteratorBands alpha;
    // Bit 0 asks for an alpha image, and without bit 1 it is one pixel too wide. Bit 2 passes the
    // thumbnail specifications and bit 3 the image info. Options 5 thus gives a mismatched alpha
    // and specifications, but no info.
    if (options & 1) alpha = Image(in, eQPF_8BitGrey, (options & 2) ? width : width + 1, height);
    SThumbnailSpecs specs{};
    specs.dib.size = SDibSpecs::kSize;
    specs.dib.width = 1 + in.Byte() % 8;
    specs.dib.height = 1 + in.Byte() % 8;
    specs.dib.bitsPerPixel = (in.Byte() & 1) ? 24 : 8;
    CEncodeParmsHolder parms{EQiroFileFormats(kFormats[in.Byte() % std::size(kFormats)])};
    SImageInfo info;
    info.attributes.unit = in.Byte() % 4;
    info.encodeParms.compression = in.Byte() % 12;
    parms->compression = info.encodeParms.compression;

    // Counted once the images, list and parameters exist. They all live past the second count, so
    // their blocks cancel out and only those of the run can make a difference.
    const size_t liveBefore = QMM_GetStats().liveBlocks;
    {
        // Declared outside the conduit's scope so that the conduit is destroyed first, while the
        // module's palettes and foreign block still exist.
        SModule module;
        {
            CFlatWriteConduit conduit;
            if (conduit.SetUp(&list, parms.Get(), &image, alpha.IsAttached() ? &alpha : nullptr,
                              (options & 4) ? &specs : nullptr, nullptr, false, (options & 8) ? &info : nullptr)
                    .Take() == 0) {
                // At most 64 steps are run, however long the input. A refused set-up skips them,
                // but the checks below still apply.
                for (int steps = 0; in.More() && steps < 64; ++steps) Step(in, conduit.GetConduit(), module);
            }
        }
        FreeBlock(module.foreign);
    }
    // Whatever the module did, the caller's image is as it was and every
    // block the conduit made is gone with it.
    if (Pixels(image) != before) __builtin_trap();
    // Fewer blocks than before trap as well, which shows a block freed that was there before the
    // run.
    if (QMM_GetStats().liveBlocks != liveBefore) __builtin_trap();
    return 0;
}
