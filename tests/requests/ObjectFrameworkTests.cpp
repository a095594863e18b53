// The object framework: interface lookup through the table walk and the
// reference counts.
#include <gtest/gtest.h>
#include "NexaUnknown.h"

// Walks interface tables built by hand and the one a test class declares, and checks which face
// comes back and how many references it carries. CTwoFaces implements two interfaces over one
// count; the row functions stand for rows that compute their answer or fail. The lookup cases run
// against a new object with one reference and a closing null row. The later tests go through the
// object's own QueryInterface and compare Release, which deletes at zero, with LocalRelease, which
// does not.
NEXA_DECLARE_IID(ITestA, "{11111111-0000-0000-0000-000000000001}");
NEXA_DECLARE_IID(ITestB, "{11111111-0000-0000-0000-000000000002}");
NEXA_DECLARE_IID(ITestC, "{11111111-0000-0000-0000-000000000003}");
struct ITestA : IUnknown {
    virtual ~ITestA() = default;
    virtual int A() = 0;
};
struct ITestB : IUnknown {
    virtual ~ITestB() = default;
    virtual int B() = 0;
};

namespace {
constexpr IID IID_Nobody = MakeGuid("{11111111-0000-0000-0000-0000000000FF}");


// Destructor runs of CTwoFaces in the whole process. Other tests raise it too, so a test that
// reads it must set it to zero first.
int g_destroyed = 0;

class CTwoFaces final : public TUnknownImpl<CTwoFaces, ITestA>, public ITestB {
    NEXA_BEGIN_INTERFACE_TABLE(CTwoFaces)
    NEXA_INTERFACE_ENTRY(IID_ITestA, ITestA)
    NEXA_INTERFACE_ENTRY(IID_ITestB, ITestB)
    NEXA_END_INTERFACE_TABLE()
public:
    ~CTwoFaces() override { ++g_destroyed; }
    int A() override { return 1; }
    int B() override { return 2; }
    // ITestB brings a second IUnknown base beside the one under TUnknownImpl. These three
    // overrides send calls through either face to the same table and the same count.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return TUnknownImpl::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return TUnknownImpl::AddRef(); }
    ULONG Release() override { return TUnknownImpl::Release(); }
    ULONG Count() const { return ReferenceCount(); }
};

// Row functions: one answers ITestB through the object, one fails.
HRESULT AnswerB(void* base, DWORD_PTR, REFIID, void** ppv) {
    // A static_cast from void adjusts nothing, so base must be the start of the CTwoFaces object.
    // The cast to ITestB on the next line then moves to the second face.
    auto* object = static_cast<CTwoFaces*>(base);
    *ppv = static_cast<ITestB*>(object);
    // The row function itself takes the caller's reference, which is why the lookup test expects a
    // count of 2 for function rows as well.
    object->AddRef();
    return S_OK;
}
HRESULT Refuse(void*, DWORD_PTR argument, REFIID, void** ppv) {
    *ppv = reinterpret_cast<void*>(0x1);  // the walk must clear this
    // The row's argument carries the failure code, so one function can serve rows that fail
    // differently.
    return HRESULT(argument);
}

const DWORD_PTR kOffsetA = NexaInterfaceOffset<CTwoFaces, ITestA>();
const DWORD_PTR kOffsetB = NexaInterfaceOffset<CTwoFaces, ITestB>();

struct LookupCase {
    const char* name;
    // Rows without the closing null row, which the test appends. An empty vector therefore still
    // gives a valid table.
    std::vector<_SInterfaceEntry> table;
    IID asked;
    HRESULT result;
    int face;  // 0 null, 1 ITestA, 2 ITestB
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class LookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, AnswersAsTheTableSays) {
    const LookupCase& c = GetParam();
    auto* object = new CTwoFaces;
    // A new object counts zero. This first reference belongs to the test, and the last Release
    // below deletes the object.
    object->AddRef();
    std::vector<_SInterfaceEntry> table = c.table;
    // The closing row has neither id nor function. A row with just its id null still takes part,
    // as RowWithoutIdAppliesToAll shows.
    table.push_back({nullptr, nullptr, 0});
    // A value that is not null at the start, so a null afterwards proves that the lookup wrote it.
    void* out = reinterpret_cast<void*>(0x2);
    EXPECT_EQ(QueryInterfaceFromTable(object, table.data(), c.asked, &out), c.result);
    // The two faces lie at different addresses, so the cast to the interface must come before the
    // cast to void; otherwise both would compare as the object's start.
    void* expected = c.face == 1 ? static_cast<void*>(static_cast<ITestA*>(object))
                   : c.face == 2 ? static_cast<void*>(static_cast<ITestB*>(object))
                                 : nullptr;
    EXPECT_EQ(out, expected);
    EXPECT_EQ(object->Count(), c.face ? 2u : 1u);
    if (c.face) object->Release();
    object->Release();
}

const IID* kA = &IID_ITestA;
const IID* kB = &IID_ITestB;
const IID* kC = &IID_ITestC;
// Row order matters. IID_IUnknown takes the face of the first row, here ITestB. In
// WalkGoesOnAfterFailure the first row gives E_FAIL, yet the second answers S_OK; a function's
// failure is the result when no later row answers, as with E_ACCESSDENIED.
INSTANTIATE_TEST_SUITE_P(
    Rows, LookupTest,
    ::testing::Values(
        LookupCase{"UnknownTakesFirstRow", {{kB, NEXA_ENTRY_IS_OFFSET, kOffsetB}, {kA, NEXA_ENTRY_IS_OFFSET, kOffsetA}}, IID_IUnknown, S_OK, 2},
        LookupCase{"OffsetRow", {{kA, NEXA_ENTRY_IS_OFFSET, kOffsetA}, {kB, NEXA_ENTRY_IS_OFFSET, kOffsetB}}, IID_ITestB, S_OK, 2},
        LookupCase{"NoRowAnswers", {{kA, NEXA_ENTRY_IS_OFFSET, kOffsetA}}, IID_Nobody, E_NOINTERFACE, 0},
        LookupCase{"FunctionRow", {{kA, NEXA_ENTRY_IS_OFFSET, kOffsetA}, {kC, &AnswerB, 0}}, IID_ITestC, S_OK, 2},
        LookupCase{"RowWithoutIdAppliesToAll", {{kA, NEXA_ENTRY_IS_OFFSET, kOffsetA}, {nullptr, &AnswerB, 0}}, IID_Nobody, S_OK, 2},
        LookupCase{"FailingFunctionGivesItsCode", {{kA, NEXA_ENTRY_IS_OFFSET, kOffsetA}, {nullptr, &Refuse, DWORD_PTR(E_ACCESSDENIED)}}, IID_Nobody, E_ACCESSDENIED, 0},
        LookupCase{"WalkGoesOnAfterFailure", {{nullptr, &Refuse, DWORD_PTR(E_FAIL)}, {kB, NEXA_ENTRY_IS_OFFSET, kOffsetB}}, IID_ITestB, S_OK, 2},
        LookupCase{"OtherIdsSkipFunctions", {{kA, NEXA_ENTRY_IS_OFFSET, kOffsetA}, {kC, &Refuse, DWORD_PTR(E_FAIL)}}, IID_Nobody, E_NOINTERFACE, 0},
        LookupCase{"EmptyTable", {}, IID_IUnknown, E_NOINTERFACE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectFramework, ClassTableAnswersThroughQueryInterface) {
    auto* object = new CTwoFaces;
    ITestA* a = object;
    a->AddRef();
    ITestB* b = nullptr;
    ASSERT_EQ(a->QueryInterface(IID_ITestB, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(b->B(), 2);
    CComQIPtr<ITestA> again(b);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->A(), 1);
    // One reference each for a, b and the smart pointer; object is a plain pointer and holds none.
    EXPECT_EQ(object->Count(), 3u);
    again.Release();
    b->Release();
    a->Release();
}

TEST(ObjectFramework, NullOutPointerAnswersEPointerAndTouchesNothing) {
    auto* object = new CTwoFaces;
    object->AddRef();
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(object->QueryInterface(IID_Nobody, nullptr), E_POINTER);
    EXPECT_EQ(object->Count(), 1u);
    object->Release();
}

// The objects live on the stack, so the count moves through LocalAddRef and LocalRelease; Release
// would delete at zero. The copy is made while the first counts 2 and still starts at 0.
TEST(ObjectFramework, CountsStartAtZeroAndCopiesStartAfresh) {
    CTwoFaces first;
    EXPECT_EQ(first.Count(), 0u);
    EXPECT_EQ(first.LocalAddRef(), 1u);
    EXPECT_EQ(first.LocalAddRef(), 2u);
    CTwoFaces copy(first);
    EXPECT_EQ(copy.Count(), 0u);
    EXPECT_EQ(first.LocalRelease(), 1u);
    EXPECT_EQ(first.LocalRelease(), 0u);
}

TEST(ObjectFramework, ReleaseDeletesAtZeroLocalReleaseNever) {
    g_destroyed = 0;
    auto* released = new CTwoFaces;
    EXPECT_EQ(released->AddRef(), 1u);
    EXPECT_EQ(released->AddRef(), 2u);
    EXPECT_EQ(released->Release(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(released->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);

    auto* kept = new CTwoFaces;
    kept->AddRef();
    EXPECT_EQ(kept->LocalRelease(), 0u);
    EXPECT_EQ(g_destroyed, 1);
    // The count reached zero without a deletion, so the test must end the object itself.
    delete kept;
}

TEST(ObjectFramework, ClassNameIsUnknownByDefault) {
    CTwoFaces object;
    EXPECT_EQ(std::u16string(object.GetClassName()), u"<unknown>");
    EXPECT_EQ(object.GetThis(), static_cast<void*>(&object));
    EXPECT_EQ(object.GetInterfaceTable(), CTwoFaces::GetClassInterfaceTable());
}

}  // namespace
