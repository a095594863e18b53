// The lossless transforms that TransformFile hands to the codec unchanged.
#pragma once
#include <cstdint>

enum EFileTransform : int32_t {
    eTransformFlipHorizontal = 1,
    eTransformFlipVertical = 2,
    eTransformRotate90 = 5,
    eTransformRotate180 = 6,
    eTransformRotate270 = 7,
};
