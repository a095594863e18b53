// The built-in codec object: life cycle, format table, codec look-ups and
// the answers that need no file (support, metafile import, metadata).
#include "imaging/codec/GdiplusCodec.h"

#include <new>

#include "imaging/codec/GdiplusCodecFormats.h"
#include "IPTC.h"
#include "QFFRelease.h"
#include "requests/support/QiroTrace.h"
#include "wstr.h"
#include "requests/support/OperationGuard.h"

using namespace Gdiplus;

namespace gdiplus_codec {

namespace {
// One row ties a format to the MIME type used to find its platform codec and to the error reported
// when decoding fails. A format without a row is unsupported for reading and writing alike.
constexpr SFormatRow kFormats[] = {
    {QFF_BMP, u"image/bmp", QERR::BmpDecode},       {QFF_EMF, u"image/x-emf", QERR::MetafileDecode},
    {QFF_GIF, u"image/gif", QERR::GifDecode},       {QFF_JPG, u"image/jpeg", QERR::JpegDecode},
    {QFF_PNG, u"image/png", QERR::PngDecode},       {QFF_TIF, u"image/tiff", QERR::TiffDecode},
    {QFF_WMF, u"image/x-wmf", QERR::MetafileDecode},
};
// Several extensions may lead to one format, as jpg, jif, jpe and jpeg do.
constexpr SExtensionRow kExtensions[] = {
    {u"bmp", QFF_BMP}, {u"gif", QFF_GIF}, {u"emf", QFF_EMF}, {u"jpg", QFF_JPG},  {u"jif", QFF_JPG},  {u"jpe", QFF_JPG},
    {u"jpeg", QFF_JPG}, {u"png", QFF_PNG}, {u"tif", QFF_TIF}, {u"tiff", QFF_TIF}, {u"wmf", QFF_WMF},
};
}  // namespace

std::span<const SFormatRow> FormatRows() { return kFormats; }
std::span<const SExtensionRow> ExtensionRows() { return kExtensions; }

// Null means the format has no row, and the callers below test for it before using the MIME type
// or the error code.
const SFormatRow* FindFormat(EQiroFileFormats format) {
    for (const SFormatRow& row : kFormats)
        if (row.format == format) return &row;
    return nullptr;
}

}  // namespace gdiplus_codec

using namespace gdiplus_codec;

