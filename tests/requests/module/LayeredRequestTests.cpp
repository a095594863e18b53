// The layered reads' own steps end to end: memory files and shapes
// libraries, the EXIF orientation reset, the depth map, the hand-back of a
// queued host command, and the RAW application's edited copies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include "Exif.h"
#include "GraphicOpenTestSupport.h"
#include "QFile.h"
#include "afxdriver.h"
#include "afxqueue.h"
#include "afxwin.h"
#include "conduits/typed/TypedProperty.h"

namespace {

namespace fs = std::filesystem;
// The WM_COMMAND id that the hand-back tests queue on the main window and look for after an open;
// any other id, such as 40001 below, has to survive the open untouched.
constexpr WPARAM kHandBack = 33733;

// Answers every message box with one button and counts them.
class CAnsweringDriver final : public IDialogDriver {
public:
    explicit CAnsweringDriver(int answer) : m_answer(answer) {}
    bool Step(CDialogSession&) override { return false; }
    int AnswerMessageBox(const AfxMessageBoxRecord&) override {
        ++asked;
        return m_answer;
    }
    // Tests read this beside the open's result, because an open answered with IDNO returns 0 just
    // like one that put up no box at all.
    int asked = 0;

private:
    int m_answer;
};

class LayeredRequestTest : public GraphicOpenTest {
protected:
    // Copies the text without a terminating zero into a block, which is unlocked before it is
    // handed on. The result points at the fixture's one memory file, so a second call re-targets
    // the same object and a pointer from an earlier call then sees the new text.
    CQFileMemory* MemoryFile(const std::string& text) {
        QMMBlock block = QMM_ALLOC(QMM_GHND, text.size());
        std::memcpy(QMM_LOCK(block), text.data(), text.size());
        QMM_UNLOCK(block);
        memory.SetMemoryMode(CQFileMemory::memoryBlock, block).Take();
        return &memory;
    }
    CErrorAutoThrow OpenMem(vcQFile* file, SEncodeParms* parms = nullptr) {
        return facade->OpenImageGraphicMem(file, document, factories.Objects(), factories.Properties(),
                                           factories.Values(), nullptr, nullptr, QFF_NONE, parms, false);
    }
    // The document's EXIF orientation; 0 without a block, -1 without the tag.
    int DocumentOrientation() {
        CComQIPtr<IQGLGraphicDoc> object(document.p);
        IBinAccessor* raw = nullptr;
        if (!nexa::typed::GetTypedProperty<IQGLValue11>(object, 136, &raw, 2)) return 0;
        QMMBlock block;
        // The property arrives as a raw pointer; attaching it to the local block means this method
        // needs no release of its own on either return below.
        block.Attach(raw);
        CExif exif;
        int orientation = -1;
        // A block that does not parse also gives 0, so -1 strictly means a readable block whose
        // orientation could not be fetched.
        if (exif.PutExifMain(block).Take() != 0) return 0;
        return exif.GetOrientation(orientation).Take() != 0 ? -1 : orientation;
    }
    CQFileMemory memory;
};

// Each call breaks one precondition: no file, a record of the wrong size, no path, no document.
// Code 101 also comes from a failed decode, so the closing check for zero brackets is what shows
// that the refusal came before any load began.
TEST_F(LayeredRequestTest, MemoryAndShapesLibraryRefusalsOpenNoBracket) {
    SEncodeParms wrong{};
    // The size field is what gets the record refused; the accepted record in the next test carries
    // SEncodeParms::kSize instead.
    wrong.size = 12;
    const std::u16string path = Script("nexa-layered 12\n");
    EXPECT_EQ(OpenMem(nullptr).Take(), 101);
    EXPECT_EQ(OpenMem(MemoryFile("nexa-layered 12\n"), &wrong).Take(), 101);
    EXPECT_EQ(facade->OpenShapesLibrary(nullptr, document, factories.Objects(), factories.Properties(),
                                        factories.Values(), nullptr, nullptr, nullptr).Take(), 211);
    EXPECT_EQ(facade->OpenShapesLibrary(path.c_str(), nullptr, factories.Objects(), factories.Properties(),
                                        factories.Values(), nullptr, nullptr, nullptr).Take(), 101);
    EXPECT_EQ(facade->OpenShapesLibrary(path.c_str(), document, factories.Objects(), factories.Properties(),
                                        factories.Values(), nullptr, nullptr, &wrong).Take(), 101);
    ExpectBracketsClosed(0, 0);
}

// One script goes through both entry points. The bracket counts add up over the test, so the
// memory read leaves 1, 1 and the shapes library read 2, 2.
TEST_F(LayeredRequestTest, MemoryFileAndShapesLibraryReadIntoTheDocument) {
    const std::string script = "nexa-layered 12\nheader w=5 h=3 bpp=24\nlayer kind=1 name=Only rect=0,0,5,3 fill=1,2,3\n"
                               "exif orientation=8\n";
    ASSERT_EQ(OpenMem(MemoryFile(script)).Take(), 0);
    EXPECT_EQ(document->GetWidth(), 5);
    EXPECT_EQ(CComQIPtr<IQGLGraphicDoc>(document.p)->GetChildCount(), 1);
    EXPECT_EQ(DocumentOrientation(), 1) << "the memory read resets the orientation too";
    ExpectBracketsClosed(1, 1);

    CComPtr<IQGLGraphic> library;
    // A second, empty document, so the width of 5 checked below can't be left over from the memory
    // read.
    ASSERT_EQ(factories.CreateDocument(library.Slot()).Take(), 0);
    const std::u16string path = Script(script, "shapes.nxl");
    SEncodeParms parms{};
    parms.size = SEncodeParms::kSize;
    parms.formatId = EQiroFileFormats(45);
    EXPECT_EQ(facade->OpenShapesLibrary(path.c_str(), library, factories.Objects(), factories.Properties(),
                                        factories.Values(), nullptr, nullptr, &parms).Take(), 0);
    EXPECT_EQ(library->GetWidth(), 5);
    ExpectBracketsClosed(2, 2);
}

// The orientation 6 is read back as 1. The second script still has an EXIF block, through its
// depth entry, so the helper has to answer -1 and not the 0 it gives without a block.
TEST_F(LayeredRequestTest, OrientationBecomesOneAndABlockWithoutItStays) {
    ASSERT_EQ(Open(Script("nexa-layered 12\nheader w=2 h=2 bpp=24\nexif orientation=6\n").c_str()).Take(), 0);
    EXPECT_EQ(DocumentOrientation(), 1);
    ASSERT_EQ(Open(Script("nexa-layered 12\nheader w=2 h=2 bpp=24\nexif depth=1,1,5\n").c_str()).Take(), 0);
    EXPECT_EQ(DocumentOrientation(), -1) << "no orientation tag is added";
}

// The depth map is resampled to the document's size and handed over only
// when the host's settings ask; otherwise it is deleted (ASan checks).
TEST_F(LayeredRequestTest, DepthMapReachesTheDocumentWhenTheHostAsks) {
    const std::u16string path = Script("nexa-layered 12\nheader w=6 h=4 bpp=24\nexif depth=3,2,77\n");
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        context->Application().SetDepthMapMode(mode);
        // Each round gets its own document; otherwise a depth map from one mode could still be
        // found in another.
        CComPtr<IQGLGraphic> fresh;
        ASSERT_EQ(factories.CreateDocument(fresh.Slot()).Take(), 0);
        document = fresh;
        ASSERT_EQ(Open(path.c_str()).Take(), 0);
        CComQIPtr<IQGLGraphicDoc> object(document.p);
        CRowIteratorBands depth;
        const bool present = nexa::typed::GetTypedProperty<IQGLValue13>(object, 266, &depth, 2);
        EXPECT_EQ(present && depth.IsAttached(), mode == 1);
        // The expectation above does not stop the test when it fails, so the iterator is checked
        // again before its rows are read.
        if (mode == 1 && depth.IsAttached()) {
            EXPECT_EQ(depth.GetWidth(), 6);
            EXPECT_EQ(depth.GetHeight(), 4);
            const BYTE* row = nullptr;
            // Row 3 is the last of the 4 rows, one that the 2-row source map lacks, so it exists
            // only after resampling. The row fetched here is released by the same index.
            ASSERT_EQ(depth.GetRow(row, 3, 5).Take(), 0);
            EXPECT_EQ(row[0], 77);
            depth.ReleaseRow(3);
        }
    }
}

