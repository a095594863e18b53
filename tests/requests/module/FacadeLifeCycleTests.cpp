// The facade's life: singleton, start-up with and without a hook, and the
// image-formats modules it loads.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "requests/DispatchDoubles.h"
#include "AutoPreserveFile.h"
#include "FacadeTestSupport.h"
#include "FileUtility.h"
#include "IFileNmFmt.h"
#include "IGradientDecoder.h"
#include "IGradientEncoder.h"
#include "QFFStrings.h"
#include "HostAppHook.h"
#include "HostExecutionContext.h"
#include "QColorRef.h"
#include "requests/TestCodecLog.h"
#include "XMPMetadataLib.h"
#include "afxwin.h"
#include "nexa_platform.h"
#include "winbase.h"
#include "imaging/codec/GdiplusCodec.h"

namespace fs = std::filesystem;

// Found by the test image-formats module in this process.
extern "C" __attribute__((visibility("default"))) STestCodecLog g_requestsTestCodecLog;
// The definition stays outside the unnamed namespace and takes C linkage and default visibility
// from the declaration above. Otherwise the name would be mangled or kept local, and a module
// loaded at run time could not resolve it to this one object.
STestCodecLog g_requestsTestCodecLog;

namespace {

// A null codec makes the cast null too, so a true result also proves that there is a codec.
bool IsBuiltIn(IImageCodec* codec) { return dynamic_cast<CGdiplusCodec*>(codec) != nullptr; }

// The base fixture builds the folders and deletes the singleton afterwards. It knows nothing of
// instances made with CreateInstance, so a test that makes one must release it before it ends.
class FacadeTest : public FacadeFolderTest {
protected:
    void SetUp() override {
        FacadeFolderTest::SetUp();
        // The log is one object for the whole process, so it starts from zero for each test; exact
        // counts such as exports == 1 depend on that.
        g_requestsTestCodecLog = STestCodecLog();
    }

    // The module's codec class is not declared here, so it is recognised by the class name it
    // reports. The cast goes sideways from the codec interface to the naming interface, and a null
    // codec or one without that interface gives false.
    static bool IsTestModuleCodec(IImageCodec* codec) {
        auto* extensions = dynamic_cast<VUnknownImplementationExtensions*>(codec);
        return extensions && std::u16string(extensions->GetClassName()) == u"CTestModuleCodec";
    }
};

}  // namespace

// Covers both ways to get a facade: the shared one, which throws when asked for before it is
// created, and a reference-counted one that exists beside it. CreateSingleton(false) gives an
// object without a user interface, while CreateInstance gives one with it.
TEST_F(FacadeTest, SingletonAndSeparateInstance) {
    EXPECT_FALSE(CFileUtility::InstanceExists());
    // The exception is caught by hand because the code it carries matters, not just that something
    // was thrown.
    try {
        CFileUtility::Instance();
        ADD_FAILURE() << "no instance yet";
    } catch (const CQException& e) {
        EXPECT_EQ(e.GetErrorCode(), QERR::MissingObject);
    }
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    ASSERT_TRUE(CFileUtility::InstanceExists());
    EXPECT_FALSE(CFileUtility::Instance().HasUserInterface());

    EXPECT_EQ(CFileUtility::CreateInstance(nullptr), E_POINTER);
    IFileUtility* separate = nullptr;
    ASSERT_EQ(CFileUtility::CreateInstance(&separate), S_OK);
    ASSERT_NE(separate, nullptr);
    EXPECT_NE(static_cast<IFileUtility*>(&CFileUtility::Instance()), separate);
    EXPECT_TRUE(static_cast<CFileUtility*>(separate)->HasUserInterface());
    IFileUtility* asked = nullptr;
    ASSERT_EQ(separate->QueryInterface(IID_IFileUtility, reinterpret_cast<void**>(&asked)), S_OK);
    EXPECT_EQ(asked, separate);
    // QueryInterface added a reference, taking the count from 1 to 2. This gives it back, so that
    // the next Release can return 0.
    asked->Release();
    EXPECT_EQ(separate->Release(), 0u);

    // TearDown calls DeleteSingleton again, so the call has to work when no instance is left.
    CFileUtility::DeleteSingleton();
    EXPECT_FALSE(CFileUtility::InstanceExists());
}

