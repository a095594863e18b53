// The conduit record as a format module sees it: raw callback slots at
// byte 40 + 8 * index, called with the handle at byte 8.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>
#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "conduits/ConduitText.h"
#include "conduits/VConduit.h"

namespace {

// Error operations answer this base plus their index, 1000 to 1083, so a code tells which
// operation produced it and cannot be mistaken for the 101 of a rejected handle.
constexpr QiroErrorCode kCodeBase = 1000;

// Answers every operation by noting which one was reached.
class RecordingConduit : public VConduit {
public:
    std::string reached;
    int calls = 0;
    bool answer = true;
    // Any value but zero makes the operation throw this code instead of answering.
    QiroErrorCode throwCode = 0;

#define NEXA_TEST_OP(index, name, result, params) \
    result name params override { return Reach<result>(index, #name); }
    // The operation list expands to one override per entry, so an entry whose name or parameters
    // differ from VConduit's does not compile.
    NEXA_CONDUIT_OPERATIONS(NEXA_TEST_OP)
#undef NEXA_TEST_OP

private:
    template <class R>
    R Reach(int index, const char* name) {
        // Noted before the throw, so the name and the count are right even for an operation that
        // fails.
        reached = name;
        ++calls;
        if (throwCode) throw CQException(throwCode);
        // The result type picks the answer at compile time: a bool operation returns `answer`, any
        // other returns its numbered code.
        if constexpr (std::is_same_v<R, bool>) {
            return answer;
        } else {
            return CErrorAutoThrow(kCodeBase + index);
        }
    }
};

// Calls the slot of `index` in the raw record with sentinel-free default
// arguments and answers 1/0 for a value callback or the code of an error one.
template <class R, class... A>
int CallRaw(R (*fn)(CONDUIT_HANDLE, A...), CONDUIT_HANDLE handle) {
    // Each argument is value-initialized, so pointers are null and numbers zero. Operations called
    // this way must not read through their arguments; those of RecordingConduit ignore them.
    if constexpr (std::is_same_v<R, bool>) {
        return fn(handle, A{}...) ? 1 : 0;
    } else {
        return fn(handle, A{}...).Take();
    }
}

// A type-erased view of one operation, so that callbacks with different signatures can be looped
// over. The lambda stored in callAt captures nothing and remembers the callback's type.
struct Slot {
    uint32_t index;
    const char* name;
    bool isValue;
    // Calls the callback stored at slot `at` as this operation's callback.
    int (*callAt)(uint8_t* record, uint32_t at, CONDUIT_HANDLE handle);
    int call(uint8_t* record, CONDUIT_HANDLE handle) const { return callAt(record, index, handle); }
};

// Expands the operation list a second time, now into one Slot per entry, in the list's order and
// not necessarily by index.
std::vector<Slot> AllSlots() {
    std::vector<Slot> slots;
// The callback pointer is copied out of the raw bytes at 40 + 8 * at, as a module would find it.
// An empty slot gives -1, which is no valid answer, so it shows up as a failure.
#define NEXA_TEST_SLOT(index, name, result, params)                                                 \
    slots.push_back({index, #name, std::is_same_v<result, bool>, [](uint8_t* record, uint32_t at, CONDUIT_HANDLE h) { \
                         PFNConduitCallback##name fn;                                               \
                         std::memcpy(&fn, record + 40 + 8 * at, sizeof fn);                         \
                         return fn ? CallRaw(fn, h) : -1;                                           \
                     }});
    NEXA_CONDUIT_OPERATIONS(NEXA_TEST_SLOT)
#undef NEXA_TEST_SLOT
    return slots;
}

// Gives the start of the record as bytes; adding 8 gives the handle that the callbacks expect.
uint8_t* RecordOf(VConduit& conduit) { return reinterpret_cast<uint8_t*>(conduit.GetConduit()); }

TEST(ConduitProtocol, TableCoversEveryIndexOnceWithSeventeenValueCallbacks) {
    std::vector<Slot> slots = AllSlots();
    std::vector<uint32_t> indices;
    for (const Slot& s : slots) indices.push_back(s.index);
    std::sort(indices.begin(), indices.end());
    // After sorting, entry i must be i, which rules out gaps and repeats together.
    for (uint32_t i = 0; i < indices.size(); ++i) ASSERT_EQ(indices[i], i);
    ASSERT_EQ(indices.size(), 84u);
    std::vector<uint32_t> values;
    for (const Slot& s : slots)
        if (s.isValue) values.push_back(s.index);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<uint32_t>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 18, 42, 77, 81}));
}

