// Resampling one image into another of any size: bilinear for images of
// 8-bit channels (grey, colour, with or without alpha), nearest for indexed
// and 16-bit images. The mode, rectangles and flag are accepted for callers;
// the whole source is resampled to the whole target.
#pragma once
#include "NexaErrorCodes.h"
#include "QColorRef.h"
#include "QRowIterator.h"

class CIoResample final {
public:
    CIoResample(int mode = 0, const RECT* area = nullptr, const SQRECT* placement = nullptr, int flags = 0) noexcept
        : m_mode(mode) {}
    // The target keeps its size; both images must have the same pixel format.
    CErrorAutoThrow Apply(CRowIterator& target, const CRowIterator& source) const;
    int GetMode() const noexcept { return m_mode; }

private:
    int m_mode;
};
