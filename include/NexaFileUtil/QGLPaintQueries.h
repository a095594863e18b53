// What the layered writer asks of materials and gradient paints: a
// material's colour or paint resources, a gradient's stops in order.
#pragma once
#include "QGLModel.h"

// Answered by materials (type 43): which paint they carry and its resources.
NEXA_DECLARE_IID(IQGLPaintSource, "{7C41E2A9-3B5D-4E86-A1F0-6D2B9C8E4A17}");
struct IQGLPaintSource : IUnknown {
    virtual ~IQGLPaintSource() = default;
    virtual bool IsColor() = 0;
    virtual uint32_t GetColor() = 0;
    virtual bool IsMaterial() = 0;      // a gradient paint
    virtual bool IsNamedRaster() = 0;   // a named raster resource
    // The gradient or named raster resource, one reference for the caller.
    virtual CErrorAutoThrow GetPaintResource(IQGLGraphicDoc** out) = 0;
    virtual bool HasNamedResource() = 0;
    virtual CErrorAutoThrow GetNamedResource(IQGLGraphicDoc** out) = 0;
};

// Answered by gradient paints (type 5): colour and transparency stops in
// order. The midpoint is the one between the stop and the one before, -1
// for none.
NEXA_DECLARE_IID(IQGLGradientStops, "{E3A96D15-82C7-4B0F-9E54-1F7A3C6B2D98}");
struct IQGLGradientStops : IUnknown {
    virtual ~IQGLGradientStops() = default;
    virtual int GetColourStopCount() = 0;
    virtual int GetTransparencyStopCount() = 0;
    // 101 outside the stops.
    virtual CErrorAutoThrow GetColourStop(int index, double* location, double* midpoint, uint32_t* colour) = 0;
    virtual CErrorAutoThrow GetTransparencyStop(int index, double* location, double* midpoint, double* opacity) = 0;
};
