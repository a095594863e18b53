// The flat write conduit's set-up: what it keeps of the caller's records,
// the header it computes from the image to save, and the preparation of
// that image for the target format by the write list.
#include <cstring>
#include "Exif.h"
#include "FileFormat.h"
#include "FlatWriteConduit.h"
#include "QImageServices.h"
#include "conduits/ConduitRecordCopies.h"

namespace {

// Stores the caller's request, derives the header from the image, and has the format list turn
// that image into one the target format can take. SetUp copies the given record first, so that its
// resolution and unit are known when the header is computed. The header must exist before
// PrepareImage, which passes its size, depth and grey state to the list and then computes it again
// from the result.
constexpr double kPointsPerInch = 72.0;
// 72 per inch, in pixels per centimetre.
constexpr double kPointsPerCentimetre = 28.346456692913385;
constexpr uint32_t kUnitNone = 0, kUnitInch = 1, kUnitCentimetre = 2;

}  // namespace

CErrorAutoThrow CFlatWriteConduit::SetUp(CFileFormat* list, SEncodeParms* parms, CRowIterator* image,
                                         CRowIterator* alpha, SThumbnailSpecs* specs, CStatusControl* status,
                                         bool askQuestions, const SImageInfo* info) {
    // Checked before any member is assigned, so a refusal here keeps nothing.
    if (!list || !image || !IsValidRecord(parms)) return QERR::InvalidArgument;
    m_formatList = list;
    m_encodeParms = parms;
    m_callerImage = m_image = image;
    m_alphaImage = alpha;
    m_thumbnailSpecs = specs;
    m_statusControl = status;
    m_askQuestions = askQuestions ? 1 : 0;
    if (info) CopyRecord(*info);
    if (CErrorAutoThrow computed = ComputeImageAttributes(); computed.IsError()) return computed;
    return PrepareImage();
}

void CFlatWriteConduit::CopyRecord(const SImageInfo& info) {
    conduit_copy::CopyCreatorInfo(m_imageInfo.creator, info.creator);
    EncodeParmsCopy(m_imageInfo.encodeParms, info.encodeParms);
    // The guide block travels as it is, without a reference of its own.
    m_imageInfo.gridGuide = info.gridGuide;
    // The assignment above also copied the source's size field. It is set again so that records
    // handed out later carry the right one.
    m_imageInfo.gridGuide.size = SGridGuideInfo::kSize;
    m_imageInfo.attributes = info.attributes;
    m_imageInfo.attributes.size = SGraphicAttributes::kSize;
    m_imageInfo.value5228 = info.value5228;
    // Take drops the code, so an EXIF block that cannot be copied does not stop the save.
    if (info.exif) CExif::DeepCopy(info.exif, m_imageInfo.exif).Take();
    // Only the pointer is taken, and GetIptcInfo hands it on, so the caller's object must outlive
    // this conduit.
    m_imageInfo.iptc = info.iptc;
}

CErrorAutoThrow CFlatWriteConduit::PrepareImage() {
    if (!m_formatList || !m_encodeParms || !m_callerImage || !m_callerImage->IsAttached())
        return QERR::InvalidArgument;
    if (m_ownsPreparedImage) m_preparedImage.Destroy();
    // Cleared at once, so that an error below cannot lead to a second destruction of the same
    // raster.
    m_ownsPreparedImage = 0;
    m_preparedImage = *m_callerImage;
    m_image = &m_preparedImage;
    const CRowIteratorBands source(*m_callerImage);
    CRowIteratorBands result;
    const SGraphicAttributes& header = m_imageInfo.attributes;
    // The dimension takes the height first, then the width.
    if (CErrorAutoThrow prepared = m_formatList->PrepImage(m_askQuestions != 0, false,
                                                           SDimension{header.height, header.width},
                                                           header.bitsPerPixel, header.greyscale != 0, m_encodeParms,
                                                           source, result, 0, m_statusControl, false, false, false);
        prepared.IsError()) {
        // After a failure the image to save is the caller's again.
        m_image = m_callerImage;
        return prepared;
    }
    // An empty result means no new raster was made: m_preparedImage goes on standing for the
    // caller's pixels, and the flag stays 0.
    if (result.IsAttached()) {
        m_preparedImage = result;
        m_ownsPreparedImage = 1;
    }
    return ComputeImageAttributes();
}

CErrorAutoThrow CFlatWriteConduit::ComputeImageAttributes() {
    if (!HasImage()) return QERR::InvalidArgument;
    SGraphicAttributes& header = m_imageInfo.attributes;
    const BITMAPINFOHEADER dib = m_image->GetCompatibleBitmapInfoHeader();
    header.width = dib.biWidth;
    // A top-down DIB has a negative height; -600 becomes 600.
    header.height = dib.biHeight < 0 ? -dib.biHeight : dib.biHeight;
    header.bitsPerPixel = header.bitsPerPixel2 = dib.biBitCount;
    header.planes = header.planes2 = dib.biPlanes;
    // The remainder keeps the shift below 32, as a larger one is undefined for this type. 8 bits
    // give 256 and 24 bits give 16777216, while 32 bits shift by 0 and give 1.
    header.colorCount = uint32_t(1) << ((uint32_t(dib.biPlanes) * dib.biBitCount) % 32);
    header.imageSize = dib.biSizeImage;
    // A resolution from the caller's record wins. Otherwise the two axes are averaged per
    // centimetre: 2835 pixels per metre on both gives 28.35.
    if (header.resolution == 0.0)
        header.resolution = (double(dib.biXPelsPerMeter) / 100.0 + double(dib.biYPelsPerMeter) / 100.0) / 2.0;
    header.layerCount = 1;
    header.activeLayer = 0;
    header.greyscale = IsDIBGreyScaled(*m_image) ? 1 : 0;
    // Without a unit a resolution has no meaning, so any value is replaced by 72 per inch.
    if (header.unit == kUnitNone) {
        header.unit = kUnitInch;
        header.resolution = kPointsPerInch;
    } else if (header.resolution == 0.0) {
        header.resolution = header.unit == kUnitCentimetre ? kPointsPerCentimetre : kPointsPerInch;
    }
    return QERR::Success;
}
