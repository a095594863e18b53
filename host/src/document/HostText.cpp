// Texts and their characters in the host model: copies of objects, removed
// properties, character styles as views of their owner's properties, and the
// text interface (no layout: fitting to a path is recorded, bounds unknown).
#include <set>
#include "HostObject.h"
#include "HostText.h"
#include "HostValues.h"

namespace {

// Works on the properties that make up a text's style and keeps plain records for the rest of the
// text interface. A character style has no values of its own: it points to its owner, and counting
// or assigning goes to the owner's property map. Assigning a style and copying an object both use
// CopyOfProperty, so the target gets cloned values. NonStyleProperties decides what stays behind
// when a style is assigned. Bounds come from a single function that HostSetTextBounds installs for
// all texts.
constexpr EQGLPropertyId kPropCharacter = 199, kPropPerCharacter = 261, kPropCharacterX = 262, kPropCharacterY = 263;

// Properties that belong to one text or character, not to its style.
const std::set<EQGLPropertyId>& NonStyleProperties() {
    // Includes the four ids named above, so assigning a style never changes a character's code or
    // its place. A new property that belongs to one object must be added here, or styles will
    // carry it along.
    static const std::set<EQGLPropertyId> ids{67, 74, 75, 150, 156, 184, 185, 187, 196, 197, 199, 261, 262, 263};
    return ids;
}

HostTextBounds& TextBounds() {
    static HostTextBounds bounds;
    return bounds;
}

// A view of an object's style properties.
class CHostCharStyle final : public IQGLCharStyle {
public:
    // The counted reference keeps the owner alive for as long as someone holds the style.
    explicit CHostCharStyle(CHostObject* owner) : m_owner(static_cast<IQGLGraphicDoc*>(owner)) {}
    CErrorAutoThrow AssignStyle(IQGLCharStyle* other) override {
        // Only styles made by this class are accepted, because the values are read from the other
        // owner's map. Null fails the cast and is refused too.
        auto* from = dynamic_cast<CHostCharStyle*>(other);
        if (!from) return QERR::InvalidArgument;
        CHostObject::From(m_owner)->AssignStyleFrom(*CHostObject::From(from->m_owner));
        return QERR::Success;
    }
    int32_t CountStyleValues(int) override { return CHostObject::From(m_owner)->CountStyleValues(); }

private:
    void* Answer(REFIID iid) {
        return iid == IID_IUnknown || iid == IID_IQGLCharStyle ? static_cast<IQGLCharStyle*>(this) : nullptr;
    }
    CComPtr<IQGLGraphicDoc> m_owner;
    HOST_UNKNOWN_METHODS
};

// A property of `id` holding a copy of `property`'s value.
CComPtr<IQGLProperty> CopyOfProperty(EQGLPropertyId id, IQGLProperty* property) {
    CComPtr<IQGLProperty> copy(NewHostProperty(id));
    CComPtr<IQGLValue> value;
    property->GetValue(value.Slot(), true).Take();
    // A property without a value, or with one that can't be cloned, still gives a new property,
    // only without a value set.
    if (value) {
        CComPtr<IQGLValue> cloned(CloneHostValue(value));
        if (cloned) copy->SetValue(cloned).Take();
    }
    return copy;
}

}  // namespace

void HostSetTextBounds(HostTextBounds bounds) { TextBounds() = std::move(bounds); }

std::vector<SHostFitCall> HostTextFitCalls(IQGLGraphicDoc* text) {
    CHostObject* object = CHostObject::From(text);
    // An object that From doesn't recognise gives an empty list, the same as a text that was never
    // fitted.
    return object ? object->FitCalls() : std::vector<SHostFitCall>{};
}

bool CHostObject::RemoveProperty(EQGLPropertyId id, uint32_t) {
    // Done as a separate step because both maps must be cleared. Joined into one condition, a hit
    // in the first map would skip the erase in the second.
    const bool had = m_properties.erase(id) != 0;
    return m_references.erase(id) != 0 || had;
}

CErrorAutoThrow CHostObject::CopyObject(IQGLGraphicDoc** out, uint32_t flags) {
    // Going through NewHostObject gives the copy the class that belongs to its type, not just a
    // plain CHostObject.
    CHostObject* copy = NewHostObject(m_type);
    // Without this flag the copy has the type and nothing more. With it, properties are carried
    // over, but children and references are not.
    if (flags & kQGLCopyProperties)
        for (const auto& [id, property] : m_properties) copy->m_properties[id] = CopyOfProperty(id, property);
    return HandOut<IQGLGraphicDoc>(static_cast<IQGLGraphicDoc*>(copy), out);
}

