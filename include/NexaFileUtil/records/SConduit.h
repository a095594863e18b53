// SConduit: the 712-byte record of plain callbacks through which a format
// module exchanges one image or one layered document with the host.
//
// A module finds callback i at byte 40 + 8 * i, tests it for null and calls it
// with the handle, the address of byte 8 (the kind tag, followed by the
// owning conduit). Value callbacks answer a bool (false for a bad handle);
// error callbacks answer a CErrorAutoThrow holding only a code (101 for a bad
// handle). On this ABI a CErrorAutoThrow result travels through a hidden
// pointer passed first, ahead of the handle.
//
// NEXA_CONDUIT_OPERATIONS lists the 84 operations in the conduit's declaration
// order with their callback index; everything else here is made from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "NexaErrorCodes.h"
#include "NexaMemory.h"

// Turns one list of operations into the whole callback interface of a conduit: an index
// enumeration, a function-pointer type for each operation, a trait from index to type, and the
// record whose table holds the pointers. Callers go from an index through the trait to a typed
// pointer, test it for null, and call it with the handle, which is the address of the tag inside
// the record. The callback can get from that address to the owner stored 8 bytes further on. List,
// count and record size depend on each other and must change together, and an index that modules
// already use has to keep its meaning.
class CRowIteratorBands;
class CIPTC;
// The operation signatures use these types through pointers alone, so declaring the names is
// enough here. Code that fills or reads one of the records has to include its definition itself.
struct SAlphaChannelData;
struct SCreatorInfo;
struct SDibSpecs;
struct SEncodeParms;
struct SGraphicAttributes;
struct SGridGuideInfo;
struct SLayerData;
struct SMaterialData;
struct SNamedRasterResourceData;
struct SNamedResourceData;
struct SOpenOptions;
struct SPaletteData;
struct SSelectionMaskData;
struct SShapeData;
struct SThumbnailData;

// The handle every callback receives: the address of SConduit::magic.
typedef void* CONDUIT_HANDLE;

