// Geometry of the graphics library: a 3 x 3 affine matrix and a length with
// a unit. Points are column vectors (x, y, 1); Translate, Scale and
// RotateAngle multiply on the right (M = M x Op), so the operation named
// last applies to a point first. Translate(c), RotateAngle(a), Translate(-c)
// therefore turns points about c.
#pragma once
#include "wintypes.h"

// Flags of QGDI_MatrixFlagGet.
constexpr DWORD kQMatrixTranslates = 0x1;  // a translation part
constexpr DWORD kQMatrixScales = 0x2;      // axis scaling other than 1
constexpr DWORD kQMatrixRotates = 0x4;     // rotation or shear
constexpr DWORD kQMatrixProjects = 0x8;    // a bottom row other than (0, 0, 1)

class CQMatrix3x3 final {
public:
    CQMatrix3x3() noexcept { SetIdentity(); }
    void SetIdentity() noexcept;
    double GetCell(int row, int column) const noexcept { return m_cell[row][column]; }
    void SetCell(int row, int column, double value) noexcept { m_cell[row][column] = value; }
    bool IsIdentity() const noexcept;
    void Multiply(const CQMatrix3x3& right) noexcept;  // this = this x right
    void Translate(double dx, double dy) noexcept;
    void Scale(double sx, double sy) noexcept;
    // Degrees; positive turns the x axis toward the y axis.
    void RotateAngle(double degrees) noexcept;
    void Transform(double& x, double& y) const noexcept;
    bool operator==(const CQMatrix3x3& other) const noexcept;

private:
    double m_cell[3][3];
};

DWORD QGDI_MatrixFlagGet(const CQMatrix3x3& matrix) noexcept;

// Unit codes of CQLength.
constexpr int kQUnitNone = 0;
constexpr int kQUnitPixels = 3;
constexpr int kQUnitPoints = 4;

class CQLength final {
public:
    constexpr CQLength(double value = 0.0, int unit = kQUnitNone) noexcept : m_value(value), m_unit(unit) {}
    constexpr double GetValue() const noexcept { return m_value; }
    constexpr int GetUnit() const noexcept { return m_unit; }
    constexpr void Set(double value, int unit) noexcept { m_value = value; m_unit = unit; }
    constexpr bool operator==(const CQLength&) const noexcept = default;

private:
    double m_value;
    int m_unit;
};
