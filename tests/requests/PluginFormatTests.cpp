// Formats of the host's plug-in commands: their registration in the read and
// write lists, and the plug-in coder's questions to a recording plug-in.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include "DispatchDoubles.h"
#include "PrepTestSupport.h"
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostExecutionContext.h"
#include "RecordingPluginCommand.h"
#include "QRowIterator.h"
#include "nexa_platform.h"
#include "requests/support/QiroTrace.h"
#include "records/ConduitRecords.h"

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

// The facade's lists keep their records protected; the tests read them through this.
struct SListRecords : CFileFormat {
    // Naming the protected member through the derived struct passes the access check, yet the
    // pointer has the base class's type. It can therefore be applied to a plain CFileFormat, with
    // no SListRecords object ever made.
    static FMTDATA_LIST* Of(CFileFormat* list, EQiroFileFormats id) { return (list->*(&SListRecords::QIDToFmtdata))(id); }
};

// Builds a script but does not register it, so a test can still change its fields. A command reads
// and writes unless told otherwise.
std::shared_ptr<SPluginScript> Script(const WCHAR* identifier, const WCHAR* name, bool canRead = true,
                                      bool canWrite = true) {
    auto script = std::make_shared<SPluginScript>();
    script->spec.identifier = identifier;
    script->spec.displayName = name;
    script->canRead = canRead;
    script->canWrite = canWrite;
    return script;
}

class PluginFormats : public ::testing::Test {
protected:
    void SetUp() override {
        // Tracing is on for the process, so a skipped plug-in's line can be seen.
        m_traceSwitch = CreateEventW(nullptr, TRUE, TRUE, u"LUM_OUTPUT_DEBUG_ENABLE");
        // The coder is shared by the whole process, and one left by an earlier test would keep
        // that test's context.
        DestroyPluginCoder();
        context = new CHostExecutionContext();
        ASSERT_EQ(facade.Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take(), 0);
        // With JPG as the one built-in format configured, the extensions the tests look up can be
        // traced to the plug-ins.
        unsigned short ids[] = {QFF_JPG};
        ASSERT_EQ(facade.ConfigureFormats(ids, 1, nullptr).Take(), 0);
    }
    void TearDown() override {
        DestroyPluginCoder();
        CloseHandle(m_traceSwitch);
    }

    CHostCommandManager& Commands() { return context->Application().Commands(); }
    // Answers the shared script, so a test can change it after registration and read its recorded
    // calls later.
    std::shared_ptr<SPluginScript> Add(std::shared_ptr<SPluginScript> script) {
        return RegisterPlugin(Commands(), std::move(script));
    }

    // The plug-in format a list holds for the extension under the handle, or none.
    const FMTDATA_LIST* Registered(CFileFormat* list, const WCHAR* handle, const WCHAR* extension = u".tst") {
        // The extension finds the record and the handle confirms it, so an extension held by
        // another format answers null. Callers lock the list first and use the record before they
        // unlock it.
        const FMTDATA_LIST* record = SListRecords::Of(list, ByExtension(list, extension));
        return record && record->handle && CString(record->handle) == handle ? record : nullptr;
    }
    EQiroFileFormats ByExtension(CFileFormat* list, const WCHAR* extension) {
        EQiroFileFormats id = QFF_NONE;
        // An unknown extension leaves QFF_NONE in id. The code is taken and dropped here, because
        // a failure left untaken would raise when the result's scope ends.
        list->ExtensionToQID(extension, &id, QFF_NONE).Take();
        return id;
    }

    // Members are destroyed in reverse order, so the facade goes before the context and the hook
    // that Initialize was given.
    CHostAppHook hook;
    CComPtr<CHostExecutionContext> context;
    CFileUtility facade{false};
    HANDLE m_traceSwitch = nullptr;
};

// canRead and canWrite are what the plug-in claims; inRead and inWrite are the lists it must then
// appear in. They differ for a plug-in that is left out by name.
struct SRegistrationCase {
    const char* name;
    const WCHAR* displayName;
    bool canRead, canWrite;
    bool inRead, inWrite;
    FFMT_SUPPORT support;
};

class PluginRegistration : public PluginFormats, public ::testing::WithParamInterface<SRegistrationCase> {};