// X(index, name, result, (parameters)); result is bool for a value callback
// and CErrorAutoThrow for an error callback.
#define NEXA_CONDUIT_OPERATIONS(X)                                                                  \
    X(0, WantsAlphaChannels, bool, ())                                                              \
    X(4, QueryAlphaOption, bool, ())                                                                \
    X(1, WantsImage, bool, ())                                                                      \
    X(6, HasThumbnailTarget, bool, ())                                                              \
    X(7, WantsFlatImage, bool, ())                                                                  \
    X(2, WantsMetadata, bool, ())                                                                   \
    X(3, WantsExif, bool, ())                                                                       \
    X(8, WantsVectorImport, bool, ())                                                               \
    X(9, GetEncodeFlag53, bool, ())                                                                 \
    X(42, ShowImportOptions, bool, ())                                                              \
    X(38, GetEncodeValue32, CErrorAutoThrow, (uint32_t * value))                                    \
    X(18, ReservedQuery, bool, ())                                                                  \
    X(13, IsVornelDataOnly, bool, ())                                                               \
    X(12, HasThumbnailSpecs, bool, ())                                                              \
    X(10, WantsCompositeImage, bool, ())                                                            \
    X(11, IsVectorExport, bool, ())                                                                 \
    X(81, HasHighBitDepthLayer, bool, ())                                                           \
    X(56, SetGraphicAttributes, CErrorAutoThrow, (const SGraphicAttributes* attributes))            \
    X(54, SetGridGuideInfo, CErrorAutoThrow, (SGridGuideInfo * info))                               \
    X(49, SetCreatorInfo, CErrorAutoThrow, (const SCreatorInfo* info))                              \
    X(50, SetIptcInfo, CErrorAutoThrow, (const CIPTC* iptc))                                        \
    X(51, SetExifBlock, CErrorAutoThrow, (QMMBlock * block))                                        \
    X(52, SetEncodeParms, CErrorAutoThrow, (const SEncodeParms* parms))                             \
    X(55, SetFileFormat, CErrorAutoThrow, (uint32_t format))                                        \
    X(44, SetPalette, CErrorAutoThrow, (const SPaletteData* palette))                               \
    X(67, AddSelectionMask, CErrorAutoThrow, (SSelectionMaskData * mask))                           \
    X(69, NotifyGraphic, CErrorAutoThrow, ())                                                       \
    X(53, ReapplyDocumentInfo, CErrorAutoThrow, (bool value))                                       \
    X(58, AddLayer, CErrorAutoThrow, (SLayerData * layer))                                          \
    X(45, SetCompositeDib, CErrorAutoThrow, (QMMBlock * dib))                                       \
    X(46, SetCompositeDibWithAlpha, CErrorAutoThrow, (QMMBlock * dib, QMMBlock * alpha))            \
    X(47, SetCompositeImage, CErrorAutoThrow, (CRowIteratorBands * image))                          \
    X(48, SetCompositeImageWithAlpha, CErrorAutoThrow, (CRowIteratorBands * image, CRowIteratorBands * alpha)) \
    X(66, SetLayerCount, CErrorAutoThrow, (uint16_t count))                                         \
    X(59, AddRasterLayerDib, CErrorAutoThrow, (QMMBlock * dib))                                     \
    X(60, AddRasterLayerImage, CErrorAutoThrow, (CRowIteratorBands * image))                        \
    X(61, AddRasterLayerDibWithAlpha, CErrorAutoThrow, (QMMBlock * dib, QMMBlock * alpha))          \
    X(62, AddShape, CErrorAutoThrow, (SShapeData * shape))                                          \
    X(5, EndShapeLayer, CErrorAutoThrow, ())                                                        \
    X(27, GetThumbnailSpecs, CErrorAutoThrow, (SDibSpecs * specs))                                  \
    X(77, IsThumbnailSizeAcceptable, bool, (const SDibSpecs* offered, const SDibSpecs* image))      \
    X(68, SetEmbeddedThumbnail, CErrorAutoThrow, (SThumbnailData * thumbnail))                      \
    X(43, SetImageInfoValue, CErrorAutoThrow, (uint32_t value))                                     \
    X(57, AddAlphaChannel, CErrorAutoThrow, (SAlphaChannelData * channel))                          \
    X(63, AddMaterialResource, CErrorAutoThrow, (SMaterialData * material))                         \
    X(64, AddNamedResource, CErrorAutoThrow, (SNamedResourceData * resource))                       \
    X(65, AddNamedRasterResource, CErrorAutoThrow, (SNamedRasterResourceData * resource))           \
    X(19, GetPalette, CErrorAutoThrow, (SPaletteData * palette))                                    \
    X(71, FreePalette, CErrorAutoThrow, (SPaletteData * palette))                                   \
    X(20, GetCompositeDib, CErrorAutoThrow, (QMMBlock * dib))                                       \
    X(21, GetCompositeDibWithAlpha, CErrorAutoThrow, (QMMBlock * dib, QMMBlock * alpha))            \
    X(22, GetCompositeImage, CErrorAutoThrow, (CRowIteratorBands * image))                          \
    X(23, GetCompositeImageWithAlpha, CErrorAutoThrow, (CRowIteratorBands * image, CRowIteratorBands * alpha)) \
    X(75, ResetLayerEnumeration, CErrorAutoThrow, ())                                               \
    X(33, GetLayer, CErrorAutoThrow, (SLayerData * layer))                                          \
    X(72, FreeLayer, CErrorAutoThrow, (SLayerData * layer))                                         \
    X(34, GetShape, CErrorAutoThrow, (SShapeData * shape))                                          \
    X(41, GetThumbnail, CErrorAutoThrow, (SThumbnailData * thumbnail))                              \
    X(74, FreeThumbnail, CErrorAutoThrow, (SThumbnailData * thumbnail))                             \
    X(17, GetAlphaChannelCount, CErrorAutoThrow, (uint32_t * count))                                \
    X(39, GetFirstAlphaChannel, CErrorAutoThrow, (bool take, SAlphaChannelData* channel))           \
    X(32, GetNextAlphaChannel, CErrorAutoThrow, (bool take, SAlphaChannelData* channel))            \
    X(70, FreeAlphaChannel, CErrorAutoThrow, (SAlphaChannelData * channel))                         \
    X(76, ResetAlphaChannelEnumeration, CErrorAutoThrow, ())                                        \
    X(40, GetSelectionMask, CErrorAutoThrow, (SSelectionMaskData * mask))                           \
    X(73, FreeSelectionMask, CErrorAutoThrow, (SSelectionMaskData * mask))                          \
    X(31, GetGraphicAttributes, CErrorAutoThrow, (SGraphicAttributes * attributes))                 \
    X(29, GetGridGuideInfo, CErrorAutoThrow, (SGridGuideInfo * info))                               \
    X(28, GetEncodeParms, CErrorAutoThrow, (SEncodeParms * parms))                                  \
    X(30, GetFileFormat, CErrorAutoThrow, (uint32_t * format))                                      \
    X(24, GetCreatorInfo, CErrorAutoThrow, (SCreatorInfo * info))                                   \
    X(25, GetExifBlock, CErrorAutoThrow, (QMMBlock * block))                                        \
    X(26, GetIptcInfo, CErrorAutoThrow, (CIPTC * *iptc))                                            \
    X(78, GetOpenOptions, CErrorAutoThrow, (SOpenOptions * options))                                \
    X(79, SetOpenOptions, CErrorAutoThrow, (const SOpenOptions* options))                           \
    X(80, AttachOpenOptions, CErrorAutoThrow, (SOpenOptions * options))                             \
    X(14, GetMaterialResourceCount, CErrorAutoThrow, (uint32_t * count))                            \
    X(15, GetNamedResourceCount, CErrorAutoThrow, (uint32_t * count))                               \
    X(16, GetNamedRasterResourceCount, CErrorAutoThrow, (uint32_t * count))                         \
    X(35, GetMaterialResource, CErrorAutoThrow, (SMaterialData * material))                         \
    X(36, GetNamedResource, CErrorAutoThrow, (SNamedResourceData * resource))                       \
    X(37, GetNamedRasterResource, CErrorAutoThrow, (SNamedRasterResourceData * resource))           \
    X(82, SetImageInfoString1, CErrorAutoThrow, (const char* text))                                 \
    X(83, SetImageInfoString2, CErrorAutoThrow, (const char* text))