TEST(ConduitProtocol, RecordLayoutBehindTheVtablePointer) {
    RecordingConduit conduit;
    uint8_t* record = RecordOf(conduit);
    // The record follows directly after the object's 8-byte vtable pointer.
    EXPECT_EQ(record - reinterpret_cast<uint8_t*>(&conduit), 8);
    uint32_t size, magic;
    void *owner, *reserved24, *reserved32;
    std::memcpy(&size, record, 4);
    std::memcpy(&magic, record + 8, 4);
    std::memcpy(&owner, record + 16, 8);
    std::memcpy(&reserved24, record + 24, 8);
    std::memcpy(&reserved32, record + 32, 8);
    // The size is the 40-byte head plus 84 slots of 8 bytes: 40 + 672 = 712.
    EXPECT_EQ(size, 712u);
    EXPECT_EQ(magic, 0xFF0C8680u);
    // The stored owner is the VConduit pointer.
    EXPECT_EQ(owner, static_cast<void*>(static_cast<VConduit*>(&conduit)));
    EXPECT_EQ(reserved24, nullptr);
    EXPECT_EQ(reserved32, nullptr);
    for (uint32_t i = 0; i < 84; ++i) {
        void* slot;
        std::memcpy(&slot, record + 40 + 8 * i, 8);
        EXPECT_NE(slot, nullptr) << "index " << i;
    }
}

// Every callback index with its operation, written out from the protocol's
// table, so that a slip in the operation list cannot check itself.
struct PinnedSlot {
    uint32_t index;
    const char* name;
};
constexpr PinnedSlot kPinnedSlots[] = {
    {0, "WantsAlphaChannels"}, {1, "WantsImage"}, {2, "WantsMetadata"}, {3, "WantsExif"},
    {4, "QueryAlphaOption"}, {5, "EndShapeLayer"}, {6, "HasThumbnailTarget"}, {7, "WantsFlatImage"},
    {8, "WantsVectorImport"}, {9, "GetEncodeFlag53"}, {10, "WantsCompositeImage"}, {11, "IsVectorExport"},
    {12, "HasThumbnailSpecs"}, {13, "IsVornelDataOnly"}, {14, "GetMaterialResourceCount"}, {15, "GetNamedResourceCount"},
    {16, "GetNamedRasterResourceCount"}, {17, "GetAlphaChannelCount"}, {18, "ReservedQuery"}, {19, "GetPalette"},
    {20, "GetCompositeDib"}, {21, "GetCompositeDibWithAlpha"}, {22, "GetCompositeImage"}, {23, "GetCompositeImageWithAlpha"},
    {24, "GetCreatorInfo"}, {25, "GetExifBlock"}, {26, "GetIptcInfo"}, {27, "GetThumbnailSpecs"},
    {28, "GetEncodeParms"}, {29, "GetGridGuideInfo"}, {30, "GetFileFormat"}, {31, "GetGraphicAttributes"},
    {32, "GetNextAlphaChannel"}, {33, "GetLayer"}, {34, "GetShape"}, {35, "GetMaterialResource"},
    {36, "GetNamedResource"}, {37, "GetNamedRasterResource"}, {38, "GetEncodeValue32"}, {39, "GetFirstAlphaChannel"},
    {40, "GetSelectionMask"}, {41, "GetThumbnail"}, {42, "ShowImportOptions"}, {43, "SetImageInfoValue"},
    {44, "SetPalette"}, {45, "SetCompositeDib"}, {46, "SetCompositeDibWithAlpha"}, {47, "SetCompositeImage"},
    {48, "SetCompositeImageWithAlpha"}, {49, "SetCreatorInfo"}, {50, "SetIptcInfo"}, {51, "SetExifBlock"},
    {52, "SetEncodeParms"}, {53, "ReapplyDocumentInfo"}, {54, "SetGridGuideInfo"}, {55, "SetFileFormat"},
    {56, "SetGraphicAttributes"}, {57, "AddAlphaChannel"}, {58, "AddLayer"}, {59, "AddRasterLayerDib"},
    {60, "AddRasterLayerImage"}, {61, "AddRasterLayerDibWithAlpha"}, {62, "AddShape"}, {63, "AddMaterialResource"},
    {64, "AddNamedResource"}, {65, "AddNamedRasterResource"}, {66, "SetLayerCount"}, {67, "AddSelectionMask"},
    {68, "SetEmbeddedThumbnail"}, {69, "NotifyGraphic"}, {70, "FreeAlphaChannel"}, {71, "FreePalette"},
    {72, "FreeLayer"}, {73, "FreeSelectionMask"}, {74, "FreeThumbnail"}, {75, "ResetLayerEnumeration"},
    {76, "ResetAlphaChannelEnumeration"}, {77, "IsThumbnailSizeAcceptable"}, {78, "GetOpenOptions"}, {79, "SetOpenOptions"},
    {80, "AttachOpenOptions"}, {81, "HasHighBitDepthLayer"}, {82, "SetImageInfoString1"}, {83, "SetImageInfoString2"},
};
// Together with the one-by-one index check above, this makes the pinned table cover the same 84
// slots as the operation list.
static_assert(std::size(kPinnedSlots) == 84);

