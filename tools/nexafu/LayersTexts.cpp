// The characters, faces and size of a text object, read back from the
// properties its characters carry.
#include "LayersTexts.h"
#include <cstdio>
#include <vector>
#include "QGeometry.h"
#include "wstr.h"

namespace {

// A text object's children are its characters, and each carries its own face, size and character
// code as properties. TextDetail makes one pass over them, collecting the characters, the distinct
// faces and the first size, and joins the three into one string. Read does each lookup and reports
// whether the property was there with the expected type.
constexpr EQGLPropertyId kPropFace = 179, kPropSize = 182, kPropCharacter = 199;

// The value of one property, read through its typed interface.
template <class I>
bool Read(IQGLGraphicDoc* object, EQGLPropertyId id, typename I::read_type& out) {
    CComPtr<IQGLProperty> property;
    object->GetProperty(property.Slot(), id, 2).Take();
    CComPtr<IQGLValue> value;
    if (property) property->GetValue(value.Slot(), true).Take();
    CComQIPtr<I> typed(value.p);
    return typed && !typed->Get(&out).IsError();
}

}  // namespace

std::string TextDetail(IQGLGraphicDoc* text) {
    std::u16string characters;
    std::vector<std::u16string> faces;
    std::string size = "none";
    for (int i = 0; i < text->GetChildCount(); ++i) {
        CComPtr<IQGLGraphicDoc> character;
        text->GetChild(i, character.Slot()).Take();
        if (!character) continue;
        uint32_t code = 0;
        // Code 13 becomes a visible backslash and r, which keeps the description on one line.
        if (Read<IQGLValue29>(character, kPropCharacter, code))
            characters += code == 13 ? std::u16string(u"\\r") : std::u16string(1, char16_t(code));
        CString face;
        if (Read<IQGLValue49>(character, kPropFace, face) && !face.IsEmpty()) {
            const std::u16string name = face.GetString();
            bool known = false;
            // A linear search keeps the faces in order of first use, which a sorted set would
            // lose.
            for (const auto& f : faces) known = known || f == name;
            if (!known) faces.push_back(name);
        }
        CQLength length;
        // Later characters are not consulted: if the child at index 0 is missing or has no size,
        // the result stays none.
        if (i == 0 && Read<IQGLValue36>(character, kPropSize, length)) {
            char text[48];
            std::snprintf(text, sizeof text, "%g %s", length.GetValue(), length.GetUnit() == kQUnitPixels ? "px" : "pt");
            size = text;
        }
    }
    std::string faceList;
    for (const auto& f : faces) faceList += (faceList.empty() ? "" : ", ") + nexa::Utf16ToUtf8(f);
    return " \"" + nexa::Utf16ToUtf8(characters) + "\" face " + (faceList.empty() ? "none" : faceList) + " size " +
           size;
}
