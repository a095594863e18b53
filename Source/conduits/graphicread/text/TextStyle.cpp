// One character style of a text run applied to the character template:
// code page, stroke and fill, face, flags, size, tracking and line spacing.
#include <cmath>
#include <vector>
#include "QCodePage.h"
#include "TextFonts.h"
#include "TextSteps.h"
#include "afxdlg.h"
#include "requests/support/QiroTrace.h"

using namespace graphicread;
using namespace graphicread::text;

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kCentimetresPerInch = 2.54, kMillimetresPerInch = 25.4;
constexpr double kPixelsPerPointAtLevels4And5 = 6.4516;
constexpr uint32_t kUnitCentimetre = 2, kUnitMillimetre = 3;
// The comparison is strict: a weight of 400 is not bold, 401 is.
constexpr uint32_t kBoldAbove = 400;

// Raised to one point when above zero.
double AtLeastOnePoint(double size) { return size > 0.0 ? std::max(size, 1.0) : size; }

void TraceFontSizeZero(LPCWSTR function) { RTRACE_ERROR(function)(u"Get font size 0\n"); }

}  // namespace

namespace graphicread::text {

CString SystemCodePageField(const char* text, size_t length) {
    if (length == 0) return CString();
    std::vector<WCHAR> wide(length + 1, 0);
    // The length is passed explicitly, so the input needs no terminator and the result's length is
    // the returned count. A failed conversion returns 0 and ends as an empty string.
    const int made = MultiByteToWideChar(GetSystemACP(), 0, text, int(length), wide.data(), int(length));
    return made > 0 ? CString(std::u16string_view(wide.data(), size_t(made))) : CString();
}

// Below level 8 the result depends on the system code page at the time of the call, so a switch
// for the style's character set has to come first.
CString StyleFaceName(const SCharStyle& style, int32_t level) {
    if (level >= 8) return FieldText(style.faceName);
    const std::string bytes = BoundedField(style.faceName);
    return SystemCodePageField(bytes.data(), bytes.size());
}

bool FaceMetrics(const CString& face, int32_t points, TEXTMETRICW& out) {
    // CreatePointFont takes tenths of a point, so 12 points are passed as 120. The upper limit
    // keeps that multiplication from overflowing.
    if (points < 1 || points > INT32_MAX / 10) return false;
    CFont font;
    if (!font.CreatePointFont(points * 10, face.GetString())) return false;
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font.GetSafeHandle());
    const BOOL measured = GetTextMetricsW(screen, &out);
    // The previous font goes back before the screen context is released and before the CFont is
    // destroyed, because GDI does not delete a font that is still selected.
    if (previous) SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    // A height of zero counts as a failed measurement, since PixelsToEms7 divides by it.
    return measured && out.tmHeight != 0;
}

}  // namespace graphicread::text

