// Configuration of the read and write lists by the facade: the built-in and
// a scripted codec, import filter modules, the debug switches, the user's
// extension lists, run-time IDs of external formats, primary formats, the
// description forms, and the shell's file associations.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include "DispatchDoubles.h"
#include "FileAssociations.h"
#include "FileUtility.h"
#include "FileUtilityInternals.h"
#include "HostAppHook.h"
#include "NexaBranding.h"
#include "QFFCrc.h"
#include "support/TempRegistry.h"

namespace fs = std::filesystem;

namespace {

// Configures the facade's read and write lists from a table of formats, a codec's answers, module
// files, registry values and the host's profile, and compares what the lists then hold. Each test
// gets its own folder, registry and facade singleton from SetUp. A test that needs the scripted
// codec puts it in place before ConfigureFormats, which fills the lists; ResetFormats empties them
// again for another round. The helpers read the lists back as IDs, filter text and extensions. The
// last test leaves the lists aside and asks for the shell's file associations.
constexpr const WCHAR* kSwitchKey = u"Software\\Tavix\\Lumora\\D15\\Debug\\ExtraFileFormat";
// These seven files have to exist for eight formats of the default list, 57 and 500 to 506.
constexpr const WCHAR* kOfficeModules[] = {u"WPG32.flt", u"CGM32.flt", u"DXF32.flt", u"PCT32.flt",
                                           u"DRW32.flt", u"HPGL32.flt", u"GEM32.flt"};

class CCountingBranding final : public VNexaBranding {
public:
    // Each call gives a new number, 1, then 2, so the value left in "asked" is also the number of
    // calls.
    int GetBrandCode() override { return ++asked; }
    int asked = 0;
};

struct SRecord {
    uint32_t id;
    uint32_t type;
    uint32_t support;
    bool saveOptions;
    bool operator<(const SRecord& other) const { return id < other.id; }
};

class FormatConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = testsupport::FreshTestFolder();
        // The registry is redirected before the hook and the facade are made, so whatever they
        // read or write from then on goes to the test's own folder.
        testsupport::UseTempRegistry(m_folder);
        ::setenv("NEXA_WINDOWS_VERSION", "10", 1);
        // The last argument names the test's folder as the host's folder, the place where the
        // import filter modules are looked for.
        hook = std::make_unique<CHostAppHook>(std::string(), CString(), CString(Wide(m_folder)));
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        ASSERT_EQ(Facade().Initialize(hook.get(), nullptr, nullptr, nullptr, nullptr).Take(), 0);
    }
    void TearDown() override {
        // The facade goes first, while the codec and the hook it was given still exist. The
        // fixture then drops its own reference to the codec; the hook lives on until the fixture
        // itself is destroyed.
        CFileUtility::DeleteSingleton();
        // Tests that stay with the built-in codec leave this pointer null.
        if (codec) codec->Release();
        ::unsetenv("NEXA_WINDOWS_VERSION");
        fs::remove_all(m_folder);
    }

    static CFileUtility& Facade() { return CFileUtility::Instance(); }
    static std::u16string Wide(const fs::path& path) { return nexa::Utf8ToUtf16(path.string()); }

    void UseScriptedCodec() {
        codec = new CRecordingCodec();
        // This is the fixture's own reference. It keeps the codec alive so that tests can set its
        // answers and read what it was asked.
        codec->AddRef();
        // Both lists are initialized anew with this codec, so it has to happen before the formats
        // are configured.
        FileUtilityInternals::UseCodec(Facade(), codec);
    }
    // The files hold plain text and cannot be loaded. Their presence is enough for a format to be
    // registered, and the kind recorded for the module shows that loading failed.
    void PlaceOfficeModules() {
        for (const WCHAR* module : kOfficeModules)
            std::ofstream(m_folder / nexa::Utf16ToUtf8(module), std::ios::binary) << "not a module";
    }

    static std::vector<SRecord> Records(CFileFormat& list) {
        std::vector<SRecord> records;
        // The list stays locked for the whole walk, so that the indexes and the IDs read through
        // them belong together.
        EXPECT_TRUE(list.Lock());
        // Indexes start at 1 and the last one equals the count, hence "<=".
        for (uint16_t i = 1; i <= list.GetNumFormats(); ++i) {
            EQiroFileFormats id;
            EXPECT_EQ(list.IndexToQID(i, &id).Take(), 0);
            FFMT_TYPE type{};
            EXPECT_EQ(list.QIDToFmtType(id, &type).Take(), 0);
            records.push_back({id, type, 0, list.FormatHasSaveOptions(id)});
        }
        list.Unlock();
        return records;
    }
    static std::vector<uint32_t> Ids(CFileFormat& list) {
        std::vector<uint32_t> ids;
        for (const SRecord& record : Records(list)) ids.push_back(record.id);
        // Sorting makes the comparison independent of the list's order. Duplicates are kept,
        // because some tests count how often an ID occurs.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::u16string Filters(CFileFormat& list) {
        const WCHAR* text = list.GetFormatFiltersString();
        // After a reset the text is null and not empty, and the marker keeps that visible in a
        // failed comparison.
        return text ? text : u"<null>";
    }
    static std::vector<std::u16string> Extensions(CFileFormat& list, uint32_t id) {
        std::vector<std::u16string> out;
        uint16_t def = 0, first = 0, count = 0;
        // A format's extensions lie next to each other: "first" is the index of the first and
        // "count" their number.
        EXPECT_EQ(list.GetQIDExtensionInfo(EQiroFileFormats(id), &def, &first, &count).Take(), 0);
        for (uint16_t i = first; i < first + count; ++i) {
            WCHAR text[kExtensionCapacity];
            bool modifiable = false;
            EXPECT_EQ(list.GetExtensionInfo(i, nullptr, text, &modifiable, QFF_NONE).Take(), 0);
            // The "+" marks an extension that can be modified, which in these tests are those
            // added by the user's list.
            out.push_back(std::u16string(text) + (modifiable ? u"+" : u""));
        }
        return out;
    }

    std::unique_ptr<CHostAppHook> hook;
    CRecordingCodec* codec = nullptr;
    fs::path m_folder;
};