TEST(ConduitProtocol, EveryIndexReachesItsOperation) {
    RecordingConduit conduit;
    uint8_t* record = RecordOf(conduit);
    const std::vector<Slot> slots = AllSlots();
    for (const PinnedSlot& pinned : kPinnedSlots) {
        SCOPED_TRACE(pinned.name);
        // Matched by name, so the pinned index and the list's index come from separate sources and
        // can disagree.
        auto slot = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return pinned.name == std::string(s.name); });
        ASSERT_NE(slot, slots.end());
        // Calling through a wrong slot would call a callback of another type.
        ASSERT_EQ(slot->index, pinned.index);
        // Cleared each time; otherwise a call that reaches nothing would leave the previous name
        // behind.
        conduit.reached.clear();
        const int answer = slot->callAt(record, pinned.index, record + 8);
        EXPECT_EQ(conduit.reached, pinned.name);
        // For index 28, GetEncodeParms, the code is 1000 + 28 = 1028. Value operations answer 1
        // because `answer` starts as true.
        EXPECT_EQ(answer, slot->isValue ? 1 : kCodeBase + int(pinned.index));
    }
    // A false answer passes through unchanged as well.
    conduit.answer = false;
    for (const Slot& slot : slots)
        if (slot.isValue) {
            EXPECT_EQ(slot.call(record, record + 8), 0) << slot.name;
        }
}

TEST(ConduitProtocol, BadHandlesNeverReachTheOperation) {
    RecordingConduit conduit;
    uint8_t* record = RecordOf(conduit);
    // A copy of the record with a wrong tag, and one with a null owner.
    alignas(8) uint8_t wrongTag[712], nullOwner[712];
    // The copies keep everything else intact, so each one fails for a single reason.
    std::memcpy(wrongTag, record, 712);
    std::memcpy(nullOwner, record, 712);
    // One above the real tag, which shows that the whole value is compared.
    uint32_t tag = 0xFF0C8681u;
    std::memcpy(wrongTag + 8, &tag, 4);
    std::memset(nullOwner + 16, 0, 8);

    struct BadHandle {
        const char* what;
        CONDUIT_HANDLE handle;
    } cases[] = {{"null", nullptr}, {"wrong tag", wrongTag + 8}, {"null owner", nullOwner + 8}};
    for (const BadHandle& bad : cases) {
        SCOPED_TRACE(bad.what);
        for (const Slot& slot : AllSlots()) {
            // The callback is fetched from the intact record and only the handle is bad. Value
            // callbacks then answer false and error callbacks answer 101.
            EXPECT_EQ(slot.call(record, bad.handle), slot.isValue ? 0 : 101) << slot.name;
        }
    }
    // The counter covers all three handles and every slot, so a single operation that slipped
    // through would show here.
    EXPECT_EQ(conduit.calls, 0);
}

