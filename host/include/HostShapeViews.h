// What the host keeps of a material's and a gradient paint's contents, for
// listings and tests (the module's interfaces only write them).
#pragma once
#include <vector>
#include "QGLModel.h"

struct SHostMaterialView {
    bool hasColour;
    uint32_t colour;
    IQGLGraphicDoc* paint;        // not counted; null for none
    IQGLGraphicDoc* secondPaint;  // not counted; null for none
};
// False for an object that is not one of this host's materials.
bool HostMaterialView(IQGLGraphicDoc* material, SHostMaterialView* out);

// One stop of a gradient paint; previousMidpoint is negative when none was passed.
struct SHostStop {
    double position;
    double value;  // the colour (0x00BBGGRR) or the opacity (0 to 1)
    double previousMidpoint;
};
// False for an object that is not one of this host's paints.
bool HostPaintStops(IQGLGraphicDoc* paint, std::vector<SHostStop>* colours, std::vector<SHostStop>* opacities);
