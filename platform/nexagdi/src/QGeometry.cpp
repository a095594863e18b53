// CQMatrix3x3: the affine transforms of the geometry services.
#include "QGeometry.h"
#include <cmath>
#include <numbers>

namespace {
// Builds 3x3 transforms for column vectors and applies them to points. Translate, Scale and
// RotateAngle each fill a fresh matrix, which they rely on starting as identity, and hand it to
// Multiply. Multiply puts the new factor on the right, so the step added last acts on a point
// first. This tolerance serves the identity test and the flags, while operator== compares exactly.
constexpr double kEpsilon = 1e-12;
bool Near(double a, double b) { return std::fabs(a - b) <= kEpsilon; }
}  // namespace

void CQMatrix3x3::SetIdentity() noexcept {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m_cell[r][c] = r == c ? 1.0 : 0.0;
}

bool CQMatrix3x3::IsIdentity() const noexcept {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!Near(m_cell[r][c], r == c ? 1.0 : 0.0)) return false;
    return true;
}

void CQMatrix3x3::Multiply(const CQMatrix3x3& right) noexcept {
    // Collected apart because the cells are still being read; this also lets a matrix be
    // multiplied by itself.
    double out[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += m_cell[r][k] * right.m_cell[k][c];
            out[r][c] = s;
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m_cell[r][c] = out[r][c];
}

// Order matters: Translate(10, 0) followed by Scale(2, 2) sends (1, 1) to (2, 2) and then to (12,
// 2).
void CQMatrix3x3::Translate(double dx, double dy) noexcept {
    CQMatrix3x3 t;
    t.m_cell[0][2] = dx;
    t.m_cell[1][2] = dy;
    Multiply(t);
}

void CQMatrix3x3::Scale(double sx, double sy) noexcept {
    CQMatrix3x3 s;
    s.m_cell[0][0] = sx;
    s.m_cell[1][1] = sy;
    Multiply(s);
}

// A positive angle turns the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1).
void CQMatrix3x3::RotateAngle(double degrees) noexcept {
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    CQMatrix3x3 r;
    r.m_cell[0][0] = c; r.m_cell[0][1] = -s;
    r.m_cell[1][0] = s; r.m_cell[1][1] = c;
    Multiply(r);
}

void CQMatrix3x3::Transform(double& x, double& y) const noexcept {
    const double nx = m_cell[0][0] * x + m_cell[0][1] * y + m_cell[0][2];
    const double ny = m_cell[1][0] * x + m_cell[1][1] * y + m_cell[1][2];
    const double w = m_cell[2][0] * x + m_cell[2][1] * y + m_cell[2][2];
    // Divides only for projective matrices; w = 0 leaves the point undivided.
    x = (w != 0 && w != 1) ? nx / w : nx;
    y = (w != 0 && w != 1) ? ny / w : ny;
}

bool CQMatrix3x3::operator==(const CQMatrix3x3& other) const noexcept {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m_cell[r][c] != other.m_cell[r][c]) return false;
    return true;
}

// Flags come from single cells, not from a decomposition. A 90 degree turn sets both scale and
// rotate, as its diagonal is near 0, and a 180 degree turn sets only scale.
DWORD QGDI_MatrixFlagGet(const CQMatrix3x3& m) noexcept {
    DWORD flags = 0;
    if (!Near(m.GetCell(0, 2), 0) || !Near(m.GetCell(1, 2), 0)) flags |= kQMatrixTranslates;
    if (!Near(m.GetCell(0, 0), 1) || !Near(m.GetCell(1, 1), 1)) flags |= kQMatrixScales;
    if (!Near(m.GetCell(0, 1), 0) || !Near(m.GetCell(1, 0), 0)) flags |= kQMatrixRotates;
    if (!Near(m.GetCell(2, 0), 0) || !Near(m.GetCell(2, 1), 0) || !Near(m.GetCell(2, 2), 1)) flags |= kQMatrixProjects;
    return flags;
}
