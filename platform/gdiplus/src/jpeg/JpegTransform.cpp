// Lossless flips and turns of JPEG data by rearranging its coefficient
// blocks; extra markers are copied. A size with partial blocks on an edge the
// operation moves is refused rather than trimmed.
#include <turbojpeg.h>

#include "JpegPrivate.h"

namespace gdip {

using namespace Gdiplus;

namespace {
int OperationFor(ULONG encoderValue) {
    switch (encoderValue) {
    case EncoderValueTransformFlipHorizontal: return TJXOP_HFLIP;
    case EncoderValueTransformFlipVertical: return TJXOP_VFLIP;
    case EncoderValueTransformRotate90: return TJXOP_ROT90;
    case EncoderValueTransformRotate180: return TJXOP_ROT180;
    case EncoderValueTransformRotate270: return TJXOP_ROT270;
    default: return -1;
    }
}
}  // namespace

bool TransformJpeg(Bytes file, ULONG encoderValue, std::vector<BYTE>& out) {
    const int op = OperationFor(encoderValue);
    if (op < 0 || file.empty()) return false;
    tjhandle handle = tjInitTransform();
    if (!handle) return false;
    tjtransform xform{};
    xform.op = op;
    xform.options = TJXOPT_PERFECT;
    unsigned char* dst = nullptr;
    unsigned long dstSize = 0;
    const int rc = tjTransform(handle, file.data(), static_cast<unsigned long>(file.size()), 1, &dst, &dstSize, &xform, 0);
    const bool ok = rc == 0 && dst && dstSize > 0;
    if (ok) out.assign(dst, dst + dstSize);
    tjFree(dst);
    tjDestroy(handle);
    return ok;
}

}  // namespace gdip