TEST_F(FormatConfiguration, TheBuiltInCodecServesItsSevenFormats) {
    // No list and a count of 0 ask for the default list; a count without a list means something
    // else, as the debug switch test shows.
    ASSERT_EQ(Facade().ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    CFileFormat& read = *Facade().GetReadFormats();
    CFileFormat& write = *Facade().GetWriteFormats();
    // The default list names far more formats, but only those the codec can handle are registered.
    // Of its seven, 16 and 56 can be read but not written.
    EXPECT_EQ(Ids(read), (std::vector<uint32_t>{3, 16, 20, 26, 42, 53, 56}));
    EXPECT_EQ(Ids(write), (std::vector<uint32_t>{3, 20, 26, 42, 53}));
    // Configuration must give back every lock it takes, or later changes to the lists would be
    // held up.
    EXPECT_FALSE(read.IsLocked());
    EXPECT_FALSE(write.IsLocked());
    // The read list's text: the wildcard entry, the all-supported entry, then the formats in form 1.
    EXPECT_EQ(Filters(read), u"All Files (*.*)|*.*|All Supported Files|*.bmp;*.emf;*.gif;*.jpg;*.jfif;*.jpe;*.jpeg;"
                             u"*.wmf;*.png;*.tif;*.tiff|Bitmap (*.bmp)|*.bmp|Enhanced Metafile (*.emf)|*.emf|GIF (*.gif)|"
                             u"*.gif|JPEG (*.jpg,*.jfif,*.jpe,*.jpeg)|*.jpg;*.jfif;*.jpe;*.jpeg|Metafile (*.wmf)|*.wmf|"
                             u"PNG (*.png)|*.png|TIFF (*.tif,*.tiff)|*.tif;*.tiff|");
    // The write list gets neither the wildcard nor the all-supported entry: its text begins with
    // the first format.
    EXPECT_EQ(Filters(write).substr(0, 26), u"Bitmap (*.bmp)|*.bmp|GIF (");
}

TEST_F(FormatConfiguration, AScriptedCodecGetsTheDefaultListAsTheTableSays) {
    UseScriptedCodec();
    // Without these files the formats that depend on a module would be left out of the read list.
    PlaceOfficeModules();
    CCountingBranding branding;
    ASSERT_EQ(Facade().ConfigureFormats(nullptr, 0, &branding).Take(), 0);
    EXPECT_EQ(branding.asked, 2);  // once a pass, for format 45

    const std::set<uint32_t> office = {57, 500, 501, 502, 503, 504, 505, 506};
    const std::set<uint32_t> saveOptions = {2, 3, 14, 16, 17, 18, 20, 22, 25, 26, 32, 35, 37, 39, 42, 43,
                                            45, 47, 48, 49, 50, 52, 53, 56, 72, 74, 77, 78};
    // This is a separate copy of the default list, so a change to the facade's list has to be
    // repeated here.
    static const unsigned short kDefaultList[] = {3,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22,
                                                  72, 23, 30, 25, 26, 27, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42,
                                                  43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 55, 56, 57, 58, 59,
                                                  2,  74, 75, 76, 78, 77, 500, 501, 502, 503, 504, 505, 506, 32768};
    std::vector<uint32_t> expectedRead, expectedWrite;
    for (const uint32_t id : kDefaultList) {
        // 32768 has no filter string: it is registered on no road.
        if (id == 32768) continue;
        expectedRead.push_back(id);
        // Formats served by modules are read only, and so is 76, although the scripted codec would
        // accept writing it.
        if (!office.count(id) && id != 76) expectedWrite.push_back(id);
    }
    std::sort(expectedRead.begin(), expectedRead.end());
    std::sort(expectedWrite.begin(), expectedWrite.end());
    CFileFormat& read = *Facade().GetReadFormats();
    CFileFormat& write = *Facade().GetWriteFormats();
    EXPECT_EQ(Ids(read), expectedRead);
    EXPECT_EQ(Ids(write), expectedWrite);
    for (const SRecord& record : Records(read)) {
        // Formats read through a module carry their own type, which sets them apart from those of
        // the codec.
        EXPECT_EQ(record.type, office.count(record.id) ? FFMT_TYPE_FILTER_DLL : FFMT_TYPE_STANDARD) << record.id;
        EXPECT_EQ(record.saveOptions, saveOptions.count(record.id) == 1) << record.id;
    }
    // The codec is asked of image formats only, once a pass; the office formats have their modules recorded.
    for (uint32_t id : {57u, 500u, 506u, 32768u}) EXPECT_EQ(std::count(codec->supportAsked.begin(), codec->supportAsked.end(), id), 0);
    for (uint32_t id : {3u, 45u, 76u}) EXPECT_EQ(std::count(codec->supportAsked.begin(), codec->supportAsked.end(), id), 2);
    const std::u16string wpg = Wide(m_folder) + u"\\WPG32.flt";
    // The pointer found below leads into the list, so it is used only while the list is locked.
    ASSERT_TRUE(read.Lock());
    const tMSIFMTDATA* filter = read.FindMSIFilterByPath(wpg.c_str());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->formatId, 57u);
    EXPECT_EQ(filter->kind, 1);  // not a module this process can load: the 16-bit helper runs it
    read.Unlock();

    // 100 goes to both lists without the codec being asked.
    ASSERT_EQ(Facade().ResetFormats().Take(), 0);
    // The questions of the first configuration are dropped, so the final check sees only those
    // asked for format 100.
    codec->supportAsked.clear();
    unsigned short hundred[] = {100};
    ASSERT_EQ(Facade().ConfigureFormats(hundred, 1, nullptr).Take(), 0);
    EXPECT_EQ(Ids(read), std::vector<uint32_t>{100});
    EXPECT_EQ(Ids(write), std::vector<uint32_t>{100});
    EXPECT_TRUE(codec->supportAsked.empty());
}

