// Palette builder: started for a method and a colour count, fed images, and
// asked for the palette, which ends the build. Methods: median cut on a
// 15-bit histogram, an octree with reduction, and merging on a 6 x 6 x 6
// colour cube. The state is per thread, so builds on different threads
// never meet. Refused: a method other than 0, 1, 2, a colour count of 0 and
// an octree depth above 8 (101).
#include <cstring>
#include <memory>
#include <new>
#include "ColorCube.h"
#include "MedianCut.h"
#include "OctTree.h"
#include "PaletteSource.h"
#include "imaging/QDib/QDib.h"
#include "requests/support/OperationGuard.h"

namespace {
constexpr int kMaxOctreeDepth = 8;
constexpr int kSystemColourLimit = 237;

struct SPaletteBuild {
    bool started = false;
    EPaletteMethod method = ePaletteMedianCut;
    int colorCount = 0;
    std::unique_ptr<CMedianCutPalette> medianCut;
    std::unique_ptr<COctreePalette> octree;
    std::unique_ptr<CColorCubePalette> cube;
};

SPaletteBuild& Build() {
    thread_local SPaletteBuild build;
    return build;
}

// The 20 static colours, as red, green, blue: ten before the palette, ten after it.
const BYTE kSystemLow[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},
                                {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
const BYTE kSystemHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                 {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
}  // namespace

CErrorAutoThrow PaletteBuilderInit(EPaletteMethod method, WORD colorCount, BYTE octreeDepth) {
    SPaletteBuild& b = Build();
    b = SPaletteBuild{};
    if (method > ePaletteColorCube || colorCount == 0) return QERR::InvalidArgument;
    if (method == ePaletteOctree && octreeDepth > kMaxOctreeDepth) return QERR::InvalidArgument;
    CErrorAutoThrow made = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        switch (method) {
        case ePaletteMedianCut: b.medianCut = std::make_unique<CMedianCutPalette>(); break;
        case ePaletteOctree: b.octree = std::make_unique<COctreePalette>(colorCount, octreeDepth); break;
        case ePaletteColorCube: b.cube = std::make_unique<CColorCubePalette>(); break;
        }
        return QERR::Success;
    });
    if (made.IsError()) {
        b = SPaletteBuild{};
        return made;
    }
    b.method = method;
    b.colorCount = colorCount;
    b.started = true;
    return QERR::Success;
}

CErrorAutoThrow PaletteBuilderAddImage(const CRowIterator& image) {
    SPaletteBuild& b = Build();
    if (!b.started) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        switch (b.method) {
        case ePaletteMedianCut:
            ForEachPaletteColour(image, EPaletteReads::Opaque8BitAndColour,
                                 [&](BYTE r, BYTE g, BYTE bl) { b.medianCut->Add(r, g, bl); });
            break;
        case ePaletteOctree:
            ForEachPaletteColour(image, EPaletteReads::AnyWithAlpha,
                                 [&](BYTE r, BYTE g, BYTE bl) { b.octree->Add(r, g, bl); });
            break;
        case ePaletteColorCube:
            ForEachPaletteColour(image, EPaletteReads::AnyWithAlpha,
                                 [&](BYTE r, BYTE g, BYTE bl) { b.cube->Add(r, g, bl); });
            break;
        }
        return QERR::Success;
    });
}

int32_t PaletteBuilderGetPalette(RGBQUAD* palette, bool addSystemColours) {
    SPaletteBuild& b = Build();
    // The cube keeps its counts after its palette is taken, so it can be asked again until the next start.
    const bool cubeKept = b.method == ePaletteColorCube && b.cube;
    if (!palette || (!b.started && !cubeKept)) return -1;
    const int32_t result = nexa::GuardedOr(int32_t(-1), [&]() -> int32_t {
        switch (b.method) {
        case ePaletteMedianCut: return b.medianCut->Write(palette, b.colorCount);
        case ePaletteOctree:
            std::memset(palette, 0, sizeof(RGBQUAD) * size_t(b.colorCount));
            return b.octree->Empty() ? -1 : b.octree->Write(palette);
        case ePaletteColorCube: return b.cube->Write(palette, b.colorCount);
        }
        return -1;
    });
    if (addSystemColours && result >= 0) AddSystemColours(palette, b.colorCount).Take();  // refusal keeps the palette
    // The build ends here; the cube's counts stay for another look until the next start.
    b.medianCut.reset();
    b.octree.reset();
    b.started = false;
    return result;
}

CErrorAutoThrow AddSystemColours(RGBQUAD* palette, int count) {
    if (!palette || count < 0 || count >= kSystemColourLimit) return QERR::InvalidArgument;
    std::memmove(palette + 10, palette, sizeof(RGBQUAD) * size_t(count));
    for (int i = 0; i < 10; ++i) {
        palette[i] = {kSystemLow[i][2], kSystemLow[i][1], kSystemLow[i][0], 0};
        palette[count + 10 + i] = {kSystemHigh[i][2], kSystemHigh[i][1], kSystemHigh[i][0], 0};
    }
    return QERR::Success;
}