CErrorAutoThrow CHostObject::GetCharStyle(IQGLCharStyle** out) {
    // Other types have no character style, so the caller is handed null.
    if (m_type != eQOT_Text && m_type != eQOT_TextCharacter) return ShareOut<IQGLCharStyle>(nullptr, out);
    return HandOut<IQGLCharStyle>(new CHostCharStyle(this), out);
}

int32_t CHostObject::CountStyleValues() const {
    int32_t count = 0;
    for (const auto& entry : m_properties)
        if (!NonStyleProperties().count(entry.first)) ++count;
    return count;
}

void CHostObject::AssignStyleFrom(const CHostObject& other) {
    // Assigning to itself would only replace each style property with a copy of the same value.
    if (&other == this) return;
    // Adds or replaces what the other object has; style properties found only on this object stay
    // as they are.
    for (const auto& [id, property] : other.m_properties)
        if (!NonStyleProperties().count(id)) m_properties[id] = CopyOfProperty(id, property);
}

bool CHostObject::GetBoundsRect(SQRECT* out, int, int, bool) {
    // While no bounds function is installed the answer is false, meaning that the bounds are
    // unknown.
    if (!out || !TextBounds()) return false;
    return TextBounds()(static_cast<IQGLGraphicDoc*>(this), *out);
}

CErrorAutoThrow CHostObject::GetFirstCharacter(IQGLGraphicDoc** out, int) {
    // The first child is taken to be the first character, without checking its type; a text
    // without children gives null.
    return ShareOut<IQGLGraphicDoc>(m_children.empty() ? nullptr : m_children.front().p, out);
}

CErrorAutoThrow CHostObject::SetPosition(double x, double y) {
    m_textX = x;
    m_textY = y;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::GetPosition(double* x, double* y) {
    if (!x || !y) return QERR::InvalidArgument;
    *x = m_textX;
    *y = m_textY;
    return QERR::Success;
}

int32_t CHostObject::FitToPath(double offsets[2], int32_t alignment, IQGLGraphicDoc* path) {
    // Each call is added to the record, so HostTextFitCalls shows repeated fittings in order.
    m_fitCalls.push_back({alignment, path});
    // No layout takes place, so both offsets are zero and the requested alignment is returned
    // unchanged.
    if (offsets) offsets[0] = offsets[1] = 0.0;
    return alignment;
}

void CHostObject::SetPerCharacterPositions(bool on) {
    CComPtr<IQGLValue> value;
    ObtainValue(kPropPerCharacter, eQVT_Boolean, value.Slot(), 0).Take();
    // If the value doesn't offer the boolean interface, nothing is set and no error is reported.
    if (CComQIPtr<IQGLValue24> flag{value.p}) flag->Set(on).Take();
}

uint16_t CHostObject::GetCharCode() {
    // Looked up with find, so asking for the code never adds the property. A missing property, or
    // a value of another kind, gives 0.
    auto found = m_properties.find(kPropCharacter);
    if (found == m_properties.end()) return 0;
    CComPtr<IQGLValue> value;
    found->second->GetValue(value.Slot(), true).Take();
    uint32_t code = 0;
    if (CComQIPtr<IQGLValue29> character{value.p}) character->Get(&code).Take();
    return uint16_t(code);
}

CErrorAutoThrow CHostObject::GetCharacterPosition(double* x, double* y) {
    if (!x || !y) return QERR::InvalidArgument;
    *x = *y = 0.0;
    // The two arrays run in parallel: ids[0] fills x and ids[1] fills y.
    double* cells[] = {x, y};
    const EQGLPropertyId ids[] = {kPropCharacterX, kPropCharacterY};
    for (int i = 0; i < 2; ++i) {
        auto found = m_properties.find(ids[i]);
        // A coordinate that isn't stored keeps its 0 and the call still succeeds, so 0 can also
        // mean that no position was set.
        if (found == m_properties.end()) continue;
        CComPtr<IQGLValue> value;
        found->second->GetValue(value.Slot(), true).Take();
        CQLength length;
        if (CComQIPtr<IQGLValue27> held{value.p}; held && held->Get(&length).Take() == 0) *cells[i] = length.GetValue();
    }
    return QERR::Success;
}