TEST(ConduitProtocol, DestroyedConduitLeavesAStaleHandleHarmless) {
    // The object is built in a local buffer, so its bytes can still be read after the destructor
    // has run.
    alignas(RecordingConduit) uint8_t storage[sizeof(RecordingConduit)];
    RecordingConduit* conduit = new (storage) RecordingConduit;
    uint8_t* record = RecordOf(*conduit);
    conduit->~RecordingConduit();
    // The slots must still hold callbacks after destruction, since an empty one would give -1, and
    // the callbacks must reject the old handle just as they reject a bad one.
    for (const Slot& slot : AllSlots()) EXPECT_EQ(slot.call(record, record + 8), slot.isValue ? 0 : 101) << slot.name;
}

TEST(ConduitProtocol, ThrownCodesComeBackAsCodesAndNothingCrosses) {
    RecordingConduit conduit;
    conduit.throwCode = 563;
    uint8_t* record = RecordOf(conduit);
    for (const Slot& slot : AllSlots()) {
        SCOPED_TRACE(slot.name);
        // Starts at a value that no callback gives, so an answer that was not assigned cannot
        // pass.
        int answer = -2;
        EXPECT_NO_THROW(answer = slot.call(record, record + 8));
        // A value callback has no room for a code, so a throw becomes false there, while an error
        // callback returns the thrown 563.
        EXPECT_EQ(answer, slot.isValue ? 0 : 563);
    }
}

// Arguments reach the operation unchanged, one and two of them.
class ArgumentConduit final : public RecordingConduit {
public:
    // Arguments are kept as plain numbers, pointers included, so one vector type can compare them
    // all.
    std::vector<uint64_t> seen;

    bool IsThumbnailSizeAcceptable(const SDibSpecs* offered, const SDibSpecs* image) override {
        seen = {reinterpret_cast<uint64_t>(offered), reinterpret_cast<uint64_t>(image)};
        return true;
    }
    // Writes through the pointer unchecked, so callers in these tests pass a real address.
    CErrorAutoThrow GetEncodeValue32(uint32_t* value) override {
        *value = 0x1234;
        return CErrorAutoThrow();
    }
    CErrorAutoThrow SetCompositeDibWithAlpha(QMMBlock* dib, QMMBlock* alpha) override {
        seen = {reinterpret_cast<uint64_t>(dib), reinterpret_cast<uint64_t>(alpha)};
        return CErrorAutoThrow();
    }
    CErrorAutoThrow GetNextAlphaChannel(bool take, SAlphaChannelData* channel) override {
        seen = {uint64_t(take), reinterpret_cast<uint64_t>(channel)};
        return CErrorAutoThrow();
    }
    CErrorAutoThrow SetLayerCount(uint16_t count) override {
        seen = {count};
        return CErrorAutoThrow();
    }
};

TEST(ConduitProtocol, ArgumentsArePassedOnUnchanged) {
    ArgumentConduit conduit;
    SConduit* record = conduit.GetConduit();
    CONDUIT_HANDLE handle = record->Handle();
    SDibSpecs a{}, b{};
    // The typed accessor gives the callback with its own signature, unlike the raw byte offsets
    // used above. Two distinct addresses show that the arguments are not swapped.
    EXPECT_TRUE(record->Callback<CONDUIT_CB_IsThumbnailSizeAcceptable>()(handle, &a, &b));
    EXPECT_EQ(conduit.seen, (std::vector<uint64_t>{uint64_t(&a), uint64_t(&b)}));

    uint32_t value = 0;
    EXPECT_EQ(record->Callback<CONDUIT_CB_GetEncodeValue32>()(handle, &value).Take(), 0);
    EXPECT_EQ(value, 0x1234u);

    QMMBlock dib, alpha;
    EXPECT_EQ(record->Callback<CONDUIT_CB_SetCompositeDibWithAlpha>()(handle, &dib, &alpha).Take(), 0);
    EXPECT_EQ(conduit.seen, (std::vector<uint64_t>{uint64_t(&dib), uint64_t(&alpha)}));

    SAlphaChannelData channel{};
    EXPECT_EQ(record->Callback<CONDUIT_CB_GetNextAlphaChannel>()(handle, true, &channel).Take(), 0);
    EXPECT_EQ(conduit.seen, (std::vector<uint64_t>{1, uint64_t(&channel)}));

    // The largest 16-bit count, which would change if it were narrowed or sign-extended on the
    // way.
    EXPECT_EQ(record->Callback<CONDUIT_CB_SetLayerCount>()(handle, 65535).Take(), 0);
    EXPECT_EQ(conduit.seen, (std::vector<uint64_t>{65535}));
}

