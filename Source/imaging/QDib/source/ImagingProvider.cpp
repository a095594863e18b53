// Hands the graphics library the module's dither, palette builder and layer
// compositor, so its conversions (DitherDIB, Dither2, Odither) and the host's
// document rendering run this code and no copy of it.
#include "QConversions.h"
#include "imaging/Compositor/Compositor.h"
#include "imaging/QDib/QDib.h"

namespace {
// Thin adapters fit the module's functions to the signatures of the provider table. A static
// object hands that table over when it is constructed and withdraws it when it is destroyed, so
// the functions are on offer only between those moments. An unsupported dither kind is passed on
// unchanged for DitherDIBToPalette to refuse.
CErrorAutoThrow Dither(CStatusControl* status, const CRowIterator& source, CRowIterator& destination, int targetBits,
                       int preQuantise, const BYTE* palette, BYTE kind, BYTE reduceStrength, WORD colorCount,
                       DWORD strengthPercent) {
    return DitherDIBToPalette(status, source, destination, targetBits, preQuantise, palette, EDitherKind(kind),
                              reduceStrength, colorCount, strengthPercent);
}

int32_t OctreePalette(const CRowIterator& image, WORD colorCount, RGBQUAD* palette) {
    if (PaletteBuilderInit(ePaletteOctree, colorCount, 8).Take() != QERR::Success) return -1;
    const bool added = PaletteBuilderAddImage(image).Take() == QERR::Success;
    // Called even when the add failed; the count is then dropped in favour of -1.
    const int32_t count = PaletteBuilderGetPalette(palette, false);
    return added ? count : -1;
}

CErrorAutoThrow Composite(CRowIterator& canvas, CRowIterator* canvasMask, CRowIterator& layer, CRowIterator* layerMask,
                          int opacity, int mode, const RECT* layerRect, int keepCanvasMask,
                          const SBlendRangeTables* tables) {
    // A mode outside the known range, such as -1 or kBlendModeCount, draws as normal instead of
    // failing.
    if (mode < 0 || mode >= kBlendModeCount) mode = eBlendNormal;
    return CompositeLayer(canvas, canvasMask, layer, layerMask, opacity, EBlendMode(mode), layerRect, keepCanvasMask,
                          tables, nullptr, 0, nullptr);
}

const SQImagingProvider kProvider{Dither, OctreePalette, Composite};

struct CProviderRegistration {
    CProviderRegistration() { QSetImagingProvider(&kProvider); }
    ~CProviderRegistration() {
        // If another provider has been set since, it stays in place.
        if (QGetImagingProvider() == &kProvider) QSetImagingProvider(nullptr);
    }
} g_registration;
}  // namespace