TEST_F(FormatConfiguration, TheCodecsAnswerDecidesTheListsWithinTheTable) {
    UseScriptedCodec();
    // 42 may now only be read and 20 only be written. 76 is accepted both ways by the codec but
    // stays out of the write list, as the codec can narrow what the table allows but not widen it.
    codec->readOnly = {42};
    codec->writeOnly = {20};
    unsigned short ids[] = {42, 20, 76, 26};
    ASSERT_EQ(Facade().ConfigureFormats(ids, 4, nullptr).Take(), 0);
    EXPECT_EQ(Ids(*Facade().GetReadFormats()), (std::vector<uint32_t>{26, 42, 76}));
    EXPECT_EQ(Ids(*Facade().GetWriteFormats()), (std::vector<uint32_t>{20, 26}));
    // A missing import filter module leaves its format out; configuration succeeds.
    unsigned short wpg[] = {57};
    ASSERT_EQ(Facade().ResetFormats().Take(), 0);
    // The module files were not placed in this test, so format 57 has nothing to run it.
    ASSERT_EQ(Facade().ConfigureFormats(wpg, 1, nullptr).Take(), 0);
    EXPECT_TRUE(Ids(*Facade().GetReadFormats()).empty());
}

TEST_F(FormatConfiguration, FilterModulesAreLookedForOnlyInTheHostsFolder) {
    // A module in the current folder is not examined when the host names no folder.
    const fs::path previous = fs::current_path();
    // With the current folder set to the one that holds the modules, a search by bare file name
    // would find them and the last check would fail.
    fs::current_path(m_folder);
    PlaceOfficeModules();
    CHostAppHook noFolder;
    ASSERT_EQ(Facade().GetReadFormats()->Initialize(&noFolder, Facade().GetImageCodec()).Take(), 0);
    unsigned short wpg[] = {57};
    // The result is kept and tested only after the current folder has been put back, because
    // ASSERT_EQ leaves the test at once.
    const QiroErrorCode configured = Facade().ConfigureFormats(wpg, 1, nullptr).Take();
    fs::current_path(previous);
    ASSERT_EQ(configured, 0);
    EXPECT_TRUE(Ids(*Facade().GetReadFormats()).empty());
}

