// What the in-process host offers tests of text: the host lays out no text,
// so a text's bounds are unknown unless a test gives them here.
#pragma once
#include <functional>
#include <vector>
#include "QGLDocument.h"

// Bounds of a text as a test double gives them; false for unknown. An empty
// function (the default) knows no bounds.
using HostTextBounds = std::function<bool(IQGLGraphicDoc* text, SQRECT& out)>;
void HostSetTextBounds(HostTextBounds bounds);

// One fitting of a text to a path as the host recorded it.
struct SHostFitCall {
    int32_t alignment;
    IQGLGraphicDoc* path;  // identity only
};
// The fittings of a text, in order; none for an object of another host.
std::vector<SHostFitCall> HostTextFitCalls(IQGLGraphicDoc* text);
