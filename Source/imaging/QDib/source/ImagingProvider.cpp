// Hands the graphics library the module's dither and palette builder, so its
// conversions (DitherDIB, Dither2, Odither) run this code and no copy of it.
#include "QConversions.h"
#include "imaging/QDib/QDib.h"

namespace {
CErrorAutoThrow Dither(CStatusControl* status, const CRowIterator& source, CRowIterator& destination, int targetBits,
                       int preQuantise, const BYTE* palette, BYTE kind, BYTE reduceStrength, WORD colorCount,
                       DWORD strengthPercent) {
    return DitherDIBToPalette(status, source, destination, targetBits, preQuantise, palette, EDitherKind(kind),
                              reduceStrength, colorCount, strengthPercent);
}

int32_t OctreePalette(const CRowIterator& image, WORD colorCount, RGBQUAD* palette) {
    if (PaletteBuilderInit(ePaletteOctree, colorCount, 8).Take() != QERR::Success) return -1;
    const bool added = PaletteBuilderAddImage(image).Take() == QERR::Success;
    const int32_t count = PaletteBuilderGetPalette(palette, false);
    return added ? count : -1;
}

const SQImagingProvider kProvider{Dither, OctreePalette};

struct CProviderRegistration {
    CProviderRegistration() { QSetImagingProvider(&kProvider); }
    ~CProviderRegistration() {
        if (QGetImagingProvider() == &kProvider) QSetImagingProvider(nullptr);
    }
} g_registration;
}  // namespace
