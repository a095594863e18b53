// Moving a transform's translation, as the text and shape steps need it.
#pragma once
#include "QGeometry.h"

namespace graphicread {

// Adds (dx, dy) to the translation cells (0, 2) and (1, 2). CQMatrix3x3's
// own Translate multiplies on the right, so the scale and turn of the
// matrix would change the offset; a file's "translated by" does not.
inline void TranslatedBy(CQMatrix3x3& matrix, double dx, double dy) noexcept {
    matrix.SetCell(0, 2, matrix.GetCell(0, 2) + dx);
    matrix.SetCell(1, 2, matrix.GetCell(1, 2) + dy);
}

}  // namespace graphicread