TEST_P(PluginRegistration, ListsSupportAndCoderFollowTheFlags) {
    const SRegistrationCase& c = GetParam();
    auto script = Add(Script(u"Test.Plugin", c.displayName, c.canRead, c.canWrite));
    EXPECT_EQ(facade.ConfigurePluginFormats(context).Take(), 0);
    ASSERT_TRUE(facade.GetReadFormats()->Lock());
    ASSERT_TRUE(facade.GetWriteFormats()->Lock());
    const FMTDATA_LIST* read = Registered(facade.GetReadFormats(), u"Test.Plugin");
    const FMTDATA_LIST* write = Registered(facade.GetWriteFormats(), u"Test.Plugin");
    EXPECT_EQ(read != nullptr, c.inRead);
    EXPECT_EQ(write != nullptr, c.inWrite);
    for (const FMTDATA_LIST* record : {read, write}) {
        if (!record) continue;
        EXPECT_EQ(record->type, FFMT_TYPE_EXTERNAL);
        EXPECT_EQ(record->support, c.support);
        EXPECT_GE(record->formatId, 1000u);
    }
    if (read && write) {
        // Both lists must give the plug-in the same id, since the id is what names the format
        // whichever list was asked.
        EXPECT_EQ(read->formatId, write->formatId);
    }
    facade.GetWriteFormats()->Unlock();
    facade.GetReadFormats()->Unlock();
    // The coder comes into being with the first plug-in worth registering; a command that neither
    // reads nor writes does not bring it about.
    EXPECT_EQ(IsPluginCoderAvailable(), c.inRead || c.inWrite);
    if (IsPluginCoderAvailable()) {
        EXPECT_EQ(GetPluginCoder()->ExecutionContext(), context.p);
    }
    // One search, ended once; every command the search made is released.
    EXPECT_EQ(Commands().Counts().searchStarts, 1);
    EXPECT_EQ(Commands().Counts().searchEnds, 1);
    EXPECT_EQ(script->live, 0);
}

// "GIF (RD)" is left out although it can read, and the name is compared with its case: "GIF (Rd)"
// is registered. In the rows that reach no list the support value is not compared, because there
// is no record to hold it.
INSTANTIATE_TEST_SUITE_P(
    Flags, PluginRegistration,
    ::testing::Values(SRegistrationCase{"ReadsAndWrites", u"Test Picture", true, true, true, true, FFMT_SUPPORT_BOTH},
                      SRegistrationCase{"ReadsOnly", u"Test Picture", true, false, true, false, FFMT_SUPPORT_READ},
                      SRegistrationCase{"WritesOnly", u"Test Picture", false, true, false, true, FFMT_SUPPORT_WRITE},
                      SRegistrationCase{"Neither", u"Test Picture", false, false, false, false, FFMT_SUPPORT_READ},
                      SRegistrationCase{"ExcludedGifReader", u"GIF (RD)", true, false, false, false, FFMT_SUPPORT_READ},
                      SRegistrationCase{"GifReaderInOtherCase", u"GIF (Rd)", true, false, true, false,
                                        FFMT_SUPPORT_READ}),
    [](const ::testing::TestParamInfo<SRegistrationCase>& info) { return std::string(info.param.name); });

struct SFieldsCase {
    const char* name;
    const WCHAR* fields;
    // Must hold at least one extension: the test finds the record through the first one and then
    // compares the others with it.
    std::vector<const WCHAR*> registered;
    std::vector<const WCHAR*> absent;
};

class PluginExtensionFields : public PluginFormats, public ::testing::WithParamInterface<SFieldsCase> {};

TEST_P(PluginExtensionFields, BecomeTheFormatsExtensions) {
    const SFieldsCase& c = GetParam();
    auto script = Script(u"Test.Plugin", u"Field Picture", true, false);
    script->fields = c.fields;
    Add(script);
    ASSERT_EQ(facade.ConfigurePluginFormats(context).Take(), 0);
    CFileFormat* list = facade.GetReadFormats();
    ASSERT_TRUE(list->Lock());
    const FMTDATA_LIST* record = Registered(list, u"Test.Plugin", c.registered.front());
    ASSERT_NE(record, nullptr);
    // The extensions of one plug-in share one record, so each must lead to the same format id.
    for (const WCHAR* extension : c.registered) EXPECT_EQ(uint32_t(ByExtension(list, extension)), record->formatId);
    for (const WCHAR* extension : c.absent) EXPECT_EQ(ByExtension(list, extension), QFF_NONE);
    list->Unlock();
}

// The text is read in fields of four characters. "TIFXTIX " splits into "TIFX" and "TIX ", giving
// .tifx and .tix. In "JPX TI" the last field has just two characters and is ignored. A field ends
// at its first blank, so "AB C" gives .ab and the C is lost, and a field of blanks is passed over
// without ending the list.
INSTANTIATE_TEST_SUITE_P(
    Fields, PluginExtensionFields,
    ::testing::Values(SFieldsCase{"BlankPadded", u"JPX TIX ", {u".jpx", u".tix"}, {}},
                      SFieldsCase{"FullField", u"TIFXTIX ", {u".tifx", u".tix"}, {}},
                      SFieldsCase{"ShortLastFieldIgnored", u"JPX TI", {u".jpx"}, {u".ti"}},
                      SFieldsCase{"BlankFieldFirst", u"    JPX ", {u".jpx"}, {}},
                      SFieldsCase{"BlankFieldBetween", u"JPX     TIX ", {u".jpx", u".tix"}, {}},
                      SFieldsCase{"CutAtFirstBlank", u"AB C", {u".ab"}, {u".c", u".abc"}}),
    [](const ::testing::TestParamInfo<SFieldsCase>& info) { return std::string(info.param.name); });

