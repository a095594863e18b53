// CGdiplusCodec: the module's own image codec, used when the image-formats
// module offers none. It identifies and reads BMP, EMF, GIF, JPEG, PNG, TIFF
// and WMF files, writes BMP, GIF, JPEG, PNG and TIFF, and turns JPEG files
// losslessly, all through the imaging platform's flat interface; pictures
// reach the host through the request's conduit as graphics-library rasters.
// Memory files pass through "Sav" temporary files.
#pragma once
#include <vector>

#include "EQiroFileFormats.h"
#include "imaging/codec/GdiplusCodecDibMemory.h"
#include "IImageCodec.h"
#include "ImageInfo.h"
#include "NexaUnknown.h"
#include "NexaFileUtilExport.h"
#include "QRowIterator.h"
#include "gdiplus.h"

class CQFileMemory;
struct SEncodeParms;

// The working record of one decode: the image information the conduit gets.
class CFileImageInfo {
public:
    CFileImageInfo() noexcept = default;
    virtual ~CFileImageInfo();
    CFileImageInfo(const CFileImageInfo&) = delete;
    CFileImageInfo& operator=(const CFileImageInfo&) = delete;

    SEncodeParms& GetEncodeParms() noexcept { return m_info.encodeParms; }
    SGraphicAttributes& GetAttributes() noexcept { return m_info.attributes; }

private:
    SImageInfo m_info;
};

class NEXAFILEUTIL_API CGdiplusCodec final : public TUnknownImpl<CGdiplusCodec, IImageCodec> {
public:
    NEXA_BEGIN_INTERFACE_TABLE(CGdiplusCodec)
        NEXA_INTERFACE_ENTRY(IID_IImageCodec, IImageCodec)
    NEXA_END_INTERFACE_TABLE()

    CGdiplusCodec() noexcept = default;
    ~CGdiplusCodec() override = default;

    static HRESULT CreateInstance(IImageCodec** codec);
    LPCWSTR GetClassName() const override { return u"CGdiplusCodec"; }

    CErrorAutoThrow Initialize() override;
    CErrorAutoThrow Shutdown() override;
    CErrorAutoThrow GetSupport(EQiroFileFormats format, bool& canRead, bool& canWrite) override;
    CErrorAutoThrow Identify(const WCHAR* path, EQiroFileFormats& format) override;
    CErrorAutoThrow Identify(vcQFile* file, EQiroFileFormats& format) override;
    CErrorAutoThrow Decode(tSFILEREQUEST* request) override;
    CErrorAutoThrow DecodeWMFImport(tSFILEREQUEST* request, HMETAFILE metafile, short width, short height) override;
    CErrorAutoThrow Encode(tSFILEREQUEST* request) override;
    CErrorAutoThrow Transform(const WCHAR* sourcePath, const WCHAR* targetPath, EFileTransform transform) override;
    CErrorAutoThrow UpdateMetadata(const WCHAR* path, const COleDateTime* date, CComQIPtr<IBinAccessor> exif, CIPTC* iptc,
                                   EQiroFileFormats format) override;

    // Reads the whole image at path into image; info (may be null) gets the header.
    bool DecodeImage(const WCHAR* path, CRowIterator& image, CFileImageInfo* info) const;

    // The rule that fits an image into a thumbnail box, keeping its shape.
    static SIZE GetThumbnailSize(const SIZE& image, const SIZE& box);

    // The encode values handed to the platform's encoders.
    ULONG GetTiffCompression() const noexcept { return m_tiffCompression; }
    ULONG GetJpegQuality() const noexcept { return m_jpegQuality; }

private:
    bool DecodeImageMem(CQFileMemory* file, CRowIterator& image, CFileImageInfo* info) const;
    bool DecodeInfo(const WCHAR* path, EQiroFileFormats format, CFileImageInfo& info) const;
    bool DecodeThumbnail(const WCHAR* path, CRowIterator& image, const SIZE* box) const;
    bool CreateIteratorFromBitmap(Gdiplus::Image& bitmap, CRowIterator& image) const;
    bool GetImageInfo(Gdiplus::Image& image, CFileImageInfo& info) const;
    bool GetImagePalette(Gdiplus::Image& bitmap, std::vector<RGBQUAD>& palette, UINT& count, bool& greyscale) const;

    bool EncodeImage(const WCHAR* path, CRowIterator& image, const SEncodeParms& parms);
    bool EncodeImageMem(QMMBlock& block, UINT& size, CRowIterator& image, const SEncodeParms& parms);
    // Points params at the codec's own encode values for the format.
    void GetEncoderParams(const SEncodeParms& parms, Gdiplus::EncoderParameters& params);
    static bool GetTransformParameter(EFileTransform transform, ULONG& value);

    bool GetDecoderClsid(EQiroFileFormats format, CLSID* clsid) const;
    bool GetDecoderClsid(const WCHAR* mimeType, CLSID* clsid) const;
    bool GetEncoderClsid(EQiroFileFormats format, CLSID* clsid) const;
    bool GetEncoderClsid(const WCHAR* mimeType, CLSID* clsid) const;
    static QiroErrorCode GetDecodeError(EQiroFileFormats format);

    ULONG m_tiffCompression = Gdiplus::EncoderValueCompressionNone;
    ULONG m_jpegQuality = 85;
    gdiplus_codec::CDibMemory m_dibMemory;
};
