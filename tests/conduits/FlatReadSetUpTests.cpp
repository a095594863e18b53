// The flat read conduit's set-ups: what each one asks of a module, the
// record it clears, and the specifications it refuses without changing.
#include <functional>
#include "FlatReadTestSupport.h"

namespace {

using namespace flatread_test;

// Holds the 1 or 0 expected from the module's queries after a set-up. WantsImage and
// WantsFlatImage share wantsImage, since they have to agree in each case.
struct Answers {
    int wantsImage, thumbnailTarget, metadata, exif;
};

struct SetUpCase {
    const char* name;
    // Every set-up is given the same four objects, so that methods with different parameters fit
    // one table; each lambda passes on only what its method takes.
    std::function<CErrorAutoThrow(CFlatReadConduit&, SImageInfo&, CRowIterator&, SThumbnailSpecs&)> setUp;
    Answers answers;
};

// Specifications that the set-up accepts at 24 bits. The refusal test starts from these and spoils
// one field at a time, so a refusal can only come from that field.
SThumbnailSpecs Specs24(int32_t width, int32_t height) {
    SThumbnailSpecs specs{};
    specs.dib = {SDibSpecs::kSize, width, height, 24, 0};
    return specs;
}

// Dirties a record in several places, runs one set-up on it, then compares the whole record byte
// by byte and asks the module's queries what the set-up wants.
TEST(FlatReadSetUp, RecordIsZeroButItsSizesAndNoTransparentColour) {
    const SetUpCase cases[] = {
        {"image with metadata", [](auto& c, auto& info, auto& image, auto&) { return c.SetUpForImage(&info, &image, false, true); }, {1, 0, 1, 1}},
        {"image", [](auto& c, auto& info, auto& image, auto&) { return c.SetUpForImage(&info, &image, true, false); }, {1, 0, 0, 0}},
        {"info", [](auto& c, auto& info, auto&, auto&) { return c.SetUpForInfo(&info.encodeParms, &info, true, false); }, {0, 0, 1, 0}},
        {"thumbnail", [](auto& c, auto& info, auto& image, auto& specs) { return c.SetUpForVornelInfoThumb(&info.encodeParms, &specs, &image, &info); }, {0, 1, 0, 0}},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        SImageInfo info;
        info.attributes.width = 7;
        info.value5228 = 9;
        info.text1[0] = 'x';
        info.exif = QMM_ALLOC(QMM_GHND, 8);
        info.encodeParms.sharedArray = new uint8_t[4]();
        // The set-up has to give the record's reference back, taking the count from 2 to 1. With a
        // count of 1 the array could be freed along with it, and the check of the counter below
        // would read freed memory.
        info.encodeParms.sharedArrayRefs = new uint32_t(2);  // one reference is the test's
        // Copied out first because the set-up zeroes the pointers inside the record.
        uint32_t* refs = info.encodeParms.sharedArrayRefs;
        uint8_t* array = info.encodeParms.sharedArray;
        QMMBlock exif = info.exif;
        CRowIteratorBands image = Filled(2, 2, eQPF_24BitRGB, 1);
        SThumbnailSpecs specs = Specs24(30, 30);
        CFlatReadConduit conduit;
        ASSERT_EQ(c.setUp(conduit, info, image, specs).Take(), 0);

        // A raster the set-up takes as a target starts empty.
        EXPECT_EQ(image.IsAttached(), !c.answers.wantsImage && !c.answers.thumbnailTarget);
        // The record's reference was given back exactly once.
        EXPECT_EQ(*refs, 1u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
        for (size_t i = 0; i < sizeof info; ++i) {
            uint32_t word = 0;
            // The words that stay non-zero. Sizes lead to the next offset: 80 at 0, 1888 at 80 (80
            // + 1888 = 1968), 40 at 1968 (1968 + 40 = 2008) and 3220 at 2008. The word at 1972 is
            // -1, for no transparent colour.
            if (i == 0 || i == 80 || i == 1968 || i == 1972 || i == 2008) {
                std::memcpy(&word, bytes + i, 4);
                const uint32_t expected = i == 0 ? 80 : i == 80 ? 1888 : i == 1968 ? 40 : i == 1972 ? 0xFFFFFFFFu : 3220;
                EXPECT_EQ(word, expected) << i;
                // With the loop's own increment this steps over the four bytes of the word just
                // compared.
                i += 3;
            } else {
                // Compares bytes, not fields, so a leftover in a field that no test names is found
                // too, and the index printed tells where it lies.
                ASSERT_EQ(bytes[i], 0) << i;
            }
        }
        ScriptedModule module(conduit.GetConduit());
        EXPECT_EQ(module.Call<CONDUIT_CB_WantsImage>(), c.answers.wantsImage);
        EXPECT_EQ(module.Call<CONDUIT_CB_WantsFlatImage>(), c.answers.wantsImage);
        EXPECT_EQ(module.Call<CONDUIT_CB_HasThumbnailTarget>(), c.answers.thumbnailTarget);
        EXPECT_EQ(module.Call<CONDUIT_CB_WantsMetadata>(), c.answers.metadata);
        EXPECT_EQ(module.Call<CONDUIT_CB_WantsExif>(), c.answers.exif);
        // The last reference is the test's, so the test frees both the array and its counter.
        delete[] array;
        delete refs;
    }
}

// A refusal has to come before the first change: the caller's record and raster keep their
// contents, and the conduit answers as if no set-up had been tried.
TEST(FlatReadSetUp, RefusedSetUpLeavesConduitAndCallerAlone) {
    struct Refusal {
        const char* name;
        std::function<void(SThumbnailSpecs&)> spoil;
    };
    const Refusal refusals[] = {
        {"16 bits", [](SThumbnailSpecs& s) { s.dib.bitsPerPixel = 16; }},
        {"no width", [](SThumbnailSpecs& s) { s.dib.width = 0; }},
        {"negative height", [](SThumbnailSpecs& s) { s.dib.height = -300; }},
        {"size field 15", [](SThumbnailSpecs& s) { s.dib.size = 15; }},
        {"8 bits without the hook's buffer", [](SThumbnailSpecs& s) { s.dib.bitsPerPixel = 8; }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        SImageInfo info;
        info.attributes.width = 7;
        CRowIteratorBands thumbnail = Filled(2, 2, eQPF_24BitRGB, 1);
        SThumbnailSpecs specs = Specs24(300, 300);
        r.spoil(specs);
        CFlatReadConduit conduit;
        EXPECT_EQ(conduit.SetUpForVornelInfoThumb(&info.encodeParms, &specs, &thumbnail, &info).Take(), 101);
        // An accepted set-up would have zeroed this width and emptied the raster checked next.
        EXPECT_EQ(info.attributes.width, 7);
        EXPECT_TRUE(thumbnail.IsAttached());
        ScriptedModule module(conduit.GetConduit());
        EXPECT_EQ(module.Call<CONDUIT_CB_HasThumbnailTarget>(), 0);
        uint32_t format = 0;
        EXPECT_EQ(module.Call<CONDUIT_CB_GetFileFormat>(&format), 101);
    }

    SImageInfo info;
    CRowIteratorBands image;
    SEncodeParms shortParms{};
    // One byte short of the 1888 that a cleared record carries for its parameters.
    shortParms.size = 1887;
    // One conduit takes all four refusals, so the query at the end would show a state left behind
    // by any of them.
    CFlatReadConduit conduit;
    EXPECT_EQ(conduit.SetUpForImage(nullptr, &image, false, false).Take(), 101);
    EXPECT_EQ(conduit.SetUpForImage(&info, nullptr, false, false).Take(), 101);
    EXPECT_EQ(conduit.SetUpForInfo(&shortParms, &info, false, false).Take(), 101);
    EXPECT_EQ(conduit.SetUp(nullptr, &info, &image, &image, nullptr, false).Take(), 101);  // a target without specs
    ScriptedModule module(conduit.GetConduit());
    EXPECT_EQ(module.Call<CONDUIT_CB_WantsImage>(), 0);
}

// The options are shown only if the parameters ask for them and the set-up was not silent; each of
// the other two rows takes away one of these conditions.
TEST(FlatReadSetUp, ImportOptionsOnlyWhenAskedAndNotSilent) {
    const struct {
        bool silent;
        uint8_t ask;
        int shown;
    } cases[] = {{false, 1, 1}, {true, 1, 0}, {false, 0, 0}};
    for (const auto& c : cases) {
        SImageInfo info;
        CRowIteratorBands image;
        CFlatReadConduit conduit;
        ASSERT_EQ(conduit.SetUpForImage(&info, &image, c.silent, false).Take(), 0);
        SEncodeParms parms;
        EncodeParmsInit(parms, QFF_PNG);
        // Set after EncodeParmsInit, which would otherwise overwrite it.
        parms.showImportOptions = c.ask;
        ScriptedModule module(conduit.GetConduit());
        // The request reaches the conduit with the parameters, so the query and the format below
        // are asked only after this call.
        ASSERT_EQ(module.Call<CONDUIT_CB_SetEncodeParms>(&parms), 0);
        EXPECT_EQ(module.Call<CONDUIT_CB_ShowImportOptions>(), c.shown);
        uint32_t format = 0;
        EXPECT_EQ(module.Call<CONDUIT_CB_GetFileFormat>(&format), 0);
        EXPECT_EQ(format, uint32_t(QFF_PNG));
    }
}

}  // namespace