// Gives the open a main window to post to and a clock that moves only when a test adds to it, so
// queued commands and timers can be checked without waiting.
class HandBackTest : public LayeredRequestTest {
protected:
    void SetUp() override {
        LayeredRequestTest::SetUp();
        ASSERT_TRUE(frame.Create(nullptr, u"Main"));
        thread.m_pMainWnd = &frame;
        AfxSetThread(&thread);
        // The clock reads the fixture's own member through the captured pointer, so TearDown has
        // to take it out before the fixture goes away.
        nexa::ui::SetTimerClock([this] { return now; });
        path = Script("nexa-layered 12\nheader w=2 h=2 bpp=24\n");
    }
    // Undoes SetUp while the members still exist: the clock refers to this fixture and the
    // registered thread to its frame, so both are unhooked before the window is destroyed and the
    // base fixture cleans up.
    void TearDown() override {
        nexa::ui::ClearMessageQueue();
        nexa::ui::SetTimerClock(nullptr);
        AfxSetThread(nullptr);
        frame.DestroyWindow();
        LayeredRequestTest::TearDown();
    }
    // Of the six flags at the end only the last is set. The silent open further down differs in
    // the second one alone, which suppresses the question.
    CErrorAutoThrow OpenQueued() {
        return facade->OpenImageGraphic(path.c_str(), document, factories.Objects(), factories.Properties(),
                                        factories.Values(), nullptr, nullptr, nullptr, QFF_NONE, nullptr, false,
                                        false, false, false, false, true);
    }
    // Waiting commands of the main window, in order, taken out.
    std::vector<std::pair<WPARAM, LPARAM>> TakeCommands() {
        std::vector<std::pair<WPARAM, LPARAM>> commands;
        // The filter lets through WM_COMMAND only and leaves other messages queued. PeekMessageW
        // does not wait, so the loop ends when no command is left, and a second call returns an
        // empty list.
        for (MSG m; PeekMessageW(&m, frame.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE);)
            commands.emplace_back(m.wParam, m.lParam);
        return commands;
    }
    using Commands = std::vector<std::pair<WPARAM, LPARAM>>;