// Each script lacks one thing the registration needs, or belongs to another class. Being skipped
// is not a failure, so the answer stays 0 and no coder is made.
TEST_F(PluginFormats, CommandsThatCannotServeAreSkipped) {
    auto noFormat = Add(Script(u"No.Format", u"No Format"));
    // Changed after registration; this works because the manager and the test share the script,
    // which is not consulted until the configuration runs.
    noFormat->offersFormat = false;
    auto noInfo = Add(Script(u"No.Info", u"No Info"));
    noInfo->spec.hasInfo = false;
    auto noName = Add(Script(u"No.Name", u""));
    auto noIdentifier = Add(Script(u"", u"No Identifier"));
    auto other = Script(u"Other.Class", u"Other Class");
    other->spec.className = u"CmdOther";
    Add(other);
    EXPECT_EQ(facade.ConfigurePluginFormats(context).Take(), 0);
    EXPECT_FALSE(IsPluginCoderAvailable());
    EXPECT_EQ(noFormat->calls, Calls{});
    EXPECT_EQ(noName->calls, Calls{});
    EXPECT_EQ(other->calls, Calls{});
    // The search stepped past the four commands of the class and ended once.
    EXPECT_EQ(Commands().Counts().searchSteps, 5);
    EXPECT_EQ(Commands().Counts().searchEnds, 1);
    for (auto* script : {noFormat.get(), noInfo.get(), noName.get(), noIdentifier.get()}) EXPECT_EQ(script->live, 0);
}

// The two failing plug-ins stand between two good ones, so finding the last one registered shows
// that the loop went on after both failures.
TEST_F(PluginFormats, AFailedRegistrationSkipsThatPluginOnlyAndIsTheAnswer) {
    // Drops the lines of earlier tests, so that the count at the end covers this configuration
    // alone.
    nexa::ClearDebugOutput();
    auto first = Add(Script(u"First.Plugin", u"First Picture"));
    // The good plug-ins take extensions of their own. A ".tst" in a list could then come from
    // nothing but a failed registration.
    first->fields = u"FST ";
    auto describeFails = Add(Script(u"Describe.Fails", u"Failing Picture"));
    describeFails->describeAnswer = QERR::MalformedRecord;
    auto badName = Add(Script(u"Bad.Name", u"Bad|Name"));  // the list refuses the description
    auto last = Add(Script(u"Last.Plugin", u"Last Picture"));
    last->fields = u"LST ";

    // The first failure is the answer and later ones do not replace it: the bad name would give
    // InvalidArgument, but MalformedRecord came before it.
    EXPECT_EQ(facade.ConfigurePluginFormats(context).Take(), QERR::MalformedRecord);
    ASSERT_TRUE(facade.GetReadFormats()->Lock());
    EXPECT_NE(Registered(facade.GetReadFormats(), u"First.Plugin", u".fst"), nullptr);
    EXPECT_NE(Registered(facade.GetReadFormats(), u"Last.Plugin", u".lst"), nullptr);
    // The two failing plug-ins name ".tst": neither holds it.
    EXPECT_EQ(ByExtension(facade.GetReadFormats(), u".tst"), QFF_NONE);
    facade.GetReadFormats()->Unlock();
    ASSERT_TRUE(facade.GetWriteFormats()->Lock());
    EXPECT_NE(Registered(facade.GetWriteFormats(), u"Last.Plugin", u".lst"), nullptr);
    EXPECT_EQ(ByExtension(facade.GetWriteFormats(), u".tst"), QFF_NONE);
    facade.GetWriteFormats()->Unlock();
    EXPECT_EQ(Commands().Counts().searchEnds, 1);
    for (auto* script : {first.get(), describeFails.get(), badName.get(), last.get()}) EXPECT_EQ(script->live, 0);
    EXPECT_TRUE(IsPluginCoderAvailable());
    int traced = 0;
    for (const std::u16string& line : nexa::DebugOutputLines())
        traced += line.find(u"CFileUtility::ConfigurePluginFormats") != std::u16string::npos;
    // (Tracing is settled once a process; a run that settled it off sees no lines.)
    if (IsTraceEnabled()) {
        // One line for each of the two plug-ins that failed.
        EXPECT_EQ(traced, 2);
    }
}

// A failed registration still counts as a plug-in found, so the coder is made, unlike for commands
// that are merely skipped.
TEST_F(PluginFormats, OnlyFailingPluginsStillMakeTheCoder) {
    Add(Script(u"Bad.Name", u"Bad|Name"));
    EXPECT_EQ(facade.ConfigurePluginFormats(context).Take(), QERR::InvalidArgument);
    EXPECT_TRUE(IsPluginCoderAvailable());
}

