// Text objects of a vector layer as the format module receives them: the
// text data of a shape record and its elements (characters, paragraphs,
// style changes, path attachment), one character's style, and the style
// elements' comparison and deep copy.
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <vector>
#include "ConduitText.h"
#include "GraphicWriteConduit.h"
#include "QCodePage.h"
#include "QGeometry.h"
#include "conduits/graphicread/shapes/RecordNumbers.h"
#include "conduits/graphicread/shapes/TranslatedBy.h"
#include "conduits/graphicread/text/TextSteps.h"
#include "conduits/typed/TypedGetters.h"
#include "requests/support/MovableBlock.h"
#include "requests/support/OperationGuard.h"
#include "winfont.h"

using graphicread::NearestInt32;
using graphicread::SaturatedInt32;
using nexa::typed::GetTypedProperty;
namespace tprop = graphicread::text::tprop;

namespace {

constexpr EQGLPropertyId kPropHasPreset72 = 72, kPropPerCharacter = 261;
constexpr uint32_t kReturn = 13, kLineFeed = 10;
constexpr uint16_t kMaterialBit = PAINT_GRADIENT;
// Stroke widths closer than this count as equal: 1.0 and 1.005 need no new style element, 1.0 and
// 1.02 do.
constexpr double kStrokeTolerance = 0.01;

// Stroke-and-fill blocks of a style's two paints.
SGradientPaint* Materials(SCharStyle& style, int which) noexcept {
    return which == 0 ? &style.strokeFill.fill.gradient : &style.strokeFill.stroke.gradient;
}

// A new block holding the same bytes; null when memory runs out.
IBinAccessor* DeepCopyBlock(IBinAccessor* source) {
    const SIZE_T bytes = _QMM_GlobalSize(source);
    nexa::CMovableBlock copy(bytes);
    if (!copy) return nullptr;
    void* to = copy.Lock();
    const void* from = _QMM_GlobalLock(source, __FILE__, __LINE__);
    if (!to || !from) {
        if (from) _QMM_GlobalUnlock(source, __FILE__, __LINE__);
        return nullptr;
    }
    std::memcpy(to, from, bytes);
    _QMM_GlobalUnlock(source, __FILE__, __LINE__);
    return copy.Release().Detach();
}

// Elements built for one text; the references they hold are released unless
// handed on in the record's block.
class CTextElements final {
public:
    CTextElements() = default;
    ~CTextElements() {
        for (STextRun& element : m_elements) ReleaseElement(element);
    }
    CTextElements(const CTextElements&) = delete;
    CTextElements& operator=(const CTextElements&) = delete;
    void Append(const STextRun& element) { m_elements.push_back(element); }
    size_t Count() const noexcept { return m_elements.size(); }
    // The elements in a new block; they pass to it. Null when memory runs out.
    IBinAccessor* HandOn() {
        nexa::CMovableBlock block(m_elements.size() * sizeof(STextRun));
        auto* bytes = block.LockAs<STextRun>();
        if (!bytes) return nullptr;
        std::copy(m_elements.begin(), m_elements.end(), bytes);
        m_elements.clear();
        return block.Release().Detach();
    }

private:
    // The element's kind decides which member holds something to release: a style has its blocks
    // and an attachment its path object, while the other kinds hold plain values.
    static void ReleaseElement(STextRun& element) noexcept {
        if (element.kind == TEXT_RUN_STYLE) CGraphicWriteConduit::ReleaseStyleBlocks(element.style);
        if (element.kind == TEXT_RUN_ATTACHMENT)
            delete static_cast<CRowIteratorBands*>(std::exchange(element.attachment.object, nullptr));
    }
    std::vector<STextRun> m_elements;
};

// The working style of one text: its blocks go when the text is done.
struct SWorkingStyle {
    SCharStyle style{};
    SWorkingStyle() {
        // Starting values for a first character that lacks these properties. The same style is
        // then filled again for each character, so later ones inherit what they do not state
        // themselves.
        style.size = 16.0;
        style.weight = 400;
        style.strokeFill.value56 = 1.0;
        style.strokeFill.value66 = 1.0;
    }
    ~SWorkingStyle() { CGraphicWriteConduit::ReleaseStyleBlocks(style); }
    SWorkingStyle(const SWorkingStyle&) = delete;
    SWorkingStyle& operator=(const SWorkingStyle&) = delete;
};

// The host's alignment (0 to 4) as the file's code; -1 for any other.
int32_t FileAlignment(int32_t host) noexcept {
    // Callers take -1 as the sign to leave the alignment they already have.
    return host >= 0 && host < 5 ? graphicread::text::HostAlignment(host) : -1;
}

// One UTF-16 unit in the system code page: up to two bytes read as a
// little-endian value; the code itself when nothing converts.
uint32_t SystemCodePageCode(uint32_t code) {
    const WCHAR wide = WCHAR(code);
    char bytes[2] = {};
    // In code page 932, for example, the unit 0x3042 converts to the bytes 0x82 and 0xA0 and is
    // returned as 0xA082. A one-byte result leaves the high byte 0.
    if (WideCharToMultiByte(GetSystemACP(), 0, &wide, 1, bytes, 2, nullptr, nullptr) < 1) return code;
    return uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8;
}

bool SameDouble(double a, double b) noexcept { return a == b; }  // a NaN is never equal

// Ignores case for the ASCII letters only and stops at the first shared terminator, so leftover
// bytes behind a name do not count. A name that fills the whole array without a terminator is
// compared to its last byte.
bool SameFace(const char* a, const char* b) noexcept {
    for (size_t i = 0; i < sizeof(SCharStyle::faceName); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// Bits of a paint's flags and the bytes each compares.
struct SPaintPart {
    uint16_t bit;
    size_t offset;
    size_t bytes;
};
constexpr SPaintPart kPaintParts[] = {
    {PAINT_SOLID, 4, 8}, {PAINT_GRADIENT, 16, 336}, {PAINT_PATTERN, 352, 544}, {PAINT_TEXTURE, 896, 544}};
// The table's offsets are plain numbers, so this ties two of them to the struct: the pattern part
// must begin at 352 and the texture part at 896. The range in the gradient row is not compared as
// it stands, since SamePaint sends that bit to SameMaterial.
static_assert(offsetof(SShapePaint, patternName) == 16 + 336 && offsetof(SShapePaint, textureName) == 352 + 544);

// Two stop blocks of `count` entries, by their bytes; missing or short blocks
// are equal only to each other.
bool SameStops(IBinAccessor* a, IBinAccessor* b, size_t bytes) noexcept {
    // A block smaller than its count asks for is treated as missing, so the comparison never reads
    // past its end. If either block cannot be locked, the answer is that they differ.
    const bool aHolds = a && _QMM_GlobalSize(a) >= bytes, bHolds = b && _QMM_GlobalSize(b) >= bytes;
    if (bytes == 0 || (!aHolds && !bHolds)) return true;
    if (aHolds != bHolds) return false;
    const void* left = _QMM_GlobalLock(a, __FILE__, __LINE__);
    const void* right = _QMM_GlobalLock(b, __FILE__, __LINE__);
    const bool same = left && right && std::memcmp(left, right, bytes) == 0;
    if (left) _QMM_GlobalUnlock(a, __FILE__, __LINE__);
    if (right) _QMM_GlobalUnlock(b, __FILE__, __LINE__);
    return same;
}

// The material part: its bytes around the two block references, then the stops by content.
bool SameMaterial(const SShapePaint& a, const SShapePaint& b) noexcept {
    const auto* left = reinterpret_cast<const uint8_t*>(&a);
    const auto* right = reinterpret_cast<const uint8_t*>(&b);
    constexpr size_t kStart = offsetof(SShapePaint, gradientIndex);
    // The two block pointers lie between kBlocks and kCounts and are left out, because equal
    // gradients usually live in different blocks. The stop counts lie in the second range, so once
    // it matches, the counts of the first paint serve for both.
    constexpr size_t kBlocks = offsetof(SShapePaint, gradient) + offsetof(SGradientPaint, colorStops);
    constexpr size_t kCounts = offsetof(SShapePaint, gradient) + offsetof(SGradientPaint, colorStopCount);
    constexpr size_t kEnd = offsetof(SShapePaint, patternName);
    if (std::memcmp(left + kStart, right + kStart, kBlocks - kStart) != 0 ||
        std::memcmp(left + kCounts, right + kCounts, kEnd - kCounts) != 0)
        return false;
    const SGradientPaint &x = a.gradient, &y = b.gradient;
    return SameStops(x.colorStops, y.colorStops, size_t(x.colorStopCount) * sizeof(SColorStop)) &&
           SameStops(x.opacityStops, y.opacityStops, size_t(x.opacityStopCount) * sizeof(STransparencyStop));
}

bool SamePaint(const SShapePaint& a, const SShapePaint& b) noexcept {
    // Only the parts whose flags are set are compared; bytes left over in a part that is switched
    // off do not make two paints differ.
    if (a.paintFlags != b.paintFlags) return false;
    const auto* left = reinterpret_cast<const uint8_t*>(&a);
    const auto* right = reinterpret_cast<const uint8_t*>(&b);
    for (const SPaintPart& part : kPaintParts) {
        if (!(a.paintFlags & part.bit)) continue;
        const bool same = part.bit == PAINT_GRADIENT
                              ? SameMaterial(a, b)
                              : std::memcmp(left + part.offset, right + part.offset, part.bytes) == 0;
        if (!same) return false;
    }
    return true;
}

bool SameLineEnd(const SLineEnd& a, const SLineEnd& b) noexcept { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameStrokeFill(const SStrokeFill& a, const SStrokeFill& b) noexcept {
    return a.hasFill == b.hasFill && a.hasStroke == b.hasStroke && a.lineEndMode == b.lineEndMode &&
           a.value55 == b.value55 && SameLineEnd(a.lineEnd1, b.lineEnd1) && SameLineEnd(a.lineEnd2, b.lineEnd2) &&
           SameLineEnd(a.lineEnd3, b.lineEnd3) && SameLineEnd(a.lineEnd4, b.lineEnd4) && a.flag42 == b.flag42 &&
           std::fabs(a.value56 - b.value56) < kStrokeTolerance && std::fabs(a.value66 - b.value66) < kStrokeTolerance &&
           SamePaint(a.fill, b.fill) && SamePaint(a.stroke, b.stroke);
}

}  // namespace

// The added half makes a later cut to a whole number round to the nearest: at 96 pixels per inch,
// 12 points give 16.5, which cuts to 16.
double CGraphicWriteConduit::PointsToPixels(double value) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    const int perInch = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(desktop, dc);
    return perInch * value / 72.0 + 0.5;
}

void CGraphicWriteConduit::ReleaseStyleBlocks(SCharStyle& style) noexcept { ReleaseStrokeFillBlocks(style.strokeFill); }

// Decides in FillTextShape whether a character needs a new style element. Sizes, trackings and
// line spacing must match exactly, while the two stroke values may differ by less than
// kStrokeTolerance. A NaN in one of the exact fields makes a style differ even from itself.
bool CGraphicWriteConduit::CharStyleEquals(const SCharStyle& a, const SCharStyle& b) {
    return std::memcmp(a.styleFlags, b.styleFlags, sizeof a.styleFlags) == 0 && a.flag172 == b.flag172 &&
           a.visibility == b.visibility && a.sizeInPoints == b.sizeInPoints && a.weight == b.weight &&
           a.charSet == b.charSet && a.alignment == b.alignment && SameDouble(a.size, b.size) &&
           SameDouble(a.tracking, b.tracking) && SameDouble(a.trackingEms, b.trackingEms) &&
           SameDouble(a.lineSpacing, b.lineSpacing) && SameFace(a.faceName, b.faceName) &&
           SameStrokeFill(a.strokeFill, b.strokeFill);
}

// Makes a copy with its own dash and stop blocks, so that the written element and the working
// style can be released separately. The destination is overwritten without being released, so it
// must hold no blocks on entry; FillTextShape passes a cleared one.
CErrorAutoThrow CGraphicWriteConduit::CopyTextRun(SCharStyle& destination, const SCharStyle& source) {
    destination = source;
    SStrokeFill& to = destination.strokeFill;
    const SStrokeFill& from = source.strokeFill;
    // The plain assignment copied the source's block pointers. They must be cleared before the
    // first step that can fail, or the release on failure would free blocks that still belong to
    // the source.
    to.dashes = nullptr;
    to.dashCount = 0;
    SCharStyle& sourceView = const_cast<SCharStyle&>(source);
    for (int which = 0; which < 2; ++which) {
        SGradientPaint* material = Materials(destination, which);
        material->colorStops = material->opacityStops = nullptr;
        material->colorStopCount = material->opacityStopCount = 0;
    }
    // From here on the destination owns what it holds: a failure releases it.
    auto fail = [&](CErrorAutoThrow code) {
        ReleaseStyleBlocks(destination);
        return code;
    };
    if (from.flag42 == 1 && from.dashes && from.dashCount > 0) {
        to.dashes = DeepCopyBlock(from.dashes);
        if (!to.dashes) return fail(QERR::OutOfMemory);
        to.dashCount = from.dashCount;
    }
    for (int which = 0; which < 2; ++which) {
        SShapePaint& paint = which == 0 ? to.fill : to.stroke;
        const SShapePaint& sourcePaint = which == 0 ? from.fill : from.stroke;
        // The gradient bit is worked out anew for the copy: it is set for a gradient index of 0 or
        // more, or once colour stops have really been copied. A source without index and stops
        // therefore loses the bit.
        paint.paintFlags &= uint16_t(~kMaterialBit);
        if (paint.gradientIndex >= 0) paint.paintFlags |= kMaterialBit;
        if (!(sourcePaint.paintFlags & kMaterialBit)) continue;
        const SGradientPaint* sourceMaterial = Materials(sourceView, which);
        SGradientPaint* material = Materials(destination, which);
        if (sourceMaterial->colorStops && sourceMaterial->colorStopCount > 0) {
            material->colorStops = DeepCopyBlock(sourceMaterial->colorStops);
            if (!material->colorStops) return fail(QERR::OutOfMemory);
            material->colorStopCount = sourceMaterial->colorStopCount;
            paint.paintFlags |= kMaterialBit;
        }
        if (sourceMaterial->opacityStops && sourceMaterial->opacityStopCount > 0) {
            material->opacityStops = DeepCopyBlock(sourceMaterial->opacityStops);
            if (!material->opacityStops) return fail(QERR::OutOfMemory);
            material->opacityStopCount = sourceMaterial->opacityStopCount;
        }
    }
    return QERR::Success;
}

// Updates the working style from one character. Most properties that cannot be read keep the value
// of the character before, but alignment and both trackings start again from 0 each time.
// `paragraph` is set only for file versions below 2; later ones put the line spacing in the style.
CErrorAutoThrow CGraphicWriteConduit::FillCharacterStyle(SCharStyle& style, int32_t& paragraph,
                                                         IQGLGraphicDoc* character) {
    if (!character) return QERR::InvalidArgument;
    const ENativeFileVersion version = m_nativeFileVersion;
    if (CErrorAutoThrow filled = FillStrokeFill(&style.strokeFill, character); filled.IsError()) return filled;

    CString face;
    if (GetTypedProperty<IQGLValue49>(character, tprop::kFaceName, &face) && !face.IsEmpty()) {
        // The whole array is cleared first, so a short name leaves no tail of a longer one behind
        // it.
        std::memset(style.faceName, 0, sizeof style.faceName);
        WideToUtf8(face.GetString(), style.faceName, int(sizeof style.faceName));
    }

    const struct {
        EQGLPropertyId id;
        uint8_t* field;
    } flags[] = {{tprop::kFlag180, &style.styleFlags[0]}, {tprop::kFlag186, &style.styleFlags[1]},
                 {tprop::kFlag189, &style.styleFlags[2]}, {tprop::kFlag190, &style.styleFlags[3]},
                 {tprop::kFlag191, &style.styleFlags[4]}, {tprop::kFlag192, &style.styleFlags[5]}};
    for (const auto& flag : flags) {
        bool on = *flag.field != 0;
        if (GetTypedProperty<IQGLValue24>(character, flag.id, &on)) *flag.field = on ? 1 : 0;
    }
    if (GetTypedProperty<IQGLValue05>(character, tprop::kVisibility, &style.visibility))
        style.visibilityFlag = style.visibility != 0 ? 1 : 0;
    style.alignment = 0;
    GetTypedProperty<IQGLValue14>(character, tprop::kAlignment, &style.alignment);

    CQLength size(style.size, kQUnitPoints);
    if (GetTypedProperty<IQGLValue36>(character, tprop::kSize, &size)) {
        // File versions below 4 hold the size in whole pixels, later ones as given with a mark for
        // points. With a resolution of 100 and unit 2 there are 254 pixels per inch, so 12 points
        // come to 42.33 and are written as 42.
        if (version < 4) {
            style.sizeInPoints = 0;
            double pixels = size.GetValue();
            if (size.GetUnit() != kQUnitPixels) {
                // A missing header leaves perUnit at 0 and takes the first branch below, so the
                // unit tests are reached only with a header in hand.
                const SGraphicAttributes* header = Header();
                double perUnit = header ? header->resolution : 0.0;
                // A header without a resolution counts as 72 per inch, as the reader takes it.
                if (!(perUnit > 0.0) || !std::isfinite(perUnit)) perUnit = 72.0;
                else if (header->unit == 2) perUnit *= 2.54;
                else if (header->unit == 3) perUnit *= 25.4;
                pixels = pixels * perUnit / 72.0;
            }
            style.size = NearestInt32(pixels);
        } else {
            style.size = size.GetValue();
            style.sizeInPoints = size.GetUnit() != kQUnitPixels ? 1 : 0;
        }
    }

    bool bold = false;
    if (GetTypedProperty<IQGLValue24>(character, tprop::kBold, &bold)) style.weight = bold ? 700 : 400;
    bool flag172 = style.flag172 != 0;
    if (GetTypedProperty<IQGLValue24>(character, tprop::kFlag172, &flag172)) style.flag172 = flag172 ? 1 : 0;

    double ems = 0.0;
    style.trackingEms = GetTypedProperty<IQGLValue46>(character, tprop::kTrackingEms, &ems) ? ems : 0.0;

    int32_t tracking = 0;
    GetTypedProperty<IQGLValue33>(character, tprop::kTracking, &tracking);
    // Older versions store tracking as a distance, worked out from the size, which must be filled
    // in by now. For tracking 50, ems 0 and size 20, version 2 doubles the value to 100
    // thousandths and gets 2.0, while earlier versions get 1.0 and round it. Version 2 also caps
    // the doubled value at 1000.
    if (version < 3) {
        double thousandths = tracking;
        if (version == 2) thousandths = std::min(2.0 * tracking, 1000.0);
        style.trackingEms = 0.0;
        style.tracking = (thousandths / 1000.0 + ems) * style.size;
        if (version < 2) style.tracking = NearestInt32(style.tracking);
        // In these versions a positive tracking switches flag172 off, so the two are not written
        // together.
        if (style.flag172 && style.tracking > 0.0) style.flag172 = 0;
    } else {
        style.tracking = tracking;
    }

    double spacing = 0.0;
    if (GetTypedProperty<IQGLValue46>(character, tprop::kLineSpacing, &spacing)) {
        if (version < 2) paragraph = NearestInt32(spacing * style.size);
        else style.lineSpacing = spacing;
    }
    return QERR::Success;
}

// Fills the text part of a record: first the text's own settings, then an optional path
// attachment, then for each character the line, style and character elements it needs, and last
// the position and matrix. linkIndex must already be set, since it decides how the line values are
// made.
CErrorAutoThrow CGraphicWriteConduit::FillTextShape(SShapeData* record, IQGLGraphicDoc* text) {
    if (!record || !text) return QERR::InvalidArgument;
    CComQIPtr<IQGLText> textInterface(text);
    if (!textInterface) return QERR::InvalidArgument;
    const ENativeFileVersion version = m_nativeFileVersion;
    STextData& data = record->text;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        data.size = STextData::kSize;
        data.alignment = 0;
        int32_t value = 0;
        // FileAlignment gives -1 for a value outside 0 to 4, and the alignment then stays 0.
        if (GetTypedProperty<IQGLValue14>(text, tprop::kAlignment, &value) && FileAlignment(value) >= 0)
            data.alignment = uint8_t(FileAlignment(value));
        data.mode = 0;
        if (GetTypedProperty<IQGLValue20>(text, tprop::kMode, &value) && value >= 0 && value <= 3)
            data.mode = uint8_t(value);
        GetTypedProperty<IQGLValue46>(text, tprop::kPathOffset, &data.pathOffset);
        bool perCharacter = false;
        if (GetTypedProperty<IQGLValue24>(text, kPropPerCharacter, &perCharacter))
            data.perCharacterPositions = perCharacter ? 1 : 0;
        // An object without the property counts as 1, so the flag is set by default.
        int32_t preset72 = 1;
        GetTypedProperty<IQGLValue56>(text, kPropHasPreset72, &preset72);
        if (preset72 == 1) record->flag261 = 1;

        SWorkingStyle current;
        SCharStyle lastWritten{};
        STextRun scratch{};
        CTextElements elements;
        int32_t paragraph = 0;
        record->visible = 0;
        const bool inGroup = record->linkIndex != 0;
        const int count = text->GetChildCount();

        // Answers false for a child that is not a character, and the loops skip it. The old child
        // is released first so that the slot is empty when GetChild fills it.
        auto childCharacter = [&](int index, CComPtr<IQGLGraphicDoc>& child, CComQIPtr<IQGLCharacter>& character) {
            child.Release();
            text->GetChild(index, child.Slot()).ThrowIfError();
            character = CComQIPtr<IQGLCharacter>(child.p);
            return character != nullptr;
        };

        std::vector<int32_t> lineValues;
        // For version 2, collects one value per line: the average of the spacings of the lines
        // before it. If the first two lines add 1600 and 2000, the first three values are 0, 1600
        // and 1800. A line closes at a return or at the last child, and its own spacing is added
        // only after its value is stored.
        if (version == 2 && !inGroup) {
            double sum = 0.0;
            int32_t lines = 0;
            for (int i = 0; i < count; ++i) {
                CComPtr<IQGLGraphicDoc> child;
                CComQIPtr<IQGLCharacter> character;
                if (!childCharacter(i, child, character)) continue;
                if (character->GetCharCode() != kReturn && i != count - 1) continue;
                lineValues.push_back(lines == 0 ? 0 : SaturatedInt32(sum / lines));
                ++lines;
                double spacing = 0.0;
                if (GetTypedProperty<IQGLValue46>(child, tprop::kLineSpacing, &spacing))
                    sum += SaturatedInt32(PointsToPixels(spacing * 1000.0));
            }
        }

        if (data.perCharacterPositions) {
            CRowIteratorBands path;
            const bool hasPath = GetTypedProperty<IQGLValue13>(text, tprop::kAttachment, &path) && path.IsAttached();
            double first = 0.0, second = 0.0;
            GetTypedProperty<IQGLValue46>(text, tprop::kAttachmentX, &first);
            GetTypedProperty<IQGLValue46>(text, tprop::kAttachmentY, &second);
            if (hasPath) {
                scratch = STextRun{};
                scratch.kind = TEXT_RUN_ATTACHMENT;
                scratch.attachment.value1 = first;
                scratch.attachment.value2 = second;
                // The element gets its own copy of the path, because the local one ends with this
                // block; CTextElements deletes the copy unless the elements are handed on.
                scratch.attachment.object = new CRowIteratorBands(path);
                elements.Append(scratch);
            }
        }

        bool firstParagraph = true, styleWanted = true;
        size_t nextLineValue = 0;
        // Runs to the child before the last, which gets no element of its own, although the loop
        // above for the line values does visit it.
        for (int i = 0; i < count - 1; ++i) {
            CComPtr<IQGLGraphicDoc> child;
            CComQIPtr<IQGLCharacter> character;
            if (!childCharacter(i, child, character)) continue;
            CComPtr<IQGLCharStyle> styleObject;
            child->GetCharStyle(styleObject.Slot()).ThrowIfError();
            FillCharacterStyle(current.style, paragraph, child).ThrowIfError();
            // The first child's alignment, when it is a character and its value is known, takes
            // precedence over the text's own.
            if (i == 0 && FileAlignment(current.style.alignment) >= 0)
                data.alignment = uint8_t(FileAlignment(current.style.alignment));
            uint32_t code = character->GetCharCode();

            // Below version 3 a line element stands before the first character and before each
            // return, and a style is asked for after it. A, return, B and a closing child give
            // line, style, A, line, style, line feed, B when the characters have style values.
            // From version 3 on, a style follows only from a difference.
            if (version < 3 && (code == kReturn || firstParagraph)) {
                if (firstParagraph) record->visible = current.style.visibilityFlag;
                firstParagraph = false;
                styleWanted = true;
                scratch = STextRun{};
                scratch.kind = TEXT_RUN_LINE;
                if (inGroup) {
                    if (data.pathOffset == 0.0) scratch.lineValue = 0;
                    else if (version < 2) scratch.lineValue = int32_t(0u - uint32_t(NearestInt32(data.pathOffset)));
                    else scratch.lineValue = SaturatedInt32(data.pathOffset * current.style.size);
                } else {
                    scratch.lineValue = paragraph;
                    // The list was built with one value for each line in order, so each line
                    // element takes the next one; when the list runs out the value is 0.
                    if (version == 2)
                        scratch.lineValue = nextLineValue < lineValues.size() ? lineValues[nextLineValue++] : 0;
                }
                elements.Append(scratch);
            } else if (!styleWanted && !CharStyleEquals(current.style, lastWritten)) {
                styleWanted = true;
            }

            // The style goes in before the character it applies to. When the character has no
            // style values the wish stays open and the next character is tried.
            if (styleWanted && styleObject && styleObject->CountStyleValues(0) > 0) {
                lastWritten = current.style;
                scratch = STextRun{};
                scratch.kind = TEXT_RUN_STYLE;
                CopyTextRun(scratch.style, current.style).ThrowIfError();
                elements.Append(scratch);
                styleWanted = false;
            }

            // The return must become a line feed before the code page step, so that versions below
            // 2 convert the line feed and not the return.
            if (version < 3 && code == kReturn) code = kLineFeed;
            if (version < 2) code = SystemCodePageCode(code);
            scratch = STextRun{};
            if (data.perCharacterPositions) {
                scratch.kind = TEXT_RUN_POSITIONED;
                scratch.positioned.code = code;
                character->GetCharacterPosition(&scratch.positioned.x, &scratch.positioned.y).ThrowIfError();
            } else {
                scratch.kind = TEXT_RUN_CHARACTER;
                scratch.character = code;
            }
            elements.Append(scratch);
        }

        if (elements.Count() > 0) {
            // Counted before HandOn, which empties the list.
            const size_t held = elements.Count();
            IBinAccessor* block = elements.HandOn();
            if (!block) return QERR::OutOfMemory;
            data.runCount = uint32_t(held);
            data.runs = block;
        }

        double x = 0.0, y = 0.0;
        textInterface->GetPosition(&x, &y).ThrowIfError();
        CQMatrix3x3 matrix;
        GetTypedProperty<IQGLValue53>(text, tprop::kMatrix, &matrix);
        // Below version 3 the position goes into the matrix and the integer fields stay 0; later
        // versions store it in whole numbers and leave the matrix alone. With m_newBlendModes off,
        // half a pixel is taken off both coordinates.
        if (version < 3) {
            data.x = data.y = 0;
            const double shift = m_newBlendModes ? 0.0 : 0.5;
            graphicread::TranslatedBy(matrix, x - shift, y - shift);
        } else {
            data.x = SaturatedInt32(x);
            data.y = SaturatedInt32(y);
        }

        CComQIPtr<IQGLContainer> bounds(text);
        // Moves the matrix left by the width of the bounds, or by half of it for alignment 1,
        // divided by the matrix's first cell. A box 200 wide with alignment 1 and a scale of 2
        // moves by -50. A scale of 0 counts as 1 to keep the division defined, and unreadable
        // bounds leave the matrix as it is.
        if (m_version5Marker && data.alignment != 0 && bounds) {
            double scale = matrix.GetCell(0, 0);
            if (scale == 0.0) scale = 1.0;
            SQRECT box{};
            if (bounds->GetBoundsRect(&box, 0, 2, true)) {
                double width = -(box.right - box.left);
                if (data.alignment == 1) width /= 2.0;
                graphicread::TranslatedBy(matrix, width / scale, 0.0);
            }
        }
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) data.matrix[3 * row + column] = matrix.GetCell(row, column);
        return QERR::Success;
    });
}