    CFrameWnd frame;
    CWinThread thread;
    ULONGLONG now = 5000;
    std::u16string path;
};

// The command goes in with 7 as its LPARAM and comes out with 0, which proves that it was removed
// and posted anew rather than left in the queue.
TEST_F(HandBackTest, AWaitingHandBackIsTakenAndPostedAgainWithoutAWarning) {
    context->Application().SetOfferHandBack(true);
    CAnsweringDriver driver(IDNO);
    CDialogDriverScope scope(&driver);
    PostMessageW(frame.GetSafeHwnd(), WM_COMMAND, kHandBack, 7);
    ASSERT_EQ(OpenQueued().Take(), 0);
    EXPECT_EQ(TakeCommands(), (Commands{{kHandBack, 0}}));
    EXPECT_EQ(driver.asked, 0);
}

TEST_F(HandBackTest, AnotherWaitingCommandStaysQueued) {
    PostMessageW(frame.GetSafeHwnd(), WM_COMMAND, 40001, 3);
    ASSERT_EQ(OpenQueued().Take(), 0);
    EXPECT_EQ(TakeCommands(), (Commands{{40001, 3}}));
}

// The clock starts at 5000: at 5999 nothing is due, at 6000 the timer posts the command. Its
// LPARAM is -1 here, against 0 when a waiting command is posted again at once.
TEST_F(HandBackTest, NoInTheWarningPostsTheHandBackASecondLater) {
    context->Application().SetOfferHandBack(true);
    CAnsweringDriver driver(IDNO);
    CDialogDriverScope scope(&driver);
    ASSERT_EQ(OpenQueued().Take(), 0);
    EXPECT_EQ(driver.asked, 1);
    EXPECT_TRUE(TakeCommands().empty());
    now += 999;
    EXPECT_EQ(nexa::ui::FireDueTimers(), 0);
    now += 1;
    EXPECT_EQ(nexa::ui::FireDueTimers(), 1);
    EXPECT_EQ(TakeCommands(), (Commands{{kHandBack, LPARAM(-1)}}));
    now += 5000;
    EXPECT_EQ(nexa::ui::FireDueTimers(), 0) << "the timer fires once";
}

