// The typed property getter and setter templates on the real host model; a
// double stands in only where a host error has to be injected.
#include <gtest/gtest.h>
#include "ForwardingHostObject.h"
#include "HostModelTestSupport.h"
#include "IPTC.h"
#include "conduits/typed/TypedProperty.h"

using namespace nexa::typed;

namespace {

// Checks that values written through the typed setter templates come back through the getter
// templates, and how both behave when something fails. The first tests use real host objects from
// the fixture: they write with a chosen operation, read back, and then ask the stored value which
// operation touched it last. The fault tests replace the host with a chain of doubles in which an
// object hands out a property and the property hands out a content value. One EFault value is
// given to all three links, so each case breaks the chain at a chosen stage. The doubles live on
// the test's stack, so released references show as counts that return to one.
class TypedPropertyTest : public HostModelTest {};

TEST_F(TypedPropertyTest, WrittenValuesReadBack) {
    CComPtr<IQGLGraphicDoc> layer = Make(eQOT_RasterLayer);
    // The source is an unsigned 8-bit variable because the conversion to int32_t is under test:
    // the same bits in a signed 8-bit type would be -1 and would widen to -1.
    const uint8_t narrow = 255;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's own arguments. Take() yields the plain code that is compared with 0.
    EXPECT_EQ((SetTypedProperty<IQGLValue33, ETypedWrite::SetAlternate>(nullptr, nullptr, layer, 119, narrow, 0).Take()), 0);
    // An int is passed for a value that is read back as a double, so 3 has to arrive as 3.0.
    EXPECT_EQ((SetTypedProperty<IQGLValue46, ETypedWrite::SetAlternate>(nullptr, nullptr, layer, 158, 3, 0).Take()), 0);
    EXPECT_EQ((SetTypedProperty<IQGLValue26, ETypedWrite::SetDirect>(nullptr, nullptr, layer, 118, 0x00112233u, 0).Take()), 0);
    // The escape is a single byte, E9. The read-back expects the one UTF-16 unit 00E9, which holds
    // only where the system code page maps that byte to it.
    EXPECT_EQ((SetTypedProperty<IQGLValue49, ETypedWrite::SetAlternate>(nullptr, nullptr, layer, 121, "caf\xe9", 0).Take()), 0);
    EXPECT_EQ((SetTypedProperty<IQGLValue24>(nullptr, nullptr, layer, 155, true, 0).Take()), 0);
    EXPECT_EQ((SetTypedProperty<IQGLValue27, ETypedWrite::SetDirect>(nullptr, nullptr, layer, 3, CQLength(2.5, 3), 0).Take()), 0);

    int32_t widened = 0;
    double converted = 0;
    uint32_t colour = 0;
    CString text;
    bool flag = false;
    CQLength length;
    EXPECT_TRUE(GetTypedProperty<IQGLValue33>(layer, 119, &widened));
    EXPECT_EQ(widened, 255) << "an 8-bit 255 arrives as 255, not -1";
    EXPECT_TRUE(GetTypedProperty<IQGLValue46>(layer, 158, &converted));
    EXPECT_EQ(converted, 3.0);
    EXPECT_TRUE(GetTypedProperty<IQGLValue26>(layer, 118, &colour));
    EXPECT_EQ(colour, 0x00112233u);
    EXPECT_TRUE(GetTypedProperty<IQGLValue49>(layer, 121, &text));
    EXPECT_EQ(text.Str(), u"caf\u00e9") << "8-bit text is read in the system code page";
    EXPECT_TRUE(GetTypedProperty<IQGLValue24>(layer, 155, &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(GetTypedProperty<IQGLValue27>(layer, 3, &length));
    EXPECT_EQ(length, CQLength(2.5, 3));
}

// Each instance reaches the write operation it names.
TEST_F(TypedPropertyTest, SettersUseTheirWriteOperation) {
    CComPtr<IQGLGraphicDoc> object = Make(eQOT_Path);
    // No write operation is named here, so the template's default applies; the first row of the
    // table expects it to be recorded as Set.
    SetTypedProperty<IQGLValue05>(nullptr, nullptr, object, 173, 1, 0).Take();
    SetTypedProperty<IQGLValue14, ETypedWrite::SetAlternate>(nullptr, nullptr, object, 183, 2, 0).Take();
    SetTypedProperty<IQGLValue26, ETypedWrite::SetDirect>(nullptr, nullptr, object, 12, 7u, 0).Take();
    CComPtr<IQGLGraphicDoc> holder;
    ASSERT_EQ(factories.CreatePropertyHolder(holder.Slot()).Take(), 0);
    // The setter gets the bare pointer while the smart pointer keeps its own reference until the
    // test ends.
    SetTypedProperty<IQGLValue45, ETypedWrite::SetHolder>(nullptr, nullptr, object, 31, holder.p, 0).Take();
    const struct {
        EQGLPropertyId id;
        EQGLValueType type;
        EHostWrite expected;
    } rows[] = {{173, eQVT_Integer5, EHostWrite::Set},
                {183, eQVT_Integer14, EHostWrite::SetAlternate},
                {12, eQVT_Colour, EHostWrite::SetDirect},
                {31, eQVT_LineEnd, EHostWrite::SetHolder}};
    // The codes returned by the setters were dropped above, so this loop is the only check on
    // those writes. The type in a row has to match the interface used to write the property,
    // because the value is looked up by id and type together.
    for (const auto& row : rows) {
        CComPtr<IQGLValue> value;
        object->ObtainValue(row.id, row.type, value.Slot(), 0).Take();
        EXPECT_EQ(HostLastWrite(value), row.expected) << "property " << row.id;
    }
}

// Types 26, 27 and 36 read through GetDirect, 45 through GetHolder, the rest through Get.
TEST_F(TypedPropertyTest, GettersUseTheTableReadOperation) {
    CComPtr<IQGLGraphicDoc> object = Make(eQOT_Text);
    CComPtr<IQGLGraphicDoc> holder;
    ASSERT_EQ(factories.CreatePropertyHolder(holder.Slot()).Take(), 0);
    SetTypedProperty<IQGLValue26, ETypedWrite::SetDirect>(nullptr, nullptr, object, 12, 1u, 0).Take();
    SetTypedProperty<IQGLValue27, ETypedWrite::SetDirect>(nullptr, nullptr, object, 184, CQLength(1, 4), 0).Take();
    SetTypedProperty<IQGLValue36, ETypedWrite::SetDirect>(nullptr, nullptr, object, 182, CQLength(9, 4), 0).Take();
    SetTypedProperty<IQGLValue45, ETypedWrite::SetHolder>(nullptr, nullptr, object, 31, holder.p, 0).Take();
    SetTypedProperty<IQGLValue46>(nullptr, nullptr, object, 178, 0.5, 0).Take();
    // Neither colour nor value is compared afterwards, only the route of the read, so they need no
    // starting value.
    uint32_t colour;
    CQLength length;
    CComPtr<IQGLGraphicDoc> lineStyle;
    double value;
    EXPECT_TRUE(GetTypedProperty<IQGLValue26>(object, 12, &colour));
    EXPECT_TRUE(GetTypedProperty<IQGLValue27>(object, 184, &length));
    // Types 27 and 36 both read into a CQLength, so this call simply overwrites the length read
    // from property 184.
    EXPECT_TRUE(GetTypedProperty<IQGLValue36>(object, 182, &length));
    // The getter stores a reference in the empty smart pointer, which gives it back when the test
    // ends.
    EXPECT_TRUE(GetTypedProperty<IQGLValue45>(object, 31, lineStyle.Slot()));
    EXPECT_EQ(lineStyle.p, holder.p) << "a counted reference to the holder";
    EXPECT_TRUE(GetTypedProperty<IQGLValue46>(object, 178, &value));
    const struct {
        EQGLPropertyId id;
        EQGLValueType type;
        EHostRead expected;
    } rows[] = {{12, eQVT_Colour, EHostRead::GetDirect},
                {184, eQVT_Length, EHostRead::GetDirect},
                {182, eQVT_Length36, EHostRead::GetDirect},
                {31, eQVT_LineEnd, EHostRead::GetHolder},
                {178, eQVT_Double, EHostRead::Get}};
    // The five getter calls above have to come first, since they leave the read record that is
    // compared here.
    for (const auto& row : rows) {
        CComPtr<IQGLValue> stored;
        object->ObtainValue(row.id, row.type, stored.Slot(), 0).Take();
        EXPECT_EQ(HostLastRead(stored), row.expected) << "property " << row.id;
    }
}

// A false answer promises that the destination was not touched. Both destinations therefore start
// with values other than 0, so that a getter which cleared its output before failing would be
// caught.
TEST_F(TypedPropertyTest, MissingOrMistypedPropertiesLeaveTheDestination) {
    CComPtr<IQGLGraphicDoc> object = Make(eQOT_Path);
    // The number 56 has two roles below: it is the id of this property, which is stored as a
    // double, and the value type it is wrongly asked for.
    SetTypedProperty<IQGLValue46>(nullptr, nullptr, object, 56, 4.0, 0).Take();
    uint32_t colour = 0xFFFFFFFFu;
    int32_t integer = 1;
    EXPECT_FALSE(GetTypedProperty<IQGLValue26>(object, 53, &colour)) << "absent";
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_FALSE(GetTypedProperty<IQGLValue56>(object, 56, &integer)) << "a double asked as type 56";
    EXPECT_EQ(integer, 1);
}

TEST_F(TypedPropertyTest, NullObjectsAndFactories) {
    int32_t out = 5;
    // A try block is used because the error code inside the exception matters, not just that
    // something was thrown. ADD_FAILURE is reached only when the call returns normally.
    try {
        GetTypedProperty<IQGLValue33>(nullptr, 153, &out);
        ADD_FAILURE() << "a null object raises";
    } catch (const CQException& e) {
        EXPECT_EQ(e.GetErrorCode(), QERR::InvalidArgument);
    }
    EXPECT_EQ(out, 5);
    // The setter reports the null object through its returned code, where the getter raises.
    // Callers have to handle the two differently.
    EXPECT_EQ((SetTypedProperty<IQGLValue33>(nullptr, nullptr, nullptr, 153, 1, 0).Take()), QERR::InvalidArgument);
    // The factory arguments are not used: real ones change nothing.
    CComPtr<IQGLGraphicDoc> a = Make(eQOT_RasterLayer), b = Make(eQOT_RasterLayer);
    SetTypedProperty<IQGLValue33>(nullptr, nullptr, a, 153, 7, 0).Take();
    SetTypedProperty<IQGLValue33>(factories.Properties(), factories.Values(), b, 153, 7, 0).Take();
    // Both results start at 0, so the two reads have to answer true as well; otherwise two
    // untouched zeros would compare as equal.
    int32_t fromA = 0, fromB = 0;
    EXPECT_TRUE(GetTypedProperty<IQGLValue33>(a, 153, &fromA));
    EXPECT_TRUE(GetTypedProperty<IQGLValue33>(b, 153, &fromB));
    EXPECT_EQ(fromA, fromB);
}

// The document answers the same getters: property 147 holds its own copy of the IPTC object.
TEST_F(TypedPropertyTest, DocumentIptcIsCopiedAndFilledInPlace) {
    CIPTC given;
    given.SetString(2, 120, "caption");
    EXPECT_EQ((SetTypedProperty<IQGLValue34>(nullptr, nullptr, document, 147, &given, 0).Take()), 0);
    // The caller's object is changed after the write. If the document kept only the pointer, the
    // read below would find the new text.
    given.SetString(2, 120, "changed later");
    // The caller owns this object and the getter fills it, so nothing has to be released
    // afterwards.
    CIPTC read;
    ASSERT_TRUE(GetTypedProperty<IQGLValue34>(document, 147, &read));
    std::string caption;
    EXPECT_TRUE(read.GetString(2, 120, caption));
    EXPECT_EQ(caption, "caption");
}

// A raster is owned by the setter from the call on: the host keeps it, or it is destroyed.
TEST_F(TypedPropertyTest, RasterSetterOwnsItsRaster) {
    CComPtr<IQGLGraphicDoc> layer = Make(eQOT_LayerKind7);
    // The raster is allocated with new and has no matching delete in this test, because the setter
    // takes it over.
    auto* raster = new CRowIteratorBands;
    ASSERT_EQ(raster->Create(4, 3, eQPF_24BitRGB).Take(), 0);
    EXPECT_EQ((SetTypedProperty<IQGLValue13>(nullptr, nullptr, layer, 120, raster, 0).Take()), 0);
    // A second raster object, owned by the test, is filled from the stored one; its width of 4
    // comes from Create(4, 3).
    CRowIteratorBands view;
    ASSERT_TRUE(GetTypedProperty<IQGLValue13>(layer, 120, &view));
    EXPECT_EQ(view.GetWidth(), 4);
    // Nothing to take it: a null object, and the host's refusal; ASan sees no leak.
    auto* orphan = new CRowIteratorBands;
    // The pointer is dead after this call even though the call failed. Deleting it here would free
    // it twice.
    EXPECT_EQ((SetTypedProperty<IQGLValue13>(nullptr, nullptr, nullptr, 120, orphan, 0).Take()), QERR::InvalidArgument);
}

TEST_F(TypedPropertyTest, PropertiesMadeThroughTheFactories) {
    CComPtr<IQGLGraphicDoc> holder;
    ASSERT_EQ(factories.CreatePropertyHolder(holder.Slot()).Take(), 0);
    const double dashes[] = {4.0, 2.0};
    // The callback receives the typed value by reference and fills it. Here it appends 4.0 and
    // then 2.0, so index 1 of the view must be 2.0.
    EXPECT_EQ(MakeTypedProperty<IQGLValue38>(factories.Properties(), factories.Values(), holder, 40,
                                             [&](IQGLValue38& array) {
                                                 for (double d : dashes) array.Append(d).Take();
                                             })
                  .Take(),
              0);
    SQGLDoublesView view{};
    ASSERT_TRUE(GetTypedProperty<IQGLValue38>(holder, 40, &view));
    // This has to stop the test on a mismatch, since the next line indexes the second element.
    ASSERT_EQ(view.count, 2u);
    EXPECT_EQ(view.values[1], 2.0);
    // Unlike the setter template, which ignores its factory arguments, this one needs them and
    // refuses a null property factory.
    EXPECT_EQ(MakeTypedProperty<IQGLValue38>(nullptr, factories.Values(), holder, 40, [](IQGLValue38&) {}).Take(),
              QERR::InvalidArgument);
}

// Host errors, injected: each stage that reports an error makes the getter answer false.
enum class EFault { GetProperty, GetValue, TypedRead, NoContent, Raise };

// The innermost link of the chain. It counts references but never deletes itself, because the test
// owns it on the stack; the count starts at 1 for the test's own hold.
class CFaultyContent final : public IQGLValue33 {
public:
    explicit CFaultyContent(EFault fault) : m_fault(fault) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IQGLValue && iid != IID_IQGLValue33) return E_NOINTERFACE;
        *out = static_cast<IQGLValue33*>(this);
        // A successful query adds a reference of its own, on top of the one given by GetValue, and
        // the getter has to release both.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    EQGLValueType GetValueType() override { return eQVT_Integer33; }
    // The output is written before the fault is chosen, so both failing reads leave 42 behind.
    // That lets the test tell a read that was reached and failed from one that never ran, which
    // leaves 7.
    CErrorAutoThrow Get(int32_t* out) override {
        *out = 42;  // a failing read may already have written
        // Raising and returning an error are separate cases, because the getter must turn an
        // exception from the read into false as well.
        if (m_fault == EFault::Raise) throw CQException(QERR::OutOfMemory);
        return m_fault == EFault::TypedRead ? QERR::OutOfMemory : QERR::Success;
    }
    // The other operations refuse without writing. A getter that took the wrong route would still
    // answer false, but out would stay 7 where the typed-read cases expect 42.
    CErrorAutoThrow GetDirect(int32_t*) override { return QERR::NotSupported; }
    CErrorAutoThrow Set(const int32_t&) override { return QERR::NotSupported; }
    CErrorAutoThrow SetAlternate(const int32_t&) override { return QERR::NotSupported; }
    CErrorAutoThrow SetDirect(const int32_t&) override { return QERR::NotSupported; }
    ULONG refs = 1;

private:
    EFault m_fault;
};

class CFaultyProperty final : public IQGLProperty {
public:
    // The content pointer is stored without taking a reference, so the content has to outlive the
    // property.
    CFaultyProperty(EFault fault, CFaultyContent* content) : m_fault(fault), m_content(content) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    EQGLPropertyId GetPropertyId() override { return 153; }
    CErrorAutoThrow SetValue(IQGLValue*) override { return QERR::NotSupported; }
    CErrorAutoThrow GetValue(IQGLValue** out, bool) override {
        // Reports success but leaves the output alone, so a getter that checked only the code
        // would go on with no value.
        if (m_fault == EFault::NoContent) return QERR::Success;
        *out = m_content;
        m_content->AddRef();
        // The error comes together with a counted pointer. The getter has to release that pointer
        // although the call failed, or the final count would be 2.
        return m_fault == EFault::GetValue ? QERR::MissingObject : QERR::Success;
    }
    ULONG refs = 1;

private:
    EFault m_fault;
    CFaultyContent* m_content;
};

// Wraps a real host object; only GetProperty is the double's.
class CFaultyObject final : public CForwardingHostObject {
public:
    CFaultyObject(IQGLGraphicDoc* real, EFault fault, CFaultyProperty* property)
        : CForwardingHostObject(real), m_fault(fault), m_property(property) {}
    // The id and the last argument are ignored: any request gets the same property with a new
    // reference, even when the call then reports an error.
    CErrorAutoThrow GetProperty(IQGLProperty** out, EQGLPropertyId, uint32_t) override {
        *out = m_property;
        m_property->AddRef();
        return m_fault == EFault::GetProperty ? QERR::MissingObject : QERR::Success;
    }

private:
    EFault m_fault;
    CFaultyProperty* m_property;
};

// One row of the fault table; name becomes the suffix of the generated test's name.
struct FaultCase {
    const char* name;
    EFault fault;
    int32_t expectedOut;  // 7 untouched, 42 written by the failing read
};

class TypedPropertyFaultTest : public HostModelTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(TypedPropertyFaultTest, HostErrorsAnswerFalse) {
    CComPtr<IQGLGraphicDoc> real = Make(eQOT_RasterLayer);
    // The doubles are declared from the inside out, so each is destroyed before the one it points
    // to.
    CFaultyContent content(GetParam().fault);
    CFaultyProperty property(GetParam().fault, &content);
    CFaultyObject object(real, GetParam().fault, &property);
    int32_t out = 7;
    EXPECT_FALSE(GetTypedProperty<IQGLValue33>(&object, 153, &out));
    EXPECT_EQ(out, GetParam().expectedOut);
    // In the GetPropertyReports case this count goes from 1 to 2 and back to 1, while the content
    // is never reached and stays at 1 throughout.
    EXPECT_EQ(property.refs, 1u) << "the property is released";
    EXPECT_EQ(content.refs, 1u) << "the value and its interface are released";
}

// The generator at the end names each test after its row. GoogleTest requires these names to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Stages, TypedPropertyFaultTest,
                         ::testing::Values(FaultCase{"GetPropertyReports", EFault::GetProperty, 7},
                                           FaultCase{"GetValueReports", EFault::GetValue, 7},
                                           FaultCase{"NoValue", EFault::NoContent, 7},
                                           FaultCase{"TypedReadReports", EFault::TypedRead, 42},
                                           FaultCase{"TypedReadRaises", EFault::Raise, 42}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
