// Metafile images made from metafile handles: the handle's bytes (behind
// the placeable header the caller gives, for a Windows metafile) are read
// as a metafile file is, so a handle draws exactly as its file would.
#include <cstring>
#include <vector>

#include "../core/Objects.h"
#include "gdiplus.h"

namespace Gdiplus {

namespace {

Status MakeMetafile(std::vector<BYTE>&& bytes, GpMetafile** metafile) {
    auto made = std::make_unique<GpMetafile>();
    if (Status s = gdip::OpenImage(std::move(bytes), *made); s != Ok) return s;
    if (!made->spec.vector) return InvalidParameter;
    *metafile = made.release();
    return Ok;
}

}  // namespace

namespace DllExports {

GpStatus GdipCreateMetafileFromWmf(HMETAFILE hWmf, BOOL deleteWmf, const WmfPlaceableFileHeader* header,
                                   GpMetafile** metafile) {
    if (!metafile || !header) return InvalidParameter;
    *metafile = nullptr;
    const UINT size = GetMetaFileBitsEx(hWmf, 0, nullptr);
    if (size == 0) return InvalidParameter;
    std::vector<BYTE> bytes(sizeof *header + size);
    WmfPlaceableFileHeader placeable = *header;
    placeable.Key = 0x9AC6CDD7u;
    placeable.Checksum = 0;
    WORD words[10];
    std::memcpy(words, &placeable, sizeof words);
    for (WORD w : words) placeable.Checksum = SHORT(placeable.Checksum ^ w);
    std::memcpy(bytes.data(), &placeable, sizeof placeable);
    if (GetMetaFileBitsEx(hWmf, size, bytes.data() + sizeof placeable) != size) return InvalidParameter;
    const Status made = MakeMetafile(std::move(bytes), metafile);
    if (made == Ok && deleteWmf) DeleteMetaFile(hWmf);
    return made;
}

GpStatus GdipCreateMetafileFromEmf(HENHMETAFILE hEmf, BOOL deleteEmf, GpMetafile** metafile) {
    if (!metafile) return InvalidParameter;
    *metafile = nullptr;
    const UINT size = GetEnhMetaFileBits(hEmf, 0, nullptr);
    if (size == 0) return InvalidParameter;
    std::vector<BYTE> bytes(size);
    if (GetEnhMetaFileBits(hEmf, size, bytes.data()) != size) return InvalidParameter;
    const Status made = MakeMetafile(std::move(bytes), metafile);
    if (made == Ok && deleteEmf) DeleteEnhMetaFile(hEmf);
    return made;
}

}  // namespace DllExports
}  // namespace Gdiplus