// The question comes after the read: the result is 100, yet the document already has its width of
// 2, the load brackets are closed and no command is posted.
TEST_F(HandBackTest, CancelInTheWarningEndsTheOpenAfterTheDocumentWasFilled) {
    context->Application().SetOfferHandBack(true);
    CAnsweringDriver driver(IDCANCEL);
    CDialogDriverScope scope(&driver);
    EXPECT_EQ(OpenQueued().Take(), 100);
    EXPECT_EQ(document->GetWidth(), 2);
    ExpectBracketsClosed(1, 1);
    EXPECT_TRUE(TakeCommands().empty());
}

// The driver would answer IDCANCEL, so a box in either open would also show as a result of 100.
// The first open has no offer from the application; the second has one but runs silently.
TEST_F(HandBackTest, ASilentOpenOrAnAdvisorSayingNoAsksNothing) {
    CAnsweringDriver driver(IDCANCEL);
    CDialogDriverScope scope(&driver);
    ASSERT_EQ(OpenQueued().Take(), 0) << "the advisor offers nothing";
    context->Application().SetOfferHandBack(true);
    ASSERT_EQ(facade->OpenImageGraphic(path.c_str(), document, factories.Objects(), factories.Properties(),
                                       factories.Values(), nullptr, nullptr, nullptr, QFF_NONE, nullptr, false,
                                       true, false, false, false, true).Take(), 0);
    EXPECT_EQ(driver.asked, 0);
}

// The RAW application's list: which edited copy replaces the decoded image.
class RawHandOffTest : public LayeredRequestTest {
protected:
    // The two pictures differ in width, 8 for the RAW file and 3 for the edited copy, so the
    // document's width alone tells which was read. The list gets its path here but is written by
    // each test.
    void SetUp() override {
        LayeredRequestTest::SetUp();
        raw = Script("nexa-layered 12 raw\nheader w=8 h=8 bpp=24\ncomposite 8 8 1,2,3\n", "shot.raw");
        edited = Script("nexa-layered 12\nheader w=3 h=2 bpp=24\ncomposite 3 2 9,9,9\n", "shot-edit.nxl");
        list = m_root / "edits.json";
        facade->SetVKRJsonPath(CString(Wide(list).c_str()));
    }
    static std::string Utf8(const std::u16string& text) { return nexa::Utf16ToUtf8(text); }
    static std::string Quoted(const std::u16string& text) {
        std::string out = "\"";
        // Only backslashes are doubled, so the text must hold no double quote or control
        // character. Going byte by byte is sound in UTF-8, where a backslash byte never occurs
        // inside a longer character.
        for (char c : Utf8(text)) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out + "\"";
    }
    // The temporary stream closes at the end of the statement, so the text is on file before a
    // test sets the modification time; a later flush would overwrite that time.
    void WriteList(const std::string& text) { std::ofstream(list, std::ios::binary) << text; }
    // Opens the RAW path whatever the list says, and expects success even when the list is
    // unusable. The new document keeps an earlier width from being returned.
    int OpenedWidth() {
        CComPtr<IQGLGraphic> fresh;
        factories.CreateDocument(fresh.Slot()).Take();
        document = fresh;
        EXPECT_EQ(Open(raw.c_str()).Take(), 0);
        return document->GetWidth();
    }
    std::u16string raw, edited;
    fs::path list;
};