// The shared answers that conduits use for operations they do not serve.
class SharedAnswerConduit final : public RecordingConduit {
public:
    CErrorAutoThrow GetPalette(SPaletteData*) override { return ConduitNotSupported(); }
    CErrorAutoThrow AddLayer(SLayerData*) override { return ConduitNotSupportedOnWrite(); }
    CErrorAutoThrow GetShape(SShapeData*) override { return ConduitNoSuchItem(); }
    CErrorAutoThrow GetNamedResourceCount(uint32_t* count) override { return ConduitZeroCount(count); }
};

TEST(ConduitProtocol, SharedAnswers) {
    SharedAnswerConduit conduit;
    SConduit* record = conduit.GetConduit();
    CONDUIT_HANDLE h = record->Handle();
    EXPECT_EQ(record->Callback<CONDUIT_CB_GetPalette>()(h, nullptr).Take(), 650);
    EXPECT_EQ(record->Callback<CONDUIT_CB_AddLayer>()(h, nullptr).Take(), 651);
    EXPECT_EQ(record->Callback<CONDUIT_CB_GetShape>()(h, nullptr).Take(), 203);
    // Starts at 7 so that the zero can only come from the callback.
    uint32_t count = 7;
    EXPECT_EQ(record->Callback<CONDUIT_CB_GetNamedResourceCount>()(h, &count).Take(), 0);
    EXPECT_EQ(count, 0u);
    // A null count is accepted: there is nothing to write and the answer is still success.
    EXPECT_EQ(record->Callback<CONDUIT_CB_GetNamedResourceCount>()(h, nullptr).Take(), 0);
}

TEST(ConduitProtocol, ErrorCallbacksTakeTheResultPointerFirst) {
    // A module that spells the hidden result pointer out calls the same slot.
    ArgumentConduit conduit;
    SConduit* record = conduit.GetConduit();
    using Explicit = CErrorAutoThrow* (*)(CErrorAutoThrow*, CONDUIT_HANDLE, uint32_t*);
    // The result pointer is an ordinary first parameter here and the handle moves to second place.
    // This matches the callback only where the calling convention passes such a class result
    // through a hidden first pointer.
    Explicit fn = reinterpret_cast<Explicit>(record->callbacks[CONDUIT_CB_GetEncodeValue32]);
    // Raw storage, because the callback constructs the result in it; a constructed object would be
    // overwritten.
    alignas(CErrorAutoThrow) unsigned char storage[sizeof(CErrorAutoThrow)];
    auto* result = reinterpret_cast<CErrorAutoThrow*>(storage);
    uint32_t value = 0;
    EXPECT_EQ(fn(result, record->Handle(), &value), result);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(result->Take(), 0);
    // Destroyed by hand, since the next call constructs a new result in the same bytes.
    result->~CErrorAutoThrow();

    // A rejected handle also has to fill in the result and return its address, now with code 101.
    EXPECT_EQ(fn(result, nullptr, &value), result);
    EXPECT_EQ(result->Take(), 101);
    result->~CErrorAutoThrow();
}

TEST(ConduitProtocol, SizedRecordsAreCheckedInOnePlace) {
    // The neighbours on both sides and zero show that the size must match exactly; a larger record
    // is refused as well.
    for (uint32_t size : {1887u, 1888u, 1889u, 0u}) {
        SEncodeParms parms{};
        parms.size = size;
        EXPECT_EQ(VConduit::IsValidRecord(&parms), size == 1888u) << size;
    }
    SLayerData layer{};
    for (uint32_t size : {3223u, 3224u, 3225u}) {
        layer.size = size;
        EXPECT_EQ(VConduit::IsValidRecord(&layer), size == 3224u) << size;
    }
    // A null record is answered with false and not read; the cast names the record type for the
    // call.
    EXPECT_FALSE(VConduit::IsValidRecord(static_cast<const SGraphicAttributes*>(nullptr)));
}

}  // namespace