TEST_F(FormatConfiguration, DebugSwitchesAddFormatsAfterTheList) {
    UseScriptedCodec();
    // Any DWORD other than 0 switches a format on, so 1 and 7 have the same effect and 0 has none.
    testsupport::SetUserDword(kSwitchKey, u"MPO", 1);
    testsupport::SetUserDword(kSwitchKey, u"PNS", 7);
    testsupport::SetUserDword(kSwitchKey, u"JPS", 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSwitchKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    // The value is 1 as well, but stored as a QWORD. The type has to match, so this switch is
    // ignored.
    const ULONGLONG wide = 1;
    ASSERT_EQ(RegSetValueExW(key, u"WEBP", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide), sizeof wide), 0);
    RegCloseKey(key);

    // No list but a count: nothing of the default list, yet the extras and both entries.
    ASSERT_EQ(Facade().ConfigureFormats(nullptr, 5, nullptr).Take(), 0);
    CFileFormat& read = *Facade().GetReadFormats();
    EXPECT_EQ(Ids(read), (std::vector<uint32_t>{76, 78}));
    // A switch does not override the table: 76 still goes to the read list alone.
    EXPECT_EQ(Ids(*Facade().GetWriteFormats()), std::vector<uint32_t>{78});
    // The all-supported entry names both extras, so it is built after they have been added.
    EXPECT_EQ(Filters(read).substr(0, 52), u"All Files (*.*)|*.*|All Supported Files|*.mpo;*.pns|");

    // The extras join a list that holds them already: two records each.
    ASSERT_EQ(Facade().ResetFormats().Take(), 0);
    ASSERT_EQ(Facade().ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    // Duplicates are not filtered out. 76 and 78 have one record from the list and one from their
    // switch, while 77 and 75 keep the single record of the list.
    const std::vector<uint32_t> ids = Ids(read);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 76u), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 78u), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 77u), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 75u), 1);
}