TEST_F(RawHandOffTest, TheFirstExactMatchDecides) {
    std::u16string upper = raw;
    // Changes each w in the whole path, so shot.raw becomes shot.raW and only an exact comparison
    // tells the two apart.
    for (auto& c : upper) c = c == u'w' ? u'W' : c;
    const std::string missing = Quoted(edited + u"-gone");
    struct Case {
        const char* name;
        std::string json;
        // 3 means the edited copy was taken, 8 that the RAW file itself was decoded. A null
        // element is passed over, but a number as element rules out the list even though a
        // matching entry follows it.
        int width;
    } cases[] = {
        {"match", "[{\"File\":" + Quoted(raw) + ",\"FileEdited\":" + Quoted(edited) + "}]", 3},
        {"letter case differs", "[{\"File\":" + Quoted(upper) + ",\"FileEdited\":" + Quoted(edited) + "}]", 8},
        {"first names a missing copy",
         "[{\"File\":" + Quoted(raw) + ",\"FileEdited\":" + missing + "},{\"File\":" + Quoted(raw) +
             ",\"FileEdited\":" + Quoted(edited) + "}]",
         8},
        {"null element skipped", "[null,{\"File\":" + Quoted(raw) + ",\"FileEdited\":" + Quoted(edited) + "}]", 3},
        {"edited copy not a string", "[{\"File\":" + Quoted(raw) + ",\"FileEdited\":5}]", 8},
        {"edited copy is a folder", "[{\"File\":" + Quoted(raw) + ",\"FileEdited\":" + Quoted(Wide(m_root)) + "}]",
         8},
        {"does not parse", "[{\"File\":", 8},
        {"top level an object", "{\"File\":" + Quoted(raw) + "}", 8},
        {"element a number", "[5,{\"File\":" + Quoted(raw) + ",\"FileEdited\":" + Quoted(edited) + "}]", 8},
    };
    // The loop variable has to be a reference: its distance from the start of the array gives the
    // case's time, 1000 seconds for the first and 1008 for the ninth.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteList(c.json);
        // A new modification time for every case, so the list is read again.
        struct timespec times[2] = {{0, UTIME_OMIT}, {1000 + long(&c - cases), 0}};
        utimensat(AT_FDCWD, list.c_str(), times, 0);
        EXPECT_EQ(OpenedWidth(), c.width);
        EXPECT_EQ(HostModelCounters().loadsBegun, HostModelCounters().loadsEnded);
    }
}

// The list counts as unchanged when both size and modification time are the same, the time being
// compared down to the nanosecond.
TEST_F(RawHandOffTest, TheListIsReadAgainOnlyWhenItChanged) {
    const std::string matching = "[{\"File\":" + Quoted(raw) + ",\"FileEdited\":" + Quoted(edited) + "}]";
    std::string other = matching;
    // The search includes the closing quote, so it finds the key File at index 3 and not
    // FileEdited. Overwriting one letter keeps the length equal.
    other[other.find("File\"")] = 'X';  // same size, no match
    WriteList(matching);
    struct timespec stamp[2] = {{0, UTIME_OMIT}, {2000, 500}};
    utimensat(AT_FDCWD, list.c_str(), stamp, 0);
    EXPECT_EQ(OpenedWidth(), 3);
    WriteList(other);
    // Writing the file moved its time, so the old stamp is put back; only the content now differs
    // from what was cached.
    utimensat(AT_FDCWD, list.c_str(), stamp, 0);
    EXPECT_EQ(OpenedWidth(), 3) << "same size and time: the cached list";
    // One nanosecond more within the same second is enough to have the list read again, and the
    // altered key then matches nothing.
    stamp[1].tv_nsec = 501;
    utimensat(AT_FDCWD, list.c_str(), stamp, 0);
    EXPECT_EQ(OpenedWidth(), 8) << "a same-second rewrite is seen";
}

}  // namespace

namespace {

// A step's error ends the read with its code, brackets closed once.
TEST_F(LayeredRequestTest, ADecodeErrorEndsEachReadWithItsCode) {
    // The negative width fails during decoding, after the load has begun. All three entry points
    // return 101, and the counts reach 3, 3 because each failed read still closes its bracket.
    const std::string bad = "nexa-layered 12\nheader w=-1 h=4 bpp=24\n";
    EXPECT_EQ(Open(Script(bad).c_str()).Take(), 101);
    EXPECT_EQ(OpenMem(MemoryFile(bad)).Take(), 101);
    EXPECT_EQ(facade->OpenShapesLibrary(Script(bad).c_str(), document, factories.Objects(), factories.Properties(),
                                        factories.Values(), nullptr, nullptr, nullptr).Take(), 101);
    ExpectBracketsClosed(3, 3);
}

}  // namespace