CErrorAutoThrow CGraphicReadConduit::CreateTextExCharStyleProperties(const SCharStyle& style, const int32_t* lineValue,
                                                                     IQGLGraphicDoc* characterTemplate) {
    if (!HasDocumentAndFactories() || !characterTemplate) return QERR::InvalidArgument;
    const int32_t level = m_nativeLevel;
    return Guard([&]() -> CErrorAutoThrow {
        // The properties are collected on a separate carrier object, and the template's style is
        // touched only by the AssignStyle at the end. A failure on the way leaves the template as
        // it was.
        CComPtr<IQGLCharStyle> templateStyle;
        characterTemplate->GetCharStyle(templateStyle.Slot());
        CComPtr<IQGLGraphicDoc> carrier;
        CErrorAutoThrow made = CreateShapeObject(SHAPE_TEXT, carrier);
        if (made.IsError()) return made;

        if (level < 2 && style.charSet != 0) {
            const UINT codePage = CharsetToCodepage(style.charSet);
            // Only the first switch saves the code page, with 0 meaning none saved yet. A later
            // style with another character set therefore cannot overwrite the original value with
            // a switched one.
            if (m_savedCodePage == 0) m_savedCodePage = GetSystemACP();
            SetSystemACP(codePage);
        }
        // The result is dropped on purpose: a style whose stroke or fill fails still gets its
        // face, size and spacing.
        Discard(SetStrokeAndFill(style.strokeFill, carrier));
        const CString face = StyleFaceName(style, level);
        if (!face.IsEmpty()) PutProperty<IQGLValue49>(m_properties, m_values, carrier, tprop::kFaceName, face);

        // The order matters, as entry i receives styleFlags[i]: the first flag goes to kFlag180
        // and the fifth to kFlag191. The sixth is written separately below.
        constexpr EQGLPropertyId kFlagIds[] = {tprop::kFlag180, tprop::kFlag186, tprop::kFlag189, tprop::kFlag190,
                                               tprop::kFlag191};
        for (size_t i = 0; i < std::size(kFlagIds); ++i)
            PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, carrier, kFlagIds[i],
                                                                style.styleFlags[i] != 0);
        PutProperty<IQGLValue14, ETypedWrite::SetAlternate>(m_properties, m_values, carrier, tprop::kAlignment,
                                                            style.alignment);
        PutProperty<IQGLValue05, ETypedWrite::SetAlternate>(m_properties, m_values, carrier, tprop::kVisibility,
                                                            style.visibility);
        PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, carrier, tprop::kFlag192,
                                                            style.styleFlags[5] != 0);

        SQGLResolution resolution{};
        const bool hasResolution = GetTypedProperty<IQGLValue17>(m_documentObject, tprop::kResolution, &resolution);
        // This size stands as it is from level 6 up, and at levels 4 and 5 unless the size is in
        // points and the resolution is metric.
        CQLength size(style.size, style.sizeInPoints == 0 ? kQUnitPixels : kQUnitPoints);
        const bool metricResolution =
            hasResolution && (resolution.unit == kUnitCentimetre || resolution.unit == kUnitMillimetre);
        if (level < 4) {
            // Below level 4 the size is converted to points through the document's resolution. At
            // 100 per centimetre perInch becomes 254, so a size of 127 gives 127 / 254 * 72 = 36
            // points.
            double perInch = hasResolution ? resolution.resolution : kPointsPerInch;
            if (hasResolution && resolution.unit == kUnitCentimetre) perInch *= kCentimetresPerInch;
            if (hasResolution && resolution.unit == kUnitMillimetre) perInch *= kMillimetresPerInch;
            // A document without a usable resolution counts as 72 per inch.
            if (!(perInch > 0.0) || !std::isfinite(perInch)) perInch = kPointsPerInch;
            size.Set(AtLeastOnePoint(style.size / perInch * kPointsPerInch), kQUnitPoints);
        } else if (level <= 5 && style.sizeInPoints == 1 && metricResolution) {
            // A size of 64.516 becomes 10 points here. A positive result below one point is raised
            // to one.
            size.Set(AtLeastOnePoint(style.size / kPixelsPerPointAtLevels4And5), kQUnitPoints);
        }
        PutProperty<IQGLValue36, ETypedWrite::SetDirect>(m_properties, m_values, carrier, tprop::kSize, size);

        PutProperty<IQGLValue24>(m_properties, m_values, carrier, tprop::kBold, style.weight > kBoldAbove);
        PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, carrier, tprop::kFlag172,
                                                            level >= 3 && style.flag172 != 0);

        int32_t tracking = 0;
        double trackingEms = 0.0;
        if (level >= 3) {
            tracking = SaturatedInt32(style.tracking);
            trackingEms = style.trackingEms;
        } else if (style.flag172 == 0) {
            // Below level 3 the tracking is worked out from pixels, and only when flag172 is zero.
            // The result may be discarded because both outputs start at 0 and stay there if
            // nothing can be measured.
            Discard(PixelsToEms7(style, tracking, trackingEms));
        }
        PutProperty<IQGLValue46>(m_properties, m_values, carrier, tprop::kTrackingEms, trackingEms);
        PutProperty<IQGLValue33>(m_properties, m_values, carrier, tprop::kTracking, tracking);

        const int32_t line = lineValue ? *lineValue : 0;
        double spacing = 0.0;
        if (level >= 3) {
            spacing = style.lineSpacing;
        } else if (level == 2) {
            // Level 2 rounds the converted line value to a whole number before dividing: 1200.4
            // becomes 1200 and then 1.2.
            spacing = line == 0 ? 0.0 : NearestInt32(PixelsToPoints(line)) / 1000.0;
        } else {
            const int32_t points = NearestInt32(PixelsToPoints(style.size));
            // The line is divided by the size rounded to whole points, so 14.4 over 12 gives 1.2.
            // A size that rounds to zero gives a spacing of 0 instead of a division by zero.
            spacing = points == 0 ? 0.0 : PixelsToPoints(line) / points;
        }
        PutProperty<IQGLValue46>(m_properties, m_values, carrier, tprop::kLineSpacing, spacing);

        CComPtr<IQGLCharStyle> carrierStyle;
        carrier->GetCharStyle(carrierStyle.Slot());
        if (templateStyle && carrierStyle) templateStyle->AssignStyle(carrierStyle);
        return QERR::Success;
    });
}

// The tracking's share of the point size is scaled by a ratio taken from the measured font and
// expressed in thousandths. The ems output is written only when that value passes 1000 either way,
// so the caller must set it to 0 first.
CErrorAutoThrow CGraphicReadConduit::PixelsToEms7(const SCharStyle& style, int32_t& thousandths, double& ems) {
    thousandths = 0;
    const int32_t points = NearestInt32(PixelsToPoints(style.size));
    TEXTMETRICW metrics{};
    bool measured = false;
    if (points >= 1) measured = FaceMetrics(StyleFaceName(style, m_nativeLevel), points, metrics);
    else TraceFontSizeZero(u"CGraphicReadConduit::CreateTextExCharStyleProperties");
    const double pointSize = PixelsToPoints(style.size);
    if (pointSize == 0.0) TraceFontSizeZero(u"CGraphicReadConduit::PixelsToEms7");
    // Without a font height the ratio is unknown: the tracking stays 0.
    if (!measured || pointSize == 0.0 || !std::isfinite(pointSize)) return QERR::Success;
    // Level 2 sets the font's average character width against its height; the other levels set the
    // style's own size against it.
    const double ratio =
        (m_nativeLevel == 2 ? double(metrics.tmAveCharWidth) : style.size) / double(metrics.tmHeight);
    const double share = PixelsToPoints(style.tracking) / pointSize;
    int32_t t = NearestInt32(share * 1000.0 * ratio);
    // Beyond 1000 either way, ems takes the whole value and thousandths only the remainder: 2500
    // gives 2.5 and 500, -1500 gives -1.5 and -500. Exactly 1000 stays in thousandths.
    if (t < -1000 || t > 1000) {
        ems = t / 1000.0;
        t %= 1000;
    }
    thousandths = t;
    return QERR::Success;
}
