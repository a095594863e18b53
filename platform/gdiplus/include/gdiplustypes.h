// Types of the imaging stand-in: statuses, pixel formats, codec records,
// locked-bits and palette records, encoder parameters. Numeric values are the
// platform's published ones, since callers store and compare them.
#pragma once
#include "guiddef.h"
#include "wingdi.h"
#include "wintypes.h"

namespace Gdiplus {

// Declares the values and records that pass between callers and the flat functions. A pixel format
// packs its depth and its traits into one number, which the three small helpers take apart.
// Palettes and encoder parameters end in a one-element array that stands for a longer tail, so
// their byte size depends on a count. The layouts and numbers are shared with callers, so changing
// either breaks code built against them.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    GdiplusNotInitialized = 18,
};
// The same type under a second name, so results pass between the wrappers and the flat functions
// without a cast.
typedef Status GpStatus;

typedef float REAL;
// Alpha is in the top byte, then red, green and blue: opaque red is 0xFFFF0000. On a little-endian
// machine the bytes lie in memory as blue, green, red, alpha.
typedef DWORD ARGB;
typedef INT PixelFormat;

// Bits 8 to 15 hold the bits per pixel; the high bits are flags.
constexpr PixelFormat PixelFormatIndexed = 0x00010000;
constexpr PixelFormat PixelFormatGDI = 0x00020000;
constexpr PixelFormat PixelFormatAlpha = 0x00040000;
constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
constexpr PixelFormat PixelFormatExtended = 0x00100000;
constexpr PixelFormat PixelFormatCanonical = 0x00200000;
constexpr PixelFormat PixelFormatUndefined = 0;
// Worked out: 0x0003 in the high half is indexed plus GDI, and the 0x01 above the lowest byte is
// one bit per pixel.
constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat16bppGrayScale = 0x00101004;
constexpr PixelFormat PixelFormat16bppRGB555 = 0x00021005;
constexpr PixelFormat PixelFormat16bppRGB565 = 0x00021006;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
// The high half 0x0026 is canonical, alpha and GDI together; 0x20 is 32 bits.
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
// Carries both the alpha and the premultiplied flag, so IsAlphaPixelFormat is true for it too.
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;
constexpr PixelFormat PixelFormat48bppRGB = 0x0010300C;
constexpr PixelFormat PixelFormat64bppARGB = 0x0034400D;

// For 24bppRGB, 0x00021808 shifted right by 8 is 0x218, and the mask leaves 0x18, which is 24. The
// undefined format gives 0, which the flat functions use to reject it.
constexpr UINT GetPixelFormatSize(PixelFormat format) { return (UINT(format) >> 8) & 0xFF; }
constexpr bool IsIndexedPixelFormat(PixelFormat format) { return (format & PixelFormatIndexed) != 0; }
constexpr bool IsAlphaPixelFormat(PixelFormat format) { return (format & PixelFormatAlpha) != 0; }

// Bits that are combined. ImageFlagsHasRealDPI tells the bitmap writer that the resolution came
// from the source; without it the writer stores 0 for the density.
enum ImageFlags : UINT {
    ImageFlagsNone = 0,
    ImageFlagsScalable = 0x0001,
    ImageFlagsHasAlpha = 0x0002,
    ImageFlagsColorSpaceRGB = 0x0010,
    ImageFlagsColorSpaceCMYK = 0x0020,
    ImageFlagsColorSpaceGRAY = 0x0040,
    ImageFlagsHasRealDPI = 0x1000,
    ImageFlagsHasRealPixelSize = 0x2000,
    ImageFlagsReadOnly = 0x00010000,
};

enum PaletteFlags : UINT { PaletteFlagsHasAlpha = 1, PaletteFlagsGrayScale = 2, PaletteFlagsHalftone = 4 };

// Entries is the start of Count values. The size to allocate is 8 + 4 * Count bytes, so 256
// colours need 1032; ask GdipGetImagePaletteSize instead of using sizeof.
struct ColorPalette {
    UINT Flags;
    UINT Count;
    ARGB Entries[1];
};

// Bits that can be combined. With ImageLockModeUserInputBuf the caller supplies the memory, and
// the flat lock function then accepts reading only.
enum ImageLockMode : UINT { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

// Normally filled in by the lock call. With ImageLockModeUserInputBuf, Scan0 and Stride are inputs
// that must be set beforehand.
struct BitmapData {
    UINT Width;
    UINT Height;
    INT Stride;  // bytes from one row to the next; negative for bottom-up memory
    Gdiplus::PixelFormat PixelFormat;
    void* Scan0;  // the top row
    UINT_PTR Reserved;
};

struct Rect {
    INT X, Y, Width, Height;
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };

enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };

