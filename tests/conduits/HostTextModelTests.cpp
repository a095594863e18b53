// The host's texts and characters: copies with their properties, removed
// properties, character styles taken over, and the text interface of a host
// that lays out no text.
#include "HostModelTestSupport.h"
#include "HostText.h"
#include "conduits/typed/TypedProperty.h"

namespace {

using nexa::typed::GetTypedProperty;
using nexa::typed::SetTypedProperty;

// Checks how texts and characters keep, copy, drop and hand over their properties, and what the
// text interface answers when no layout stands behind it. Put and Face write and read property
// 179, the string by which the tests follow a style from object to object. Copies are told apart
// from their originals by changing one side and reading the other.
class HostTextTest : public HostModelTest {
protected:
    void Put(IQGLGraphicDoc* object, EQGLPropertyId id, const CString& text) {
        // ASSERT leaves only this helper when it fails; the calling test goes on and fails at its
        // own checks.
        ASSERT_EQ(SetTypedProperty<IQGLValue49>(nullptr, nullptr, object, id, text, 0).Take(), 0);
    }
    static CString Face(IQGLGraphicDoc* object) {
        // Starts from a text that no test stores, since the result of the read is not looked at
        // and the caller compares only the string.
        CString face = u"(none)";
        GetTypedProperty<IQGLValue49>(object, 179, &face);
        return face;
    }
};

TEST_F(HostTextTest, CopiesCarryTheirOwnPropertiesOnlyWith0x800) {
    CComPtr<IQGLGraphicDoc> character = Make(eQOT_TextCharacter);
    Put(character, 179, u"Serif");
    CComPtr<IQGLGraphicDoc> copy, bare;
    ASSERT_EQ(character->CopyObject(copy.Slot(), 0x800).Take(), 0);
    ASSERT_EQ(character->CopyObject(bare.Slot(), 0).Take(), 0);
    EXPECT_EQ(copy->GetObjectType(), eQOT_TextCharacter);
    EXPECT_EQ(Face(copy), CString(u"Serif"));
    EXPECT_FALSE(bare->HasProperty(179, 2));
    // The copy's value is its own.
    Put(character, 179, u"Mono");
    EXPECT_EQ(Face(copy), CString(u"Serif"));
    EXPECT_TRUE(copy->RemoveProperty(179, 2));
    EXPECT_FALSE(copy->RemoveProperty(179, 2));
    EXPECT_EQ(Face(character), CString(u"Mono"));
}

TEST_F(HostTextTest, AssignStyleTakesOverStylePropertiesButNotTheCharacter) {
    CComPtr<IQGLGraphicDoc> carrier = Make(eQOT_Text), character = Make(eQOT_TextCharacter);
    Put(carrier, 179, u"Serif");
    // Property 199 holds the character code, as GetCharCode shows below. Carrier and character get
    // different codes, 65 and 66, so that a code taken over with the style would be seen: the
    // character must still answer 66.
    ASSERT_EQ((SetTypedProperty<IQGLValue29>(nullptr, nullptr, carrier, 199, 65u, 0).Take()), 0);
    ASSERT_EQ((SetTypedProperty<IQGLValue29>(nullptr, nullptr, character, 199, 66u, 0).Take()), 0);
    CComPtr<IQGLCharStyle> from, to;
    carrier->GetCharStyle(from.Slot()).Take();
    character->GetCharStyle(to.Slot()).Take();
    ASSERT_TRUE(from && to);
    ASSERT_EQ(to->AssignStyle(from).Take(), 0);
    EXPECT_EQ(Face(character), CString(u"Serif"));
    EXPECT_EQ(CComQIPtr<IQGLCharacter>(character.p)->GetCharCode(), 66);
    EXPECT_EQ(to->AssignStyle(nullptr).Take(), QERR::InvalidArgument);
    // Only texts and characters have a character style.
    CComPtr<IQGLCharStyle> none;
    // The result is read from the pointer, not from the error: a path leaves it empty.
    Make(eQOT_Path)->GetCharStyle(none.Slot()).Take();
    EXPECT_FALSE(none);
}

TEST_F(HostTextTest, TheTextInterfaceLaysNothingOut) {
    CComPtr<IQGLGraphicDoc> text = Make(eQOT_Text), path = Make(eQOT_Path);
    CComQIPtr<IQGLText> face(text.p);
    ASSERT_TRUE(face);
    EXPECT_FALSE(CComQIPtr<IQGLText>(path.p));
    EXPECT_FALSE(CComQIPtr<IQGLCharacter>(path.p));
    EXPECT_TRUE(CComQIPtr<IQGLCharacter>(Make(eQOT_TextCharacter).p));
    // Filled with 7 so that the zeros below can only come from the call.
    double offsets[2] = {7, 7};
    EXPECT_EQ(face->FitToPath(offsets, 3, path), 3);
    EXPECT_EQ(offsets[0], 0.0);
    EXPECT_EQ(offsets[1], 0.0);
    // The host does not fit the text but records the call, with the path it was given.
    ASSERT_EQ(HostTextFitCalls(text).size(), 1u);
    EXPECT_EQ(HostTextFitCalls(text)[0].path, path.p);
    // The setter has no getter here; its effect is read back as property 261.
    face->SetPerCharacterPositions(true);
    bool perCharacter = false;
    EXPECT_TRUE(GetTypedProperty<IQGLValue24>(text, 261, &perCharacter));
    EXPECT_TRUE(perCharacter);
    SQRECT bounds{};
    // With no layout there is no extent to report, and below no first character either.
    EXPECT_FALSE(CComQIPtr<IQGLContainer>(text.p)->GetBoundsRect(&bounds, 0, 2, true));
    CComPtr<IQGLGraphicDoc> first;
    face->GetFirstCharacter(first.Slot(), 0).Take();
    EXPECT_FALSE(first);
    // An object reference is kept as a property too, so HasProperty finds it and RemoveProperty
    // drops it under the same id, 156.
    text->SetObjectReference(path, 156, false).Take();
    EXPECT_TRUE(text->HasProperty(156, 2));
    EXPECT_TRUE(text->RemoveProperty(156, 2));
    EXPECT_FALSE(text->HasProperty(156, 2));
}

}  // namespace