// The command manager is reached through the context and the application's command host. A missing
// context is a bad argument; a missing link further along is a missing object.
TEST_F(PluginFormats, MissingContextOrCommandRoad) {
    EXPECT_EQ(facade.ConfigurePluginFormats(nullptr).Take(), QERR::InvalidArgument);
    context->Application().SetWithCommandHost(false);
    EXPECT_EQ(facade.ConfigurePluginFormats(context).Take(), QERR::MissingObject);
    context->Application().SetWithCommandHost(true);
    context->Application().CommandHost().SetWithManager(false);
    EXPECT_EQ(facade.ConfigurePluginFormats(context).Take(), QERR::MissingObject);
    EXPECT_FALSE(IsPluginCoderAvailable());
    // Without a coder the getter throws instead of answering null, so callers ask
    // IsPluginCoderAvailable first.
    EXPECT_THROW(GetPluginCoder(), CQException);
}

// The second context's plug-in joins the lists, but the coder keeps the context it was first
// given. A new context takes effect only after the coder has been destroyed and made again.
TEST_F(PluginFormats, ASecondConfigurationKeepsTheCodersContext) {
    Add(Script(u"Test.Plugin", u"Test Picture"));
    ASSERT_EQ(facade.ConfigurePluginFormats(context).Take(), 0);
    CPluginCoder* coder = GetPluginCoder();
    CComPtr<CHostExecutionContext> other(new CHostExecutionContext());
    auto second = Script(u"Other.Plugin", u"Other Picture");
    second->fields = u"OTH ";
    RegisterPlugin(other->Application().Commands(), second);
    ASSERT_EQ(facade.ConfigurePluginFormats(other).Take(), 0);
    EXPECT_EQ(GetPluginCoder(), coder);
    EXPECT_EQ(coder->ExecutionContext(), context.p);
    ASSERT_TRUE(facade.GetReadFormats()->Lock());
    EXPECT_NE(Registered(facade.GetReadFormats(), u"Other.Plugin", u".oth"), nullptr);
    facade.GetReadFormats()->Unlock();
}

TEST_F(PluginFormats, TheFacadeForwardsToTheCoderAndTerminationEndsIt) {
    Add(Script(u"Test.Plugin", u"Test Picture"));
    ASSERT_EQ(facade.ConfigurePluginFormats(context).Take(), 0);
    CComPtr<CHostExecutionContext> span(new CHostExecutionContext());
    // Set before the span starts, since InitPluginCmd takes the command value from the services of
    // the context it is given.
    span->Services().SetCommandValue(77);
    ASSERT_EQ(facade.InitPluginCmd(span).Take(), 0);
    EXPECT_EQ(GetPluginCoder()->PluginCommandContext(), span.p);
    EXPECT_EQ(GetPluginCoder()->CommandValue(), 77u);
    CComPtr<IParameterRepository> set(new CHostParameterSet());
    ASSERT_EQ(facade.SetPluginCmdParams(set).Take(), 0);
    IParameterRepository* answered = nullptr;
    ASSERT_EQ(facade.GetPluginCmdParams(&answered).Take(), 0);
    EXPECT_EQ(answered, set.p);
    // The getter hands out a reference of its own, which the caller must release.
    answered->Release();
    ASSERT_EQ(facade.ExitPluginCmd().Take(), 0);
    EXPECT_EQ(GetPluginCoder()->PluginCommandContext(), nullptr);
    EXPECT_EQ(GetPluginCoder()->CommandValue(), 0u);

    // Counted just before termination, so the next comparison shows that the coder held exactly
    // one reference to the context.
    const ULONG held = context->References();
    ASSERT_EQ(facade.TerminateFormats().Take(), 0);
    EXPECT_FALSE(IsPluginCoderAvailable());
    EXPECT_EQ(context->References(), held - 1);
    // The span's end already let its context go, which leaves the test's own reference.
    EXPECT_EQ(span->References(), 1u);
    // A second termination finds no coder and still answers 0, so callers need not keep track of
    // the first.
    ASSERT_EQ(facade.TerminateFormats().Take(), 0);
}

// A file nothing else recognises is asked of the plug-in commands, when the
// host permits it.
TEST_F(PluginFormats, IdentificationAsksThePluginThroughTheCoder) {
    auto script = Add(Script(u"Test.Plugin", u"Test Picture"));
    ASSERT_EQ(facade.ConfigurePluginFormats(context).Take(), 0);
    // The process id keeps test runs at the same time apart, and the extension belongs to no
    // configured format, so the name gives nothing away.
    const fs::path file = fs::temp_directory_path() / ("nexa-plugin-" + std::to_string(getpid()) + ".unknown");
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("no known signature", out);
    std::fclose(out);
    const std::u16string path = nexa::Utf8ToUtf16(file.string());
    ASSERT_TRUE(facade.GetReadFormats()->Lock());
    // The id is handed out at registration, so the test looks it up instead of assuming a number.
    const EQiroFileFormats plugin = ByExtension(facade.GetReadFormats(), u".tst");
    facade.GetReadFormats()->Unlock();
    EXPECT_EQ(facade.IdentifyFile(path.c_str(), QFF_NONE), plugin);
    // Forgets the question asked above; any call found afterwards would come from the refused
    // identification.
    script->calls.clear();
    context->Services().SetPluginPermissionFlags(0);
    EXPECT_EQ(facade.IdentifyFile(path.c_str(), QFF_NONE), QFF_NONE);
    EXPECT_EQ(script->calls, Calls{});
    fs::remove(file);
}