// The codec list copies string pointers from the format table into this record, so the caller
// frees its array but not the strings.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

enum ImageCodecFlags : DWORD {
    ImageCodecFlagsEncoder = 0x1,
    ImageCodecFlagsDecoder = 0x2,
    ImageCodecFlagsSupportBitmap = 0x4,
    ImageCodecFlagsSupportVector = 0x8,
    ImageCodecFlagsBuiltin = 0x10000,
};

// The flat save function looks only at parameters of type Long and passes over the others as if
// they were absent.
enum EncoderParameterValueType : ULONG {
    EncoderParameterValueTypeByte = 1,
    EncoderParameterValueTypeASCII = 2,
    EncoderParameterValueTypeShort = 3,
    EncoderParameterValueTypeLong = 4,
};

// Value points to NumberOfValues items of the given type. Saving reads the first one as a ULONG,
// so the memory must stay valid during the call.
struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void* Value;
};

// Parameter is the start of Count records, so more than one needs a larger allocation than sizeof
// gives.
struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];
};

enum EncoderValue : ULONG {
    EncoderValueCompressionLZW = 2,
    EncoderValueCompressionCCITT3 = 3,
    EncoderValueCompressionCCITT4 = 4,
    EncoderValueCompressionRle = 5,
    EncoderValueCompressionNone = 6,
    EncoderValueTransformRotate90 = 13,
    EncoderValueTransformRotate180 = 14,
    EncoderValueTransformRotate270 = 15,
    EncoderValueTransformFlipHorizontal = 16,
    EncoderValueTransformFlipVertical = 17,
};

// Encoder parameter categories.
constexpr GUID EncoderQuality = MakeGuid("{1d5be4b5-fa4a-452d-9cdd-5db35105e7eb}");
constexpr GUID EncoderCompression = MakeGuid("{e09d739d-ccd4-44ee-8eba-3fbf8be4fc58}");
// Its value is one of the EncoderValueTransform numbers, and saving accepts it only from JPEG data
// to the JPEG encoder.
constexpr GUID EncoderTransformation = MakeGuid("{8d0eb2d1-a58e-4ea8-aa14-108074b7b6f9}");

// Raw formats (the file format an image was read from).
constexpr GUID ImageFormatMemoryBMP = MakeGuid("{6e3c0a01-5b2f-4d1e-9a40-7c1f00000001}");
constexpr GUID ImageFormatBMP = MakeGuid("{6e3c0a01-5b2f-4d1e-9a40-7c1f00000002}");
constexpr GUID ImageFormatEMF = MakeGuid("{6e3c0a01-5b2f-4d1e-9a40-7c1f00000003}");
constexpr GUID ImageFormatWMF = MakeGuid("{6e3c0a01-5b2f-4d1e-9a40-7c1f00000004}");
constexpr GUID ImageFormatJPEG = MakeGuid("{6e3c0a01-5b2f-4d1e-9a40-7c1f00000005}");
constexpr GUID ImageFormatPNG = MakeGuid("{6e3c0a01-5b2f-4d1e-9a40-7c1f00000006}");
constexpr GUID ImageFormatGIF = MakeGuid("{6e3c0a01-5b2f-4d1e-9a40-7c1f00000007}");
constexpr GUID ImageFormatTIFF = MakeGuid("{6e3c0a01-5b2f-4d1e-9a40-7c1f00000008}");

typedef BOOL (*GetThumbnailImageAbort)(void* callbackData);
typedef BOOL (*DrawImageAbort)(void* callbackData);

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Opaque objects of the flat interface.
class GpImage;
class GpBitmap;
class GpGraphics;
class GpImageAttributes;
class GpMetafile;

// The placeable header a Windows metafile file starts with (key 0x9AC6CDD7),
// in metafile units, `Inch` of them to the inch.
#pragma pack(push, 2)
struct PWMFRect16 {
    SHORT Left, Top, Right, Bottom;
};
// BoundingBox divided by Inch gives the size: a box 2880 units wide with Inch 1440 is two inches.
struct WmfPlaceableFileHeader {
    UINT Key;
    SHORT Hmf;
    PWMFRect16 BoundingBox;
    SHORT Inch;
    UINT Reserved;
    SHORT Checksum;
};
#pragma pack(pop)
// The fields add up to 4 + 2 + 8 + 2 + 4 + 2 = 22 bytes. Without the 2-byte packing the record
// would be padded to 24 and no longer match the bytes in a file.
static_assert(sizeof(WmfPlaceableFileHeader) == 22);

}  // namespace Gdiplus