// Puts the handle in front of an operation's own parameters. The list keeps each parameter list in
// parentheses, so its commas do not split the arguments of X, and those same parentheses become
// this macro's call. For () the result is (CONDUIT_HANDLE handle), because __VA_OPT__ drops the
// comma when nothing follows; for (uint32_t format) it is (CONDUIT_HANDLE handle, uint32_t
// format).
#define NEXA_CONDUIT_HANDLE_PARAMS(...) (CONDUIT_HANDLE handle __VA_OPT__(, ) __VA_ARGS__)

// Callback indices: CONDUIT_CB_<operation>.
enum EConduitCallback : uint32_t {
// The index is assigned explicitly because the list does not run in index order: its second entry,
// QueryAlphaOption, is 4 and its third, WantsImage, is 1. Implicit numbering would send calls to
// the wrong slots.
#define NEXA_CONDUIT_INDEX(index, name, result, params) CONDUIT_CB_##name = index,
    // The indices cover 0 to 83 without a gap, and the count below is a literal, not derived from
    // the list. A new operation at index 84 needs the count raised to 85, which also grows the
    // record by 8 bytes.
    NEXA_CONDUIT_OPERATIONS(NEXA_CONDUIT_INDEX)
#undef NEXA_CONDUIT_INDEX
    CONDUIT_CALLBACK_COUNT = 84,
};