// The coder on its own, with one recording plug-in behind the host's manager.
class PluginCoder : public ::testing::Test {
protected:
    // The order matters: the coder must exist before it can be fetched, and it needs the execution
    // context before it can reach the host's commands.
    void SetUp() override {
        DestroyPluginCoder();
        context = new CHostExecutionContext();
        script = RegisterPlugin(context->Application().Commands(), Script(u"Test.Plugin", u"Test Picture"));
        ASSERT_EQ(CreatePluginCoder().Take(), 0);
        coder = GetPluginCoder();
        ASSERT_EQ(coder->SetExecutionContext(context).Take(), 0);
    }
    void TearDown() override { DestroyPluginCoder(); }
    CHostCommandManager& Commands() { return context->Application().Commands(); }

    // Runs a decode for its code alone; the image and the other outputs are dropped, and what the
    // plug-in saw is read from the script.
    QiroErrorCode Decode(const WCHAR* handle, const WCHAR* path, const SDibSpecs* specs = nullptr) {
        CRowIteratorBands image;
        uint16_t alphas = 9;
        QMMBlock block;
        int32_t resolution = 0;
        return coder->Decode(handle, path, image, alphas, block, resolution, specs, nullptr).Take();
    }
    QiroErrorCode Encode(const WCHAR* handle, const WCHAR* path) {
        CRowIteratorBands image;
        return coder->Encode(handle, path, image, 0, nullptr, 96, nullptr).Take();
    }
    // The reference is given back at once, so the pointer serves for comparison and must not be
    // called through. It stays valid as long as the coder or the test holds the set.
    IParameterRepository* HeldParameters() {
        IParameterRepository* held = nullptr;
        EXPECT_EQ(coder->GetPluginCmdParams(&held).Take(), 0);
        if (held) held->Release();
        return held;
    }

    CComPtr<CHostExecutionContext> context;
    std::shared_ptr<SPluginScript> script;
    CPluginCoder* coder = nullptr;
};

TEST_F(PluginCoder, EmptyPathsAnswerWithoutAskingTheHost) {
    bool found = true;
    EXPECT_EQ(coder->Identify(u"Test.Plugin", u"", found).Take(), 0);
    EXPECT_FALSE(found);
    SExternalImageInfo info;
    // The pattern still stands at the last byte afterwards: an empty path is refused before the
    // record is cleared.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(coder->GetInfo(u"Test.Plugin", u"", &info).Take(), QERR::EmptyPath);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[71], 0xAB);
    EXPECT_EQ(Decode(u"Test.Plugin", u""), QERR::InvalidArgument);
    // A null path is refused like an empty one. For both, GetInfo has its own code, EmptyPath,
    // while decoding and encoding answer InvalidArgument.
    EXPECT_EQ(Encode(u"Test.Plugin", nullptr), QERR::InvalidArgument);
    EXPECT_EQ(Commands().Counts().created, 0);
}

struct SRefusalCase {
    const char* name;
    // Spoils one thing before the requests run. The handle is passed by reference, so a case can
    // replace the identifier as well as change the script or the context.
    std::function<void(SPluginScript&, CHostExecutionContext&, const WCHAR*&)> arrange;
    QiroErrorCode expected;
};

class PluginCoderRefusal : public PluginCoder, public ::testing::WithParamInterface<SRefusalCase> {};

// Each refusal ends every question the same way, and lets every object go.
TEST_P(PluginCoderRefusal, EndsEveryRequest) {
    const WCHAR* handle = u"Test.Plugin";
    GetParam().arrange(*script, *context, handle);
    // Counted after the case has made its changes, so a difference at the end can come only from
    // the four refused requests.
    const ULONG held = context->References();
    SExternalImageInfo info{};
    uint8_t block[32] = {};
    EXPECT_EQ(coder->GetInfo(handle, u"a.tst", &info).Take(), GetParam().expected);
    EXPECT_EQ(coder->Prep(handle, reinterpret_cast<SFormatCapabilities*>(block)).Take(), GetParam().expected);
    EXPECT_EQ(Decode(handle, u"a.tst"), GetParam().expected);
    EXPECT_EQ(Encode(handle, u"a.tst"), GetParam().expected);
    EXPECT_EQ(script->live, 0);
    EXPECT_EQ(context->References(), held);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PluginCoderRefusal,
    ::testing::Values(
        SRefusalCase{"UnknownIdentifier", [](SPluginScript&, CHostExecutionContext&, const WCHAR*& h) { h = u"Nobody"; },
                     QERR::NoDocument},
        SRefusalCase{"EmptyIdentifier", [](SPluginScript&, CHostExecutionContext&, const WCHAR*& h) { h = u""; },
                     QERR::InvalidArgument},
        SRefusalCase{"NoPluginFormat", [](SPluginScript& s, CHostExecutionContext&, const WCHAR*&) { s.offersFormat = false; },
                     QERR::MissingHostInterface},
        SRefusalCase{"NoCommandHost",
                     [](SPluginScript&, CHostExecutionContext& c, const WCHAR*&) { c.Application().SetWithCommandHost(false); },
                     QERR::MissingObject}),
    [](const ::testing::TestParamInfo<SRefusalCase>& info) { return std::string(info.param.name); });

