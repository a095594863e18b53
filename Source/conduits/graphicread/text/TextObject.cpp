// A text object filled from a shape record's text part: position, transform,
// paragraph properties and one character object per character.
#include <cmath>
#include <vector>
#include "QCodePage.h"
#include "QGeometry.h"
#include "TextFonts.h"
#include "TextSteps.h"
#include "conduits/graphicread/shapes/TranslatedBy.h"

using namespace graphicread;
using namespace graphicread::text;

namespace {

// Fills a text object from one record, with the file's level deciding how its values are read.
// CreateTextObject first settles matrix, position and paragraph properties, then walks the runs in
// order: line values wait for the next style, a style is written into a template character, and
// each character is a copy of that template. Only when all children exist are fonts resolved and
// the corrections made that need the finished text. Levels 0 and 1 decode characters through the
// system code page, which a guard puts back at the end.
constexpr size_t kTextDataSize = 136;
constexpr double kNegligible = 0.00001;
constexpr uint32_t kCopyWithProperties = 0x800;
constexpr uint32_t kLineFeed = 10, kReturn = 13, kSpace = 32;

// The text's runs, locked for as long as the view lives; the count is what
// the record says, clamped to what the block holds.
class CLockedRuns final {
public:
    // Each early return leaves the count at 0, so loops over the runs never touch a null pointer.
    // A record that announces 10 runs over a block with room for 7 gives 7. The block pointer is
    // borrowed, so the record must outlive the view.
    explicit CLockedRuns(const STextData& data) : m_block(data.runs) {
        if (!m_block || data.runCount == 0) return;
        m_runs = static_cast<STextRun*>(m_block->Lock(__FILE__, __LINE__));
        if (!m_runs) return;
        m_count = std::min<size_t>(data.runCount, m_block->GetSize() / sizeof(STextRun));
    }
    ~CLockedRuns() {
        // m_runs is set only by a successful lock, which keeps lock and unlock in pairs.
        if (m_runs) m_block->Unlock(__FILE__, __LINE__);
    }
    CLockedRuns(const CLockedRuns&) = delete;
    CLockedRuns& operator=(const CLockedRuns&) = delete;
    size_t Count() const noexcept { return m_count; }
    // The index is not checked here; callers stay below Count().
    STextRun& operator[](size_t index) const noexcept { return m_runs[index]; }

private:
    IBinAccessor* m_block;
    STextRun* m_runs = nullptr;
    size_t m_count = 0;
};

// Level-2 line values: the k-th line value is used as (k + 1) v(k + 1) - k v(k),
// the last as 0, in wrapping 32-bit arithmetic.
std::vector<int32_t> Level2LineValues(const CLockedRuns& runs) {
    // Unsigned values make the arithmetic wrap, where signed overflow would be undefined.
    std::vector<uint32_t> values;
    for (size_t i = 0; i < runs.Count(); ++i)
        if (runs[i].kind == TEXT_RUN_LINE) values.push_back(uint32_t(runs[i].lineValue));
    std::vector<int32_t> used(values.size(), 0);
    // For the values 10, 20, 35 the results are 1*20 - 0*10 = 20, then 2*35 - 1*20 = 50, then 0.
    // Writing the test as k + 1 < size also holds for an empty list, where size - 1 would wrap.
    for (size_t k = 0; k + 1 < values.size(); ++k)
        used[k] = int32_t(uint32_t(k + 1) * values[k + 1] - uint32_t(k) * values[k]);
    return used;
}

// A code of the oldest levels in the current system code page: below 256
// one byte, else two (high byte first). Kept when it does not decode to
// exactly one UTF-16 unit.
uint32_t DecodeOldCharacter(uint32_t code) {
    char bytes[2];
    int length = 0;
    // Code 65 becomes the single byte 65, while 0x8140 becomes the bytes 0x81 and 0x40.
    if (code < 256) {
        bytes[length++] = char(code);
    } else {
        bytes[length++] = char((code >> 8) & 0xFF);
        bytes[length++] = char(code & 0xFF);
    }
    WCHAR wide[2] = {};
    // MB_ERR_INVALID_CHARS makes bad bytes fail with 0 instead of giving a substitute character,
    // and that result keeps the code as it was.
    const int made = MultiByteToWideChar(GetSystemACP(), MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
    return made == 1 ? uint32_t(wide[0]) : code;
}

// Restores the system code page a style of the oldest levels switched, on
// every way out of the text object.
class CCodePageRestore final {
public:
    // The saved page is held by reference and read only in the destructor, because a style may
    // fill it in after the guard is made. A value of 0 there means there is nothing to restore.
    CCodePageRestore(bool active, const uint32_t& saved) : m_active(active), m_saved(saved) {}
    ~CCodePageRestore() {
        if (m_active && m_saved != 0) SetSystemACP(m_saved);
    }
    CCodePageRestore(const CCodePageRestore&) = delete;
    CCodePageRestore& operator=(const CCodePageRestore&) = delete;

private:
    bool m_active;
    const uint32_t& m_saved;
};

}  // namespace

namespace graphicread::text {

int32_t HostAlignment(int32_t fileCode) noexcept {
    // Codes 1 and 2 change places, 0, 3 and 4 stay, and a code outside the table becomes 0.
    static constexpr int32_t kHost[] = {0, 2, 1, 3, 4};
    return fileCode >= 0 && fileCode < 5 ? kHost[fileCode] : 0;
}

}  // namespace graphicread::text

CErrorAutoThrow CGraphicReadConduit::CreateTextObject(IQGLGraphicDoc* text, const STextData& data) {
    if (data.size != kTextDataSize || !text || !HasDocumentAndFactories()) return QERR::InvalidArgument;
    CComQIPtr<IQGLText> textInterface(text);
    if (!textInterface) return QERR::MissingHostInterface;
    const int32_t level = m_nativeLevel;
    // A style of levels 0 and 1 may switch the system code page; it is put back however this ends.
    CCodePageRestore restore(level < 2, m_savedCodePage);
    return Guard([&]() -> CErrorAutoThrow {
        CQMatrix3x3 transform;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) transform.SetCell(row, column, data.matrix[3 * row + column]);
        double scale = 0.0;
        if (level < 2) {
            TranslatedBy(transform, 0.5, 0.5);
            scale = transform.GetCell(0, 0);
            // Written as a negated comparison, the test also turns a NaN into 0. A scale of 0
            // later switches off the level 1 alignment shift, which divides by it.
            if (!(std::fabs(scale) >= kNegligible)) scale = 0.0;
        }
        int32_t textVisibility = 0;
        // Read before the runs, because levels 0 and 1 give this value to each style, and the
        // property is removed from the text at the end.
        GetTypedProperty<IQGLValue05>(text, tprop::kVisibility, &textVisibility);

        int32_t alignment = int32_t(data.alignment);
        double x = 0.0, y = 0.0;
        if (level < 2 && !(std::fabs(transform.GetCell(1, 1)) >= kNegligible)) {
            // With a vertical scale of nearly nothing the alignment is dropped and the translation
            // stays in the matrix.
            alignment = 0;
        } else if (level < 3 && !transform.IsIdentity()) {
            // Transforming the origin gives the translation, which is then taken out of the matrix
            // and added to the position. For level 2 with a translation of (10, 20) and a record
            // position of (5, 5), the text goes to (15, 25). From level 3 on the matrix keeps its
            // translation.
            transform.Transform(x, y);
            TranslatedBy(transform, -x, -y);
        }
        x += data.x;
        y += data.y;
        textInterface->SetPosition(x, y);

        // Level 3 and later write any matrix but the identity. Older levels write it only when the
        // matrix flags have a bit set beyond the lowest two.
        const bool writeMatrix =
            !transform.IsIdentity() && (level >= 3 || (QGDI_MatrixFlagGet(transform) & ~DWORD(3)) != 0);
        if (writeMatrix)
            Discard(nexa::typed::MakeTypedProperty<IQGLValue53>(
                m_properties, m_values, text, tprop::kMatrix, [&](IQGLValue53& value) { value.Set(transform); }));
        if (data.perCharacterPositions) textInterface->SetPerCharacterPositions(true);

        // From here two numberings are in use: hostAlignment goes into properties and styles,
        // while alignment keeps the file's code for the level 1 shift at the end.
        const int32_t hostAlignment = HostAlignment(alignment);
        PutProperty<IQGLValue08>(m_properties, m_values, text, tprop::kProperty175, uint32_t(0));
        PutProperty<IQGLValue14>(m_properties, m_values, text, tprop::kAlignment, hostAlignment);
        const int32_t mode = data.mode <= 3 ? int32_t(data.mode) : 0;
        Discard(nexa::typed::MakeTypedProperty<IQGLValue20>(m_properties, m_values, text, tprop::kMode,
                                                            [&](IQGLValue20& value) { value.Set(mode); }));
        // This is the record's own offset; for path text below level 3 the first style run writes
        // over it.
        PutProperty<IQGLValue46, ETypedWrite::SetAlternate>(m_properties, m_values, text, tprop::kPathOffset,
                                                            data.pathOffset);
        int32_t followsPath = 0;
        GetTypedProperty<IQGLValue18>(text, tprop::kFollowsPath, &followsPath);
        const bool onPath = followsPath == 1;

        {
            // The block around the loop ends the lock on the runs before fonts are resolved, a
            // step that may open a dialog.
            CLockedRuns runs(data);
            // Styles change only this object, which is never inserted itself. A character
            // therefore carries the style that was current when it was copied, and a later style
            // does not alter it.
            CComPtr<IQGLGraphicDoc> characterTemplate;
            m_objects->CreateObject(eQOT_TextCharacter, characterTemplate.Slot());
            if (!characterTemplate) return QERR::OutOfMemory;
            const std::vector<int32_t> lineValues =
                level == 2 && !onPath && runs.Count() ? Level2LineValues(runs) : std::vector<int32_t>{};
            size_t nextLineValue = 0;
            int32_t currentLine = 0, firstLine = 0;
            bool firstStyle = true;
            const bool oldPathText = onPath && level < 3;

            auto newCharacter = [&](CComPtr<IQGLGraphicDoc>& character) {
                characterTemplate->CopyObject(character.Slot(), kCopyWithProperties);
                // Throwing ends the whole loop from inside the helper, so the callers need no null
                // test of their own.
                if (!character) throw CQException(QERR::OutOfMemory);
            };
            // Closes the text with one more copy that keeps the current style but has neither a
            // code nor a position. It is added only when the final run is a character or a
            // positioned character.
            auto appendSentinel = [&] {
                CComPtr<IQGLGraphicDoc> sentinel;
                newCharacter(sentinel);
                for (EQGLPropertyId id : {tprop::kCharacter, tprop::kCharacterX, tprop::kCharacterY})
                    sentinel->RemoveProperty(id, 2);
                text->InsertChild(sentinel, true);
            };

            for (size_t i = 0; i < runs.Count(); ++i) {
                STextRun& run = runs[i];
                const bool last = i + 1 == runs.Count();
                switch (run.kind) {
                    case TEXT_RUN_CHARACTER: {
                        uint32_t code = level < 2 ? DecodeOldCharacter(run.character) : run.character;
                        CComPtr<IQGLGraphicDoc> character;
                        newCharacter(character);
                        // This has to come before the tests below, which know only the return as a
                        // line end.
                        if (code == kLineFeed) code = kReturn;
                        // The return takes over the line spacing of the character before it
                        // instead of the template's. As first child it has no predecessor and
                        // keeps the copied value.
                        if (level == 2 && !onPath && code == kReturn) {
                            const int children = text->GetChildCount();
                            if (children > 0) {
                                CComPtr<IQGLGraphicDoc> previous;
                                text->GetChild(children - 1, previous.Slot());
                                double spacing = 0.0;
                                if (previous) GetTypedProperty<IQGLValue46>(previous, tprop::kLineSpacing, &spacing);
                                PutProperty<IQGLValue46>(m_properties, m_values, character, tprop::kLineSpacing,
                                                         spacing);
                            }
                        }
                        bool dropped = false;
                        // Path text of the older levels has no line breaks: levels 0 and 1 drop
                        // the return, level 2 turns it into a space.
                        if (oldPathText && code == kReturn) {
                            if (level < 2) dropped = true;
                            else code = kSpace;
                        }
                        if (!dropped) {
                            PutProperty<IQGLValue29>(m_properties, m_values, character, tprop::kCharacter, code);
                            text->InsertChild(character, true);
                        }
                        // This stands outside the test above, so a text whose last return was
                        // dropped still gets its closing character.
                        if (last) appendSentinel();
                        break;
                    }
                    case TEXT_RUN_STYLE: {
                        // The style is adjusted in a copy, so the record keeps its own values.
                        SCharStyle style = run.style;
                        // Before level 3 alignment belongs to the whole text, so each style gets
                        // the paragraph's value, already in host numbering. Visibility comes from
                        // the text object for levels 0 and 1, from the style's flag for level 2
                        // and unchanged from the style after that.
                        if (level < 3) style.alignment = hostAlignment;
                        if (level < 2) style.visibility = textVisibility;
                        else if (level == 2) style.visibility = style.visibilityFlag ? 1 : 0;
                        const double stroke = style.strokeFill.value56;
                        // Widths are held between 1 and 30, so 0.25 becomes 1 and 45 becomes 30.
                        // NaN is tested apart because clamp would let it through.
                        style.strokeFill.value56 = std::isnan(stroke) ? 1.0 : std::clamp(stroke, 1.0, 30.0);
                        CErrorAutoThrow applied = CreateTextExCharStyleProperties(style, &currentLine, characterTemplate);
                        if (applied.IsError()) return applied;
                        // Only the first style of old path text sets the start on the path, since
                        // it also supplies the face and size that level 2 needs for it.
                        if (oldPathText && firstStyle) {
                            firstStyle = false;
                            double start = firstLine;
                            if (level == 2) {
                                start = 0.0;
                                const int32_t points = NearestInt32(PixelsToPoints(style.size));
                                TEXTMETRICW metrics{};
                                // Level 2 gives the start in thousandths of the font height. At 96
                                // pixels per inch a first line value of 400 is 300 points, and
                                // with a height of 25 that makes 300 / 1000 * 25 = 7.5, cut to 7.
                                // Without metrics, or with a size that rounds below 1 point, the
                                // start stays 0.
                                if (points >= 1 && FaceMetrics(StyleFaceName(style, level), points, metrics))
                                    start = std::trunc(NearestInt32(PixelsToPoints(firstLine)) / 1000.0 *
                                                       metrics.tmHeight);
                            }
                            PutProperty<IQGLValue46, ETypedWrite::SetAlternate>(m_properties, m_values, text,
                                                                                tprop::kPathOffset, start);
                        }
                        break;
                    }
                    case TEXT_RUN_LINE: {
                        int32_t value = run.lineValue;
                        // The computed values are taken in run order, the same order in which
                        // Level2LineValues collected them, so each line run must use up exactly
                        // one.
                        if (level == 2 && !onPath && nextLineValue < lineValues.size())
                            value = lineValues[nextLineValue++];
                        if (oldPathText && firstStyle) {
                            // On a path, a line value before the first style is the start offset
                            // and not a line distance, so it is set aside and 0 goes on to the
                            // style. Levels 0 and 1 store it with the opposite sign: 12 becomes
                            // -12. The unsigned subtraction avoids overflow for the smallest int.
                            firstLine = level < 2 ? int32_t(0u - uint32_t(value)) : value;
                            value = 0;
                        }
                        // Nothing is written yet; the value reaches characters through the next
                        // style run, which puts it into the template.
                        currentLine = value;
                        break;
                    }
                    case TEXT_RUN_POSITIONED: {
                        // The code is used as it stands at each level, without code page decoding
                        // and without the path rules for returns; only a line feed is still
                        // changed.
                        uint32_t code = run.positioned.code;
                        CComPtr<IQGLGraphicDoc> character;
                        newCharacter(character);
                        if (code == kLineFeed) code = kReturn;
                        PutProperty<IQGLValue29>(m_properties, m_values, character, tprop::kCharacter, code);
                        PutProperty<IQGLValue27, ETypedWrite::SetDirect>(m_properties, m_values, character,
                                                                         tprop::kCharacterX,
                                                                         CQLength(run.positioned.x, kQUnitNone));
                        PutProperty<IQGLValue27, ETypedWrite::SetDirect>(m_properties, m_values, character,
                                                                         tprop::kCharacterY,
                                                                         CQLength(run.positioned.y, kQUnitNone));
                        text->InsertChild(character, true);
                        if (last) appendSentinel();
                        break;
                    }
                    case TEXT_RUN_ATTACHMENT: {
                        // The setter owns the raster from here on.
                        auto* raster = static_cast<CRowIteratorBands*>(std::exchange(run.attachment.object, nullptr));
                        // The attachment belongs to the text object and adds no child. The
                        // record's pointer was set to null above, so the raster does not keep two
                        // owners.
                        PutProperty<IQGLValue13>(m_properties, m_values, text, tprop::kAttachment, raster);
                        PutProperty<IQGLValue46>(m_properties, m_values, text, tprop::kAttachmentX,
                                                 run.attachment.value1);
                        PutProperty<IQGLValue46>(m_properties, m_values, text, tprop::kAttachmentY,
                                                 run.attachment.value2);
                        break;
                    }
                    default: break;
                }
            }
        }

        // This has to follow the runs, because it walks the children and replaces their faces too.
        // An error here, such as a cancelled font question, ends the text before the last
        // corrections.
        CErrorAutoThrow resolved = ResolveFonts(text);
        if (resolved.IsError()) return resolved;
        // By now the styles have taken what they needed from it, so the text's own visibility can
        // go.
        text->RemoveProperty(tprop::kVisibility, 2);

        if (text->HasProperty(tprop::kPath, 2) && level < 3)
            for (int child = text->GetChildCount() - 2; child >= 0; --child) {
                CComPtr<IQGLGraphicDoc> character;
                text->GetChild(child, character.Slot());
                if (character) PutProperty<IQGLValue46>(m_properties, m_values, character, tprop::kLineSpacing, 0.0);
            }

        CComQIPtr<IQGLContainer> bounds(text);
        // Only level 1 needs this shift. It comes after font resolving because a replaced face
        // changes the measured width.
        if (level == 1 && alignment != 0 && scale != 0.0 && bounds) {
            SQGLResolution resolution{};
            // The document's resolution is lent to the text for the measurement and removed again
            // below, whether or not bounds were found.
            if (GetTypedProperty<IQGLValue17>(m_documentObject, tprop::kResolution, &resolution))
                PutProperty<IQGLValue17>(m_properties, m_values, text, tprop::kResolution, resolution);
            SQRECT box{};
            if (bounds->GetBoundsRect(&box, 0, 2, true)) {
                double width = box.right - box.left;
                // This is the file's code, not the host's: 1 moves by half the width, other
                // nonzero codes by all of it. A box 200 wide at scale 2 moves x by 50 for code 1
                // and by 100 for code 2.
                if (alignment == 1) width /= 2.0;
                x += width / scale;
                textInterface->SetPosition(x, y);
            }
            text->RemoveProperty(tprop::kResolution, 2);
        }
        return QERR::Success;
    });
}