// Without a hook the call is refused before anything is set: there is no codec, not even the
// built-in one, and the read formats have no hook.
TEST_F(FacadeTest, InitializeWithoutAHookDoesNothing) {
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    CFileUtility& facade = CFileUtility::Instance();
    EXPECT_EQ(facade.Initialize(nullptr, nullptr, nullptr, nullptr, nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(facade.GetImageCodec(), nullptr);
    EXPECT_EQ(facade.GetReadFormats()->GetAppHook(), nullptr);
}

TEST_F(FacadeTest, WithoutAnImageFormatsModuleTheBuiltInCodecServes) {
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    CFileUtility& facade = CFileUtility::Instance();
    CComPtr<CHostExecutionContext> context(new CHostExecutionContext());
    // Counts are compared with a baseline, so the test does not depend on how many references a
    // new context starts with. The facade takes exactly one and drops it when it is deleted.
    const ULONG held = context->References();
    // The start count is static and so shared by the whole process; only its change is meaningful
    // here: one up on Initialize and back down on deletion.
    const int metadataStarts = CXMPMetadataLib::StartCount();
    ASSERT_EQ(facade.Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take(), 0);
    EXPECT_TRUE(IsBuiltIn(facade.GetImageCodec()));
    EXPECT_EQ(facade.GetImageFormatsModule(), nullptr);
    EXPECT_EQ(facade.GetReadFormats()->GetImageCodec(), facade.GetImageCodec());
    EXPECT_EQ(facade.GetWriteFormats()->GetAppHook(), &hook);
    EXPECT_EQ(context->References(), held + 1);
    EXPECT_EQ(CXMPMetadataLib::StartCount(), metadataStarts + 1);

    CFileUtility::DeleteSingleton();
    EXPECT_EQ(context->References(), held);
    EXPECT_EQ(CXMPMetadataLib::StartCount(), metadataStarts);
}

namespace {
// Whether a trace line holds the text.
bool Traced(const char16_t* text) {
    // This is a substring search. A text ending in a newline also pins the end of the message,
    // while one without it matches longer messages too.
    for (const std::u16string& line : nexa::DebugOutputLines())
        if (line.find(text) != std::u16string::npos) return true;
    return false;
}
}  // namespace

TEST_F(FacadeTest, ModuleCodecIsUsedStartedOnceAndLetGoOnce) {
    // Tracing on for the process, to see the start-up and shut-down lines.
    HANDLE traceSwitch = CreateEventW(nullptr, TRUE, TRUE, u"LUM_OUTPUT_DEBUG_ENABLE");
    // Lines left by earlier tests would satisfy the searches below, so the record is emptied
    // first.
    nexa::ClearDebugOutput();
    // The copy must be in place before Initialize, which is when the codec is chosen.
    Place("Good", m_module, "NexaImageFormats");
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    CFileUtility& facade = CFileUtility::Instance();
    ASSERT_EQ(facade.Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
    EXPECT_NE(facade.GetImageFormatsModule(), nullptr);
    EXPECT_TRUE(IsTestModuleCodec(facade.GetImageCodec()));
    EXPECT_EQ(g_requestsTestCodecLog.exports, 1);
    EXPECT_EQ(g_requestsTestCodecLog.initialized, 1);
    EXPECT_TRUE(Traced(u"CFileUtility::CreateImageCodec\n"));

    g_requestsTestCodecLog.shutdownResult = QERR::SaveFailed;  // a failing shut-down lets go all the same
    EXPECT_EQ(facade.TerminateFormats().Take(), 0);
    // These counts can still be read after the module is let go because the log lives in the test
    // process and not in the module.
    EXPECT_EQ(g_requestsTestCodecLog.shutdowns, 1);
    EXPECT_EQ(g_requestsTestCodecLog.released, 1);
    EXPECT_EQ(g_requestsTestCodecLog.unloaded, 1);
    EXPECT_EQ(facade.GetImageCodec(), nullptr);
    EXPECT_EQ(facade.GetReadFormats()->GetImageCodec(), nullptr);
    EXPECT_TRUE(Traced(u"CFileUtility::m_spImageCodec->Shutdown\n"));
    EXPECT_TRUE(Traced(u"CFileUtility::TerminateFormat\n"));

    // Emptying the trace again lets the second TerminateFormats be judged alone: it succeeds,
    // leaves the counts at 1 and writes no terminate line.
    nexa::ClearDebugOutput();
    EXPECT_EQ(facade.TerminateFormats().Take(), 0);
    EXPECT_EQ(g_requestsTestCodecLog.shutdowns, 1);
    EXPECT_EQ(g_requestsTestCodecLog.unloaded, 1);
    EXPECT_FALSE(Traced(u"CFileUtility::TerminateFormat"));
    // A named event lasts as long as a handle to it is open, so closing this one ends the tracing
    // switch.
    CloseHandle(traceSwitch);
}

// Only the second name exists in the folder, so a module codec here shows that the search went on
// after finding nothing under the first.
TEST_F(FacadeTest, SecondModuleNameIsTriedWhenTheFirstIsMissing) {
    Place("Good", m_module, "NexaImageFormatsLUM");
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    ASSERT_EQ(CFileUtility::Instance().Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
    EXPECT_TRUE(IsTestModuleCodec(CFileUtility::Instance().GetImageCodec()));
}

TEST_F(FacadeTest, AModuleThatDoesNotLoadGivesWayToTheNextName) {
    // The file exists under the first name but is plain text, so the loader rejects it. That is a
    // different path from a missing file, and the file stays there for both rounds.
    std::ofstream(m_module / "NexaImageFormats.so") << "not a module";
    // Round one has only the bad file and ends with the built-in codec and no module. Round two
    // adds a good module under the second name, which must be reached past the bad one. The checks
    // compare with the loop variable, so one set serves both outcomes.
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "second name present" : "neither loads");
        if (second) Place("Good", m_module, "NexaImageFormatsLUM");
        // With the user interface off this module's folder is searched.
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        CFileUtility& instance = CFileUtility::Instance();
        EXPECT_EQ(instance.Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        EXPECT_EQ(instance.GetImageFormatsModule() != nullptr, second);
        EXPECT_EQ(IsTestModuleCodec(instance.GetImageCodec()), second);
        EXPECT_EQ(IsBuiltIn(instance.GetImageCodec()), !second);
        // The next round needs a facade that has not yet chosen its codec.
        CFileUtility::DeleteSingleton();
    }
}

// Initialize can return an error and still leave a working facade: the failed export is reported,
// but the codec, hook, context and metadata library are all set up. A non-zero result therefore
// does not mean that nothing was started.
TEST_F(FacadeTest, FailingExportStillInitializesEverythingWithTheBuiltInCodec) {
    Place("Failing", m_module, "NexaImageFormats");
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    CFileUtility& facade = CFileUtility::Instance();
    CComPtr<CHostExecutionContext> context(new CHostExecutionContext());
    const int metadataStarts = CXMPMetadataLib::StartCount();
    EXPECT_EQ(facade.Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take(), QERR::MissingObject);
    // The module's codec was handed back; the built-in one serves and was started.
    EXPECT_EQ(g_requestsTestCodecLog.released, 1);
    EXPECT_TRUE(IsBuiltIn(facade.GetImageCodec()));
    // The read formats must hold the codec that serves now, not the one already handed back to the
    // module.
    EXPECT_EQ(facade.GetReadFormats()->GetImageCodec(), facade.GetImageCodec());
    EXPECT_EQ(facade.GetWriteFormats()->GetAppHook(), &hook);
    EXPECT_EQ(facade.GetExecutionContext(), context.p);
    EXPECT_EQ(CXMPMetadataLib::StartCount(), metadataStarts + 1);
}

// Instances from CreateInstance have the user interface on, which changes the folders searched. A
// fresh instance is used for each arrangement because the codec is chosen in Initialize.
TEST_F(FacadeTest, WithTheUserInterfaceTheExecutablesFolderServes) {
    Place("Good", m_module, "NexaImageFormats");
    // The executable is made to appear in m_root/a/b/c/d, so m_root, where this developer folder
    // hangs, is four levels above it. Both copies are decoys for the first instance, which must
    // load neither.
    Place("Good", m_root / "RaridoVozu" / "Bin" / "x64" / "Release", "NexaImageFormats");
    // Neither this module's folder nor the developer folder by default.
    {
        IFileUtility* separate = nullptr;
        ASSERT_EQ(CFileUtility::CreateInstance(&separate), S_OK);
        ASSERT_EQ(separate->Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        EXPECT_EQ(static_cast<CFileUtility*>(separate)->GetImageFormatsModule(), nullptr);
        separate->Release();
    }
    // The developer folder when the setting asks for it.
    setenv("NEXA_ALLOW_DEV_FOLDER", "1", 1);
    {
        IFileUtility* separate = nullptr;
        ASSERT_EQ(CFileUtility::CreateInstance(&separate), S_OK);
        ASSERT_EQ(separate->Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        EXPECT_TRUE(IsTestModuleCodec(static_cast<CFileUtility*>(separate)->GetImageCodec()));
        separate->Release();
    }
    // The setting goes before the last case, so that the developer copy cannot be what serves
    // there. TearDown clears it as well, in case an assertion ends the test early.
    unsetenv("NEXA_ALLOW_DEV_FOLDER");
    Place("Good", m_executable, "NexaImageFormats");
    IFileUtility* separate = nullptr;
    ASSERT_EQ(CFileUtility::CreateInstance(&separate), S_OK);
    ASSERT_EQ(separate->Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
    EXPECT_TRUE(IsTestModuleCodec(static_cast<CFileUtility*>(separate)->GetImageCodec()));
    separate->Release();
    // Two of the three instances loaded a module; each load must be matched by an unload once its
    // facade is released.
    EXPECT_EQ(g_requestsTestCodecLog.unloaded, g_requestsTestCodecLog.exports);
}

// The rectangle and the first flag are one state seen through two pairs of calls, so a change made
// through either shows in the other. Scale, the two integers and the second flag belong to the raw
// parameters alone.
TEST_F(FacadeTest, RawParametersShareThePlacement) {
    CFileUtility facade(false);
    // The starting values differ from the expected defaults, so a call that left its outputs
    // untouched would fail the checks. The second flag is the one whose default is true.
    double scale = 1;
    int a = 1, b = 1;
    SQRECT rect{1, 2, 3, 4};
    bool flag1 = true, flag2 = false;
    ASSERT_EQ(facade.GetRawParameters(scale, a, b, rect, flag1, flag2).Take(), 0);
    EXPECT_EQ(scale, 0.0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    const SQRECT zero{};
    EXPECT_EQ(std::memcmp(&rect, &zero, sizeof rect), 0);
    EXPECT_FALSE(flag1);
    EXPECT_TRUE(flag2);

    SQRECT placed{10, 20, 30, 40};
    bool placedFlag = true;
    ASSERT_EQ(facade.SetPlacement(placed, placedFlag).Take(), 0);
    ASSERT_EQ(facade.GetRawParameters(scale, a, b, rect, flag1, flag2).Take(), 0);
    EXPECT_EQ(std::memcmp(&rect, &placed, sizeof rect), 0);
    EXPECT_TRUE(flag1);

    // Now the other direction: values set as raw parameters are read back through GetPlacement,
    // which must return the rectangle 5, 6, 7, 8 and a false flag in place of the earlier
    // placement.
    double newScale = 2.5;
    int valueA = 7, valueB = 9;
    SQRECT rawRect{5, 6, 7, 8};
    bool rawFlag1 = false, rawFlag2 = false;
    ASSERT_EQ(facade.SetRawParameters(newScale, valueA, valueB, rawRect, rawFlag1, rawFlag2).Take(), 0);
    ASSERT_EQ(facade.GetRawParameters(scale, a, b, rect, flag1, flag2).Take(), 0);
    EXPECT_EQ(scale, 2.5);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    EXPECT_FALSE(flag2);
    SQRECT back{};
    bool backFlag = true;
    ASSERT_EQ(facade.GetPlacement(back, backFlag).Take(), 0);
    EXPECT_EQ(std::memcmp(&back, &rawRect, sizeof back), 0);
    EXPECT_FALSE(backFlag);
}

// Each call hands out a new object holding the caller's one reference.
TEST_F(FacadeTest, GradientObjectsComeWithOneReference) {
    CFileUtility facade(false);
    IGradientDecoder* decoder = nullptr;
    IGradientEncoder* encoder = nullptr;
    ASSERT_EQ(facade.GetGradientDecoder(&decoder).Take(), 0);
    ASSERT_EQ(facade.GetGradientEncoder(&encoder).Take(), 0);
    IGradientDecoder* second = nullptr;
    ASSERT_EQ(facade.GetGradientDecoder(&second).Take(), 0);
    EXPECT_NE(second, decoder);
    void* asked = nullptr;
    EXPECT_EQ(encoder->QueryInterface(IID_IGradientEncoder, &asked), S_OK);
    EXPECT_EQ(asked, encoder);
    EXPECT_EQ(encoder->QueryInterface(IID_IGradientDecoder, &asked), E_NOINTERFACE);
    // The successful QueryInterface raised the count from 1 to 2 and the refused one added
    // nothing, so two releases return 1 and then 0.
    EXPECT_EQ(encoder->Release(), 1u);
    EXPECT_EQ(encoder->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
    CGradientList none;
    // The decoder still works after the other objects are gone, so it does not depend on them.
    EXPECT_EQ(decoder->GetAllGradients(none).Take(), 0);
    EXPECT_EQ(decoder->Release(), 0u);
}

TEST_F(FacadeTest, SmallOperationsAndNullOutPointers) {
    CFileUtility facade(false);
    WCHAR text[202];
    // Filling the buffer with a visible character means the text reads back correctly only if the
    // call writes its own terminator.
    std::fill(std::begin(text), std::end(text), u'x');
    // An unknown format is not an error here: the call succeeds and supplies a fallback text.
    EXPECT_EQ(facade.GetFormatDesc(EQiroFileFormats(999), text).Take(), 0);
    EXPECT_EQ(std::u16string(text), u"Unknown file format");
    EXPECT_EQ(facade.GetFormatDesc(QFF_JPG, nullptr).Take(), QERR::InvalidArgument);
    // A null first argument cannot convert to the format enum, so this picks the overload that
    // takes a description record and encode parameters.
    EXPECT_EQ(facade.GetFormatDesc(nullptr, nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(facade.GetFileNameFormatter(nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(facade.GetGradientDecoder(nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(facade.GetGradientEncoder(nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(facade.GetAutoPreserveFile(u"x", nullptr, false).Take(), QERR::InvalidArgument);
    // The host owns what it is handed; a file that is not there is no error.
    CAutoPreserveFile* preserve = nullptr;
    EXPECT_EQ(facade.GetAutoPreserveFile(u"/nonexistent/x.png", &preserve, true).Take(), 0);
    ASSERT_NE(preserve, nullptr);
    EXPECT_FALSE(preserve->OriginalExists());
    EXPECT_FALSE(preserve->CanPreserve(false));
    delete preserve;
    EXPECT_EQ(facade.GetPluginCmdParams(nullptr).Take(), QERR::InvalidArgument);
    // A non-null pointer of the wrong kind, never dereferenced, that only serves to show the call
    // overwrites it with null.
    IParameterRepository* parameters = reinterpret_cast<IParameterRepository*>(&facade);
    EXPECT_EQ(facade.GetPluginCmdParams(&parameters).Take(), 0);
    EXPECT_EQ(parameters, nullptr);
    EXPECT_EQ(facade.InitPluginCmd(nullptr).Take(), 0);
    EXPECT_EQ(facade.ExitPluginCmd().Take(), 0);
    EXPECT_FALSE(facade.IsRawActive());
    // Neither Initialize nor ConfigureFormats has run on this facade, and JPEG is then reported as
    // not readable.
    EXPECT_FALSE(facade.GetFormatReadSupport(QFF_JPG));
    facade.SetVKRJsonPath(u"D:\\raw.json");
    EXPECT_EQ(facade.GetVKRJsonPath().Str(), u"D:\\raw.json");
    facade.ResetVKRJsonPath();
    EXPECT_TRUE(facade.GetVKRJsonPath().IsEmpty());
    EXPECT_EQ(facade.SetCurrentLanguage(ECurrentLanguage(3)).Take(), 0);
    EXPECT_EQ(facade.GetCurrentLanguage(), ECurrentLanguage(3));
    bool autoRotate = true;
    EXPECT_EQ(facade.GetAutoRotatePreference(autoRotate).Take(), 0);
    EXPECT_FALSE(autoRotate);
}

// The text is built too long on purpose: 25 + 45 = 70 characters of description and 16 extensions
// of 10 characters each, 230 in all, for a field of 202 including the terminator.
TEST_F(FacadeTest, FormatDescriptionFromAListFitsItsField) {
    CFileUtility facade(false);
    CFileFormat& read = *facade.GetReadFormats();
    ASSERT_EQ(read.InitializeList().Take(), 0);
    std::u16string extensions;
    for (int i = 0; i < 16; ++i) extensions += u".extn" + std::u16string(4, char16_t(u'a' + i)) + u";";
    const std::u16string description = u"A format with a long list" + std::u16string(45, u'.');
    ASSERT_EQ(read.AddFormat(EQiroFileFormats(900), FFMT_TYPE_STANDARD, FFMT_SUPPORT_READ, false, false,
                             description.c_str(), u"", extensions.c_str(), u"", nullptr, false)
                  .Take(),
              0);
    // Eight extra characters behind the field act as a guard. A full field is 201 characters plus
    // the terminator at index 201, so index 202 must keep its filler.
    WCHAR text[202 + 8];
    std::fill(std::begin(text), std::end(text), u'#');
    ASSERT_EQ(facade.GetFormatDesc(EQiroFileFormats(900), text).Take(), 0);
    EXPECT_EQ(wcslen16(text), 201u);
    EXPECT_EQ(text[202], u'#');  // nothing past the field
    EXPECT_EQ(std::u16string(text).substr(0, 25), u"A format with a long list");
    read.Reset();
}

// A Release that returns 0 shows that the caller held the only reference and the facade kept none.
TEST_F(FacadeTest, FileNameFormatterIsHandedOutWithOneReference) {
    CFileUtility facade(false);
    IFileNmFmt* formatter = nullptr;
    ASSERT_EQ(facade.GetFileNameFormatter(&formatter).Take(), 0);
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(formatter->Release(), 0u);
}

// Three outcomes: JPEG is described without the list, 901 is known only from the entry added here
// and sets fromList, and 902 is in neither place and is refused.
TEST_F(FacadeTest, FormatDescriptionRecordFromTheLibraryOrAList) {
    CFileUtility facade(false);
    CFileFormat& write = *facade.GetWriteFormats();
    ASSERT_EQ(write.InitializeList().Take(), 0);
    ASSERT_EQ(write.AddFormat(EQiroFileFormats(901), FFMT_TYPE_STANDARD, FFMT_SUPPORT_WRITE, false, false,
                              u"Listed only", u"", u".lst", u"", nullptr, false)
                  .Take(),
              0);
    struct Case {
        EQiroFileFormats format;
        QiroErrorCode result;
        uint8_t fromList;
    } cases[] = {{QFF_JPG, 0, 0}, {EQiroFileFormats(901), 0, 1}, {EQiroFileFormats(902), QERR::InvalidArgument, 0}};
    for (const Case& c : cases) {
        // A zeroed record for each case keeps the text and fromList of the previous one from
        // passing for a result. The caller fills in size and request before the call.
        SFormatDesc desc{};
        desc.size = SFormatDesc::kSize;
        desc.request = 1;
        SEncodeParms parms;
        EncodeParmsInit(parms, c.format);
        EXPECT_EQ(facade.GetFormatDesc(&desc, &parms).Take(), c.result) << c.format;
        EXPECT_EQ(desc.fromList, c.fromList) << c.format;
        // Only the first 11 characters, the length of the description, are compared, so the check
        // allows for more text after it.
        if (c.fromList) { EXPECT_EQ(std::u16string(desc.text).substr(0, 11), u"Listed only"); }
        if (c.result == 0) { EXPECT_NE(desc.text[0], 0); }
    }
    write.Reset();
}

// This uses no fixture, so no file name override is active and no facade is created: the name and
// handle must already have been set when the module was loaded. The expected handle is looked up
// from the address of one of its exports.
TEST(ModuleStart, TheApplicationIsNamedAfterTheModule) {
    EXPECT_EQ(std::u16string(AfxGetAppName()), u"NexaFileUtil");
    EXPECT_EQ(AfxGetInstanceHandle(), FacadeFolderTest::ModuleHandle());
}