namespace {

// The platform's codec list, fetched afresh on every call.
template <bool Encoders>
bool FindCodec(const WCHAR* mimeType, CLSID* clsid) {
    // The platform is asked twice: first for the number of codecs and the bytes they need, then
    // for the list itself. The class ID is written only when a MIME type matches, so a false
    // answer leaves the caller's value alone.
    if (!mimeType || !clsid) return false;
    UINT count = 0, bytes = 0;
    const Status s = Encoders ? DllExports::GdipGetImageEncodersSize(&count, &bytes) : DllExports::GdipGetImageDecodersSize(&count, &bytes);
    if (s != Ok || count == 0 || bytes == 0) return false;
    // The size is in bytes, not in records, because the strings the records point to are stored in
    // the same buffer. The class ID is therefore copied out before the buffer goes.
    std::vector<BYTE> buffer;
    // Running out of memory becomes a plain "not found" instead of an exception.
    if (!nexa::GuardedOr(false, [&] { buffer.resize(bytes); return true; })) return false;
    auto* list = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if ((Encoders ? DllExports::GdipGetImageEncoders(count, bytes, list) : DllExports::GdipGetImageDecoders(count, bytes, list)) != Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (list[i].MimeType && wcscmp16(list[i].MimeType, mimeType) == 0) {
            *clsid = list[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

CFileImageInfo::~CFileImageInfo() {
    // The record holds the only use of its EXIF bytes and its IPTC object.
    if (m_info.exif) {
        // The two members are released differently: the EXIF block goes back through FreePrimary,
        // the IPTC object through delete, which accepts null.
        FreePrimary(m_info.exif);
        m_info.exif = QMM_NULL;
    }
    delete m_info.iptc;
    m_info.iptc = nullptr;
}

HRESULT CGdiplusCodec::CreateInstance(IImageCodec** codec) {
    if (!codec) return E_POINTER;
    *codec = nullptr;
    // The result was cleared first, so a failed allocation leaves the caller with null, not an old
    // pointer. The reference added below belongs to the caller, who must release it.
    auto* made = new (std::nothrow) CGdiplusCodec;
    if (!made) return E_OUTOFMEMORY;
    made->AddRef();
    *codec = made;
    return S_OK;
}

// The host starts and stops the imaging platform; the codec has nothing to do.
CErrorAutoThrow CGdiplusCodec::Initialize() { return CErrorAutoThrow(); }
CErrorAutoThrow CGdiplusCodec::Shutdown() { return CErrorAutoThrow(); }

// The call itself succeeds for any format; the answer is in the two flags. Each one comes from a
// fresh search of the platform's list, and the class ID found is thrown away.
CErrorAutoThrow CGdiplusCodec::GetSupport(EQiroFileFormats format, bool& canRead, bool& canWrite) {
    CLSID clsid{};
    canRead = nexa::GuardedOr(false, [&] { return GetDecoderClsid(format, &clsid); });
    canWrite = nexa::GuardedOr(false, [&] { return GetEncoderClsid(format, &clsid); });
    return CErrorAutoThrow();
}

CErrorAutoThrow CGdiplusCodec::DecodeWMFImport(tSFILEREQUEST*, HMETAFILE, short, short) { return QERR::NotSupported; }

CErrorAutoThrow CGdiplusCodec::UpdateMetadata(const WCHAR* path, const COleDateTime*, CComQIPtr<IBinAccessor> exif, CIPTC*,
                                              EQiroFileFormats format) {
    exif = nullptr;  // the block is ours to let go
    if (!path) return QERR::InvalidArgument;
    // The host shows any other answer for every metadata update, so the
    // request is accepted; nothing is written to the file.
    RTRACE_INFO(u"CGdiplusCodec::UpdateMetadata")(u"CGdiplusCodec: metadata of %s not written (format %i)\n", path, int(format));
    return CErrorAutoThrow();
}

// Goes from format to MIME type through the table, then to the platform's decoder list. False can
// mean either that the table has no row or that the platform has no such decoder.
bool CGdiplusCodec::GetDecoderClsid(EQiroFileFormats format, CLSID* clsid) const {
    const SFormatRow* row = FindFormat(format);
    if (!row) {
        RTRACE_INFO(u"CGdiplusCodec::GetDecoderClsid")(u"CGdiplusCodec: Unsupported decode file format %i\n", int(format));
        return false;
    }
    return GetDecoderClsid(row->mimeType, clsid);
}

bool CGdiplusCodec::GetDecoderClsid(const WCHAR* mimeType, CLSID* clsid) const { return FindCodec<false>(mimeType, clsid); }

bool CGdiplusCodec::GetEncoderClsid(EQiroFileFormats format, CLSID* clsid) const {
    const SFormatRow* row = FindFormat(format);
    if (!row) {
        RTRACE_INFO(u"CGdiplusCodec::GetEncoderClsid")(u"CGdiplusCodec: Unsupported encode file format %i\n", int(format));
        return false;
    }
    return GetEncoderClsid(row->mimeType, clsid);
}

bool CGdiplusCodec::GetEncoderClsid(const WCHAR* mimeType, CLSID* clsid) const { return FindCodec<true>(mimeType, clsid); }

// QFF_NONE has no row, so a file whose format was never identified is reported as a wrong file
// type, not as a decoding failure.
QiroErrorCode CGdiplusCodec::GetDecodeError(EQiroFileFormats format) {
    const SFormatRow* row = FindFormat(format);
    return row ? row->decodeError : QERR::WrongFileType;
}