// One function-pointer type per callback: PFNConduitCallback<operation>.
#define NEXA_CONDUIT_TYPE(index, name, result, params) typedef result(*PFNConduitCallback##name) NEXA_CONDUIT_HANDLE_PARAMS params;
// SetFileFormat, for instance, yields PFNConduitCallbackSetFileFormat, a pointer to a function
// that takes (CONDUIT_HANDLE handle, uint32_t format) and returns CErrorAutoThrow.
NEXA_CONDUIT_OPERATIONS(NEXA_CONDUIT_TYPE)
#undef NEXA_CONDUIT_TYPE

// The type a table slot is stored as; cast to the slot's own type to call it.
typedef void (*PFNConduitCallback)();

// The callback type of index I.
template <uint32_t I>
struct ConduitCallbackOf;
// The specialisation needs only the index and the name, since the typedef made above already
// carries the result and parameters.
#define NEXA_CONDUIT_TRAIT(index, name, result, params) \
    template <>                                         \
    struct ConduitCallbackOf<index> {                   \
        typedef PFNConduitCallback##name type;          \
    };
// Two operations with the same index would define the same specialisation twice and stop the build
// here; the enumeration alone would accept the duplicate. The general template stays undefined, so
// an index outside the list has no type and does not compile either.
NEXA_CONDUIT_OPERATIONS(NEXA_CONDUIT_TRAIT)
#undef NEXA_CONDUIT_TRAIT

constexpr uint32_t kConduitMagic = 0xFF0C8680u;

// A 40-byte header followed by the callback table. Modules address it by byte offset, so members
// may not be reordered, resized or given virtual functions. No member has an initialiser: whoever
// creates the record must fill the header and set the slots it does not offer to null, or a
// module's null test would pass on garbage.
struct SConduit {
    // 40 header bytes plus 84 pointers of 8 bytes: 40 + 672 = 712.
    static constexpr uint32_t kSize = 712;

    uint32_t size;
    // Keeps the tag at byte 8; without these bytes it would move to byte 4 and the handle with it.
    uint8_t reserved4[4];
    // The handle points at this word, not at the start of the record. Seen from the handle, the
    // owner is therefore at +8 and the callback table at +32.
    uint32_t magic;  // kConduitMagic while the conduit lives
    // Spells out the gap that the 8-byte alignment of the following pointer would create anyway.
    uint8_t reserved12[4];
    void* owner;  // the conduit object that embeds this record
    void* reserved24;
    void* reserved32;
    // Indexed by CONDUIT_CB_ values, not by position in the list. SetFileFormat has index 55, so
    // its slot is at byte 40 + 8 * 55 = 480.
    PFNConduitCallback callbacks[CONDUIT_CALLBACK_COUNT];

    // The handle points into this very record, so it is valid only while the record exists at this
    // address. A byte copy of the record has a different handle but still names the same owner.
    CONDUIT_HANDLE Handle() noexcept { return &magic; }

    // The typed callback of index I, or null when the conduit offers none.
    template <uint32_t I>
    typename ConduitCallbackOf<I>::type Callback() const noexcept {
        // Slots share one generic pointer type, and calling through that type would be undefined;
        // the cast restores the signature the list gives for I. It must match the type of the
        // function that was stored, which the compiler cannot check. A null slot stays null
        // through the cast, so callers test the result before calling it.
        return reinterpret_cast<typename ConduitCallbackOf<I>::type>(callbacks[I]);
    }
};
// Fails the build if the callback count or pointer size changes without the layout being
// reconsidered; with 4-byte pointers the table alone would shrink to 336 bytes.
static_assert(sizeof(SConduit) == 712);
// These two offsets fix the distance of 8 bytes between handle and owner.
static_assert(offsetof(SConduit, magic) == 8 && offsetof(SConduit, owner) == 16);
static_assert(offsetof(SConduit, reserved24) == 24 && offsetof(SConduit, reserved32) == 32);
// The base of the 40 + 8 * i rule: a shift here would make every module lookup read the wrong
// slot.
static_assert(offsetof(SConduit, callbacks) == 40);