TEST_F(FormatConfiguration, UserExtensionListsApplyInTheSecondPass) {
    UseScriptedCodec();
    CFileFormat& read = *Facade().GetReadFormats();
    ASSERT_EQ(read.WriteUserExtensions(u"JPEG", u".jpeg", u".jpx;*.jpq").Take(), 0);
    // Both parts are stored as one value: the preferred extension, then a ";", then the others
    // unchanged.
    EXPECT_EQ(hook->GetProfileString(u"FileExtensions", u"JPEG", nullptr).Str(), u".jpeg;.jpx;*.jpq");
    // The value has no ";" and so does not have the shape that WriteUserExtensions produces.
    hook->WriteProfileString(u"FileExtensions", u"PNG", u".pnx").Take();
    unsigned short ids[] = {26, 42};
    ASSERT_EQ(Facade().ConfigureFormats(ids, 2, nullptr).Take(), 0);
    for (CFileFormat* list : {Facade().GetReadFormats(), Facade().GetWriteFormats()}) {
        // The preferred .jpeg moves to the front and the rest follow alphabetically. ".jpx" and
        // "*.jpq" are both accepted and lose their leading characters. Extensions the format
        // already had carry no "+", even the one the user preferred.
        EXPECT_EQ(Extensions(*list, 26), (std::vector<std::u16string>{u"jpeg", u"jfif", u"jpe", u"jpg", u"jpq+", u"jpx+"}));
        // A value without ";" changes nothing.
        EXPECT_EQ(Extensions(*list, 42), std::vector<std::u16string>{u"png"});
    }
    CString line;
    ASSERT_EQ(read.GetFormatDescription(QFF_JPG, u'|', &line, true).Take(), 0);
    // The user's extensions also reach the line and the patterns, in the same order as in the
    // list.
    EXPECT_EQ(line.Str(), u"JPEG (*.jpeg,*.jfif,*.jpe,*.jpg,*.jpq,*.jpx)|*.jpeg;*.jfif;*.jpe;*.jpg;*.jpq;*.jpx|");
}

TEST_F(FormatConfiguration, UserListsOverTheirBuffersAreCutAfterAWholeItem) {
    CFileFormat& read = *Facade().GetReadFormats();
    std::u16string user;
    while (user.size() < 600) user += u".abcdefghi;";  // 11 characters an item
    // The preferred part is a single item of 600 characters. No whole item of it fits, so it comes
    // back empty, not cut.
    ASSERT_EQ(read.WriteUserExtensions(u"Key", std::u16string(600, u'p').c_str(), user.c_str()).Take(), 0);
    WCHAR preferred[kUserExtensionListCapacity], extensions[kUserExtensionListCapacity];
    ASSERT_EQ(read.ReadUserExtensions(u"Key", preferred, extensions).Take(), 0);
    EXPECT_EQ(std::u16string(preferred), u"");
    const std::u16string got(extensions);
    // 46 items of 11 characters make 506, less the last ";" 505. One more item would bring the
    // text to 516.
    EXPECT_EQ(got.size(), 505u);  // 46 whole items, the last without its ";"
    EXPECT_EQ(got, user.substr(0, 505));

    // A list without a host hook has no profile to read or write, so both calls are refused.
    CFileFormat unhooked;
    EXPECT_EQ(unhooked.ReadUserExtensions(u"Key", preferred, extensions).Take(), QERR::InvalidArgument);
    EXPECT_EQ(unhooked.WriteUserExtensions(u"Key", u".a", u".b").Take(), QERR::InvalidArgument);
}