TEST_F(PluginCoder, InformationIsClearedThenFilledAtItsOffsets) {
    script->fillInfo = [](SExternalImageInfo& info) {
        info.dimensionsGiven = 1;
        info.width = 640;
        info.height = 480;
        info.resolutionGiven = 1;
        info.resolution = 300.0;
        info.resolutionUnit = 1;
    };
    // A raw buffer the size of the record lets the test check the layout by offset, padding
    // included. Its pattern shows which bytes were really cleared.
    uint8_t bytes[72];
    std::memset(bytes, 0xAB, sizeof bytes);
    ASSERT_EQ(coder->GetInfo(u"Test.Plugin", u"a.tst", reinterpret_cast<SExternalImageInfo*>(bytes)).Take(), 0);
    // The second argument gives the type to read and its value is overwritten. Copying the bytes
    // avoids reading through a pointer of the wrong type.
    auto at = [&](size_t offset, auto value) {
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(bytes[36], 1);
    EXPECT_EQ(at(40, int32_t()), 640);
    EXPECT_EQ(at(44, int32_t()), 480);
    EXPECT_EQ(bytes[48], 1);
    // The double starts at 56, on an eight-byte boundary, although the flag before it takes one
    // byte at 48.
    EXPECT_EQ(at(56, double()), 300.0);
    EXPECT_EQ(at(64, uint32_t()), 1u);
    // Every byte the plug-in left is zero, the reserved ones and the tail included.
    for (size_t offset : {0, 4, 8, 10, 12, 14, 16, 18, 20, 24, 28, 29, 30, 32, 49, 68, 71})
        EXPECT_EQ(bytes[offset], 0) << offset;
    EXPECT_EQ(script->calls, Calls{"GetInfo"});
}

TEST_F(PluginCoder, IdentificationNeedsThePermissionBit) {
    bool found = false;
    // Every permission but this one is granted, which shows that no other bit can stand in for it.
    // The second half grants this bit alone.
    context->Services().SetPluginPermissionFlags(~kPluginIdentifyPermitted);
    EXPECT_EQ(coder->Identify(u"Test.Plugin", u"a.tst", found).Take(), 0);
    EXPECT_FALSE(found);
    // Without permission the host is not even asked to create the command; the answer is a plain
    // "not found", not an error.
    EXPECT_EQ(Commands().Counts().created, 0);
    context->Services().SetPluginPermissionFlags(kPluginIdentifyPermitted);
    EXPECT_EQ(coder->Identify(u"Test.Plugin", u"a.tst", found).Take(), 0);
    EXPECT_TRUE(found);
    script->identifies = false;
    EXPECT_EQ(coder->Identify(u"Test.Plugin", u"a.tst", found).Take(), 0);
    // The flag was true from the call before, so the coder must write a refusal and not merely
    // leave the flag alone.
    EXPECT_FALSE(found);
    EXPECT_EQ(script->live, 0);
}

TEST_F(PluginCoder, CapabilitiesArePresetAndReservedBytesKept) {
    uint8_t block[32];
    std::memset(block, 0xEE, sizeof block);
    ASSERT_EQ(coder->Prep(u"Test.Plugin", reinterpret_cast<SFormatCapabilities*>(block)).Take(), 0);
    // The coder sets the fields one by one: bytes 5 to 7, 9 to 11 and 21 to 23 keep the caller's
    // 0xEE. Byte 8 is preset to 1 and the others to 0. Clearing the whole block at once would fail
    // here.
    const uint8_t expected[32] = {0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 1, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(block, expected, sizeof block), 0);
    // What the plug-in writes stays.
    script->fillCapabilities = [](uint8_t* bytes) { bytes[4] = 1; bytes[12] = 0x10; };
    ASSERT_EQ(coder->Prep(u"Test.Plugin", reinterpret_cast<SFormatCapabilities*>(block)).Take(), 0);
    EXPECT_EQ(block[4], 1);
    EXPECT_EQ(block[12], 0x10);
    EXPECT_EQ(coder->Prep(u"Test.Plugin", nullptr).Take(), QERR::InvalidArgument);
}

// The fitting asks the coder, and the plug-in's block decides depth and size.
TEST_F(PluginCoder, TheFittingTakesThePluginsCapabilities) {
    // The plug-in admits one depth and a largest size of 4 x 3, written at offset 12. The 8 x 6
    // colour source must therefore change in both ways, to 4 x 3 in 8-bit grey.
    script->fillCapabilities = [](uint8_t* bytes) {
        bytes[3] = 1;  // 8-bit grey only
        const int32_t largest[2] = {4, 3};
        std::memcpy(bytes + 12, largest, sizeof largest);
    };
    preptest::CPrepList list;
    const CRowIteratorBands source = preptest::MakeImage(eQPF_24BitRGB, 8, 6);
    // The record takes a pointer to writable text, so the handle is an array and not a literal. It
    // must outlive the record.
    WCHAR handle[] = u"Test.Plugin";
    FMTDATA_LIST record{};
    record.handle = handle;
    CRowIteratorBands result;
    preptest::CQuestionRecorder user;
    ASSERT_EQ(list.PrepExternalFormat(true, false, &record, source, result, 0, nullptr).Take(), 0);
    ASSERT_TRUE(result.IsAttached());
    EXPECT_EQ(result.GetPixelFormat(), eQPF_8BitGrey);
    EXPECT_EQ(result.GetWidth(), 4);
    EXPECT_EQ(result.GetHeight(), 3);
    // One question for a depth and a size change together.
    EXPECT_EQ(user.questions, std::vector<std::u16string>{preptest::QuestionText({55})});
    EXPECT_EQ(script->calls, Calls{"GetCapabilities"});

    // A plug-in that leaves the block alone takes no depth: the fitting refuses.
    script->fillCapabilities = nullptr;
    CRowIteratorBands refused;
    EXPECT_EQ(list.PrepExternalFormat(false, false, &record, source, refused, 0, nullptr).Take(),
              QERR::InvalidArgument);
    // A refusal must leave the result without an image, so a caller that ignores the code cannot
    // take the source for a fitted picture.
    EXPECT_FALSE(refused.IsAttached());
}

TEST_F(PluginCoder, DecodeAndEncodeRunTheCommandInTheirOrder) {
    const SDibSpecs sized{SDibSpecs::kSize, 320, 200, 24, 0};
    ASSERT_EQ(Decode(u"Test.Plugin", u"a.tst", &sized), 0);
    // Decoding fetches the image after the run, because the command produces it. Encoding, further
    // down, hands the image over before the run, because the command consumes it.
    EXPECT_EQ(script->calls, (Calls{"PrepareDecode", "Run", "Decode"}));
    EXPECT_EQ(script->width, 320u);
    EXPECT_EQ(script->height, 200u);
    // Without a plug-in command span each run has a new command context.
    EXPECT_EQ(Commands().Counts().contextsMade, 1);
    EXPECT_NE(Commands().Counts().lastRunContext, context.p);

    // The structure's own size field decides whether it is believed. With 12 in place of kSize the
    // decode still succeeds, but the plug-in is given 0 x 0 instead of 320 x 200.
    const SDibSpecs wrongSize{12, 320, 200, 24, 0};
    ASSERT_EQ(Decode(u"Test.Plugin", u"a.tst", &wrongSize), 0);
    EXPECT_EQ(script->width, 0u);
    EXPECT_EQ(script->height, 0u);

    script->calls.clear();
    ASSERT_EQ(Encode(u"Test.Plugin", u"a.tst"), 0);
    EXPECT_EQ(script->calls, (Calls{"PrepareEncode", "Encode", "Run"}));
    EXPECT_EQ(script->live, 0);
}

TEST_F(PluginCoder, APluginCommandSpanUsesItsContextAndCommandValue) {
    // Built on the fixture's context, so the command value set on that context's services can be
    // reached through it.
    CComPtr<ICommandExecutionContext> span(new CHostCommandContext(context));
    context->Services().SetCommandValue(0x5A5A);
    ASSERT_EQ(coder->InitPluginCmd(span).Take(), 0);
    ASSERT_EQ(Decode(u"Test.Plugin", u"a.tst"), 0);
    EXPECT_EQ(Commands().Counts().lastRunContext, span.p);
    EXPECT_EQ(Commands().Counts().lastCommandValue, 0x5A5Au);
    // The run used the span's context, so none had to be made. Once the span has ended, runs carry
    // the command value 0 again.
    EXPECT_EQ(Commands().Counts().contextsMade, 0);
    ASSERT_EQ(coder->ExitPluginCmd().Take(), 0);
    ASSERT_EQ(Encode(u"Test.Plugin", u"a.tst"), 0);
    EXPECT_EQ(Commands().Counts().lastCommandValue, 0u);
    EXPECT_EQ(coder->PluginCommandContext(), nullptr);
}

TEST_F(PluginCoder, ContextsThatCannotBeHad) {
    Commands().SetRefuseContexts(true);
    // The plug-in itself is available; it is the new command context, needed for a run outside a
    // span, that the manager refuses.
    EXPECT_EQ(Decode(u"Test.Plugin", u"a.tst"), QERR::MissingObject);
    Commands().SetRefuseContexts(false);
    // A new coder has no execution context yet, a state the fixture's own coder is already past.
    DestroyPluginCoder();
    ASSERT_EQ(CreatePluginCoder().Take(), 0);
    coder = GetPluginCoder();
    // Starts out set, so the null afterwards shows that a failing call clears the pointer. No
    // reference is taken here, so none is lost.
    ICommandExecutionContext* out = context;
    EXPECT_EQ(coder->GetCommandContext(&out, false).Take(), QERR::MissingObject);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(coder->GetCommandContext(nullptr, false).Take(), QERR::InvalidArgument);
    EXPECT_EQ(coder->SetExecutionContext(nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(coder->InitPluginCmd(nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(coder->GetPluginCmdParams(nullptr).Take(), QERR::InvalidArgument);
    ICommandManager* manager = nullptr;
    EXPECT_EQ(coder->GetHostObject(nullptr, &manager).Take(), QERR::InvalidArgument);
    EXPECT_EQ(coder->GetHostObject(context, nullptr).Take(), QERR::InvalidArgument);
}

TEST_F(PluginCoder, TheParameterSetTravelsThroughParameter10000) {
    CComPtr<CHostParameterSet> mine(new CHostParameterSet());
    ASSERT_EQ(coder->SetPluginCmdParams(mine).Take(), 0);
    ASSERT_EQ(Decode(u"Test.Plugin", u"a.tst"), 0);
    // The cast goes by way of IParameterRepository to settle which IUnknown of the object is
    // meant, since both sides are compared as addresses.
    EXPECT_EQ(script->seenParameter, static_cast<IUnknown*>(static_cast<IParameterRepository*>(mine.p)));
    // The command left nothing new: the set it was given comes back.
    EXPECT_EQ(HeldParameters(), static_cast<IParameterRepository*>(mine.p));

    script->leave = SPluginScript::ELeave::NewSet;
    ASSERT_EQ(Encode(u"Test.Plugin", u"a.tst"), 0);
    // The set the command left behind replaces the held one. The old set is let go, which leaves
    // the test's own reference on it.
    EXPECT_EQ(HeldParameters(), script->left.p);
    EXPECT_EQ(mine->References(), 1u);

    ASSERT_EQ(coder->InitPluginCmd(context).Take(), 0);
    // Starting a span drops the set held so far, so parameters from an earlier command do not leak
    // into the new one.
    EXPECT_EQ(HeldParameters(), nullptr);
}

struct SUnreadableCase {
    const char* name;
    // Whether a set can be read back from the command; the leave field says what the command puts
    // there.
    bool readableSet;
    SPluginScript::ELeave leave;
};

class PluginCoderParameters : public PluginCoder, public ::testing::WithParamInterface<SUnreadableCase> {};

// A set that cannot be read back, or something that is not a set, gives 123
// and the held set stays.
TEST_P(PluginCoderParameters, UnreadableLeftoversKeepTheHeldSet) {
    script->spec.readableParameters = GetParam().readableSet;
    script->leave = GetParam().leave;
    CComPtr<IParameterRepository> mine(new CHostParameterSet());
    ASSERT_EQ(coder->SetPluginCmdParams(mine).Take(), 0);
    EXPECT_EQ(Decode(u"Test.Plugin", u"a.tst"), QERR::NoParameterSet);
    EXPECT_EQ(Encode(u"Test.Plugin", u"a.tst"), QERR::NoParameterSet);
    // The failure must not cost the caller the parameters: the coder replaces its set only after
    // it has read a new one.
    EXPECT_EQ(HeldParameters(), mine.p);
    EXPECT_EQ(script->live, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, PluginCoderParameters,
    ::testing::Values(SUnreadableCase{"SetWithoutReader", false, SPluginScript::ELeave::NewSet},
                      SUnreadableCase{"NotASet", true, SPluginScript::ELeave::NotASet}),
    [](const ::testing::TestParamInfo<SUnreadableCase>& info) { return std::string(info.param.name); });

TEST_F(PluginCoder, ACommandWithoutParametersGives123) {
    script->spec.hasParameters = false;
    EXPECT_EQ(Decode(u"Test.Plugin", u"a.tst"), QERR::NoParameterSet);
    EXPECT_EQ(Encode(u"Test.Plugin", u"a.tst"), QERR::NoParameterSet);
    // The parameters are looked for before the plug-in is prepared, so a command without them is
    // refused before it has done any work.
    EXPECT_EQ(script->calls, Calls{});
}

}  // namespace