TEST_F(FormatConfiguration, RunTimeIdsSkipRegisteredOnesAndExternalFormatsJoinTheLists) {
    UseScriptedCodec();
    ASSERT_EQ(Facade().ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    CFileUtility& facade = Facade();
    // Only the first half of the text's bytes count.
    const std::u16string text = u"Plug-in Picture*.plg";
    // The mask leaves 0 to 16383, so IDs start between 1000 and 17383. The text has 20 characters
    // in 40 bytes and the call gets 20 as its length, so only "Plug-in Pi" counts: texts that
    // differ later but have the same length start from the same ID.
    const uint32_t expected = (CalculateCrc(text.data(), text.size()) & 0x3FFF) + 1000;
    const EQiroFileFormats id = FileUtilityInternals::BuildOtherFormatQID(facade, u"Plug-in Picture", u"*.plg");
    EXPECT_EQ(uint32_t(id), expected);
    // Building an ID registers nothing, so asking again before the format is configured gives the
    // same answer.
    EXPECT_EQ(FileUtilityInternals::BuildOtherFormatQID(facade, u"Plug-in Picture", u"*.plg"), id);
    // A missing description counts as an empty one.
    EXPECT_EQ(FileUtilityInternals::BuildOtherFormatQID(facade, nullptr, u"*.plg"),
              FileUtilityInternals::BuildOtherFormatQID(facade, u"", u"*.plg"));

    // The configured format gets the ID built above, since that ID is still free at this point.
    ASSERT_EQ(FileUtilityInternals::ConfigureExternalFormat(facade, u"Plug-in Picture", u"*.plg", true, true,
                                                            u"plg-handle"),
              0);
    for (CFileFormat* list : {facade.GetReadFormats(), facade.GetWriteFormats()}) EXPECT_TRUE(list->IsFormatExternal(id));
    // The ID is taken now: the same texts give the next one, and a read-only format joins the read list alone.
    const EQiroFileFormats next = FileUtilityInternals::BuildOtherFormatQID(facade, u"Plug-in Picture", u"*.plg");
    // The search goes upwards by one from the computed ID until it meets a free one. An ID
    // therefore depends on what was registered before it and can differ from one configuration to
    // another.
    EXPECT_EQ(uint32_t(next), expected + 1);
    ASSERT_EQ(FileUtilityInternals::ConfigureExternalFormat(facade, u"Plug-in Picture", u"*.plg", true, false, nullptr), 0);
    EXPECT_TRUE(facade.GetFormatReadSupport(next));
    EXPECT_FALSE(facade.GetFormatWriteSupport(next));
    // Asking for neither reading nor writing is not an error.
    EXPECT_EQ(FileUtilityInternals::ConfigureExternalFormat(facade, u"Other", u"*.oth", false, false, nullptr), 0);
}

TEST_F(FormatConfiguration, PrimaryFormatsAndReset) {
    ASSERT_EQ(Facade().ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    CFileUtility& facade = Facade();
    // The mark is set in each list that holds the format.
    EXPECT_EQ(FileUtilityInternals::MarkFormatAsPrimary(facade, QFF_JPG), 0);
    EXPECT_TRUE(facade.GetReadFormats()->IsFormatMarkedAsPrimary(QFF_JPG));
    EXPECT_TRUE(facade.GetWriteFormats()->IsFormatMarkedAsPrimary(QFF_JPG));
    // One list is enough for success; only a format found in neither, such as 999, is refused.
    EXPECT_EQ(FileUtilityInternals::MarkFormatAsPrimary(facade, QFF_EMF), 0);  // read list only
    EXPECT_EQ(FileUtilityInternals::MarkFormatAsPrimary(facade, EQiroFileFormats(999)), QERR::InvalidArgument);

    ASSERT_EQ(facade.ResetFormats().Take(), 0);
    EXPECT_EQ(facade.GetReadFormats()->GetNumFormats(), 0);
    EXPECT_EQ(facade.GetReadFormats()->GetFormatFiltersString(), nullptr);
    // After a reset the lists have no text to work on, and the same call that succeeded before now
    // fails. Formats have to be configured again before they can be marked.
    EXPECT_EQ(FileUtilityInternals::MarkFormatAsPrimary(facade, QFF_JPG), QERR::OutOfMemory);
}

TEST_F(FormatConfiguration, FilterStringInFormZeroSurvivesAReset) {
    // Refused forms change nothing and the facade answers success all the same.
    EXPECT_EQ(FileUtilityInternals::SetDescriptionForm(Facade(), CFileFormatVirtualList::eDescriptionOnly,
                                                       FFMT_SUPPORT_BOTH),
              0);
    EXPECT_EQ(Facade().GetWriteFormats()->GetDescriptionForm(), CFileFormatVirtualList::eDescriptionFirst);
    // The form is set before the formats are configured, as lines are built when formats are
    // added. Only the read list is named here.
    ASSERT_EQ(FileUtilityInternals::SetDescriptionForm(Facade(), CFileFormatVirtualList::eExtensionsFirst,
                                                       FFMT_SUPPORT_READ),
              0);
    ASSERT_EQ(Facade().ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    // Lines in form 0 have no parentheses, so the all-supported entry keeps an empty pattern part
    // between its two bars.
    const std::u16string form0 = u"All Files (*.*)|*.*|All Supported Files||BMP - Bitmap|*.bmp|EMF - Enhanced Metafile|";
    EXPECT_EQ(Filters(*Facade().GetReadFormats()).substr(0, form0.size()), form0);
    // The reset drops the formats but not the form, so the second configuration builds the same
    // text without setting it again.
    ASSERT_EQ(Facade().ResetFormats().Take(), 0);
    ASSERT_EQ(Facade().ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    EXPECT_EQ(Filters(*Facade().GetReadFormats()).substr(0, form0.size()), form0);
    // The write list kept form 1.
    EXPECT_EQ(Filters(*Facade().GetWriteFormats()).substr(0, 14), u"Bitmap (*.bmp)");
}

void SetClassDefault(const WCHAR* extension, const std::u16string& progId) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, extension, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
    ASSERT_EQ(RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(progId.c_str()),
                             DWORD((progId.size() + 1) * sizeof(WCHAR))),
              0);
    RegCloseKey(key);
}

TEST_F(FormatConfiguration, AssociationsFollowTheSystemVersion) {
    SetClassDefault(u".jpg", u"Nexa.Image");
    // 130 characters are more than the query has room for; the case for .tga below relies on that.
    SetClassDefault(u".tga", std::u16string(130, u'n'));
    HKEY key = nullptr;
    // The user's choice for .jpg is written beside the class default and names a different
    // program, so the answer shows which of the two was read.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jpg\\UserChoice", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              0);
    const std::u16string choice = u"User.Choice";
    ASSERT_EQ(RegSetValueExW(key, u"ProgId", 0, REG_SZ, reinterpret_cast<const BYTE*>(choice.c_str()),
                             DWORD((choice.size() + 1) * sizeof(WCHAR))),
              0);
    RegCloseKey(key);

    // SetUp set the version to 10, and the check is for major version 6 alone. The user's choice
    // is therefore not asked here, although it exists.
    EXPECT_FALSE(IsVista());
    CString progId;
    ASSERT_TRUE(QueryRegKeyForFileExtensions(u".jpg", progId));
    EXPECT_EQ(progId.Str(), u"Nexa.Image");
    // Program names are compared exactly, so a difference in case already makes the association
    // another program's. An extension without an entry has none.
    struct Case {
        const WCHAR* progId;
        const WCHAR* extension;
        FileRegAssoc association;
    } cases[] = {
        {u"Nexa.Image", u".jpg", eAssocOurs}, {u"nexa.image", u".jpg", eAssocOther}, {u"Nexa.Image", u".png", eAssocNone},
        // A value that does not fit is no answer, never a cut one.
        {u"n", u".tga", eAssocNone},
        // A "\" would reach another key.
        {u"Nexa.Image", u".jpg\\..", eAssocNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRegisteredFormatAssociation(CString(c.progId), CString(c.extension)), c.association)
            << nexa::Utf16ToUtf8(c.extension);
    // Only an association of our own counts as registered; another program's gives false, just
    // like a missing one.
    EXPECT_TRUE(IsExtensionRegistered(CString(u"Nexa.Image"), CString(u".jpg")));
    EXPECT_FALSE(IsExtensionRegistered(CString(u"nexa.image"), CString(u".jpg")));

    // Major version 6 asks the user's choice first, and falls back without one.
    ::setenv("NEXA_WINDOWS_VERSION", "6", 1);
    // The version is looked up on each call and not remembered, so the change takes effect within
    // the same test.
    EXPECT_TRUE(IsVista());
    ASSERT_TRUE(QueryRegKeyForFileExtensions(u".jpg", progId));
    EXPECT_EQ(progId.Str(), u"User.Choice");
    // .bmp has a class default but no user's choice, so this query has to take the second road.
    SetClassDefault(u".bmp", u"Nexa.Bitmap");
    ASSERT_TRUE(QueryRegKeyForFileExtensions(u".bmp", progId));
    EXPECT_EQ(progId.Str(), u"Nexa.Bitmap");
}

}  // namespace
