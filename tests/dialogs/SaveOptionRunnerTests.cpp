// The contract every save-option runner keeps, over all 22 of them.
#include "support/DialogTestSupport.h"
#include "NexaLanguage.h"
#include "dialogs/SaveOptionRunners.h"
#include "afxwin.h"
#include "dialogs/EncodeFields.h"

using namespace testsupport;
using encfield::Field;

namespace {

using Runner = CErrorAutoThrow (*)(SEncodeParms*, bool);

// One runner with what its dialog is expected to do. `before` must be a value the dialog does not
// list and must differ from `after`; only then does the rewrite prove that OK wrote the field, as
// with ZT, where 99 becomes 8.
struct RunnerCase {
    const char* name;
    Runner run;
    // Checked twice: as the template of the open dialog and as the low part of its help context.
    // EMF and WMF share 21118, so the id does not identify a runner.
    UINT templateId;
    bool extraButton;  // the template carries the extra button
    // One field whose unlisted value an untouched OK rewrites.
    Field field;
    int before;
    int after;
};

// Makes GoogleTest print the runner's name in place of the bytes of the struct.
void PrintTo(const RunnerCase& c, std::ostream* os) { *os << c.name; }

// Gives a one-argument runner the two-argument shape of Runner and drops the flag. The lambda
// captures nothing, which is what allows its conversion to a function pointer.
#define PLAIN(fn) [](SEncodeParms* p, bool) { return fn(p); }
// Passes the flag on, for the runners whose dialogs can offer the extra button. Rows built with it
// have `extraButton` set to true, those built with PLAIN have false.
#define EXTRA(fn) [](SEncodeParms* p, bool allow) { return fn(p, allow); }

// A new runner needs just a row here to be put through all six tests below.
const RunnerCase kRunners[] = {
    {"ZT", PLAIN(GetSaveOptionsZT), 30770, false, encfield::kCompression, 99, 8},
    {"Bmp", PLAIN(GetSaveOptionsBmp), 21114, false, encfield::kVariant, 0, 10},
    {"Compression", PLAIN(GetSaveOptionsCompression), 21100, false, encfield::kCompression, 0, 2},
    {"EMF", PLAIN(GetSaveOptionsEMF), 21118, false, encfield::kVectorData, 5, 1},
    {"EPS", PLAIN(GetSaveOptionsEPS), 21102, false, encfield::kMonochrome, 7, 1},
    {"FPX", PLAIN(GetSaveOptionsFPX), 21116, false, encfield::kCompression, 0, 2},
    {"GIF", EXTRA(GetSaveOptionsGIF), 21108, true, encfield::kVariant, 0, 40},
    {"HDP", PLAIN(GetSaveOptionsHDP), 21462, false, encfield::kVariant, 0, 180},
    {"JP2", PLAIN(GetSaveOptionsJP2), 21125, false, encfield::kVariant, 0, 170},
    {"JPG", EXTRA(GetSaveOptionsJPG), 21109, true, encfield::kVariant, 0, 70},
    {"MAC", PLAIN(GetSaveOptionsMAC), 21106, false, encfield::kHeader, 5, 1},
    {"PCX", PLAIN(GetSaveOptionsPCX), 21113, false, encfield::kVariant, 99, 80},
    {"PNG", EXTRA(GetSaveOptionsPNG), 21107, true, encfield::kInterlace, 5, 1},
    {"LUM", PLAIN(GetSaveOptionsLUM), 21105, false, encfield::kCompression, 0, 8},
    {"PXM", PLAIN(GetSaveOptionsPXM), 21101, false, encfield::kVariant, 0, 90},
    {"RAW", PLAIN(GetSaveOptionsRAW), 21115, false, encfield::kInvert, 7, 1},
    {"RLE", PLAIN(GetSaveOptionsRLE), 21111, false, encfield::kVariant, 0, 100},
    {"SCT", PLAIN(GetSaveOptionsSCT), 21103, false, encfield::kPlanes, 0, 2},
    {"TGA", PLAIN(GetSaveOptionsTGA), 21104, false, encfield::kDepth, 32, 24},
    {"TIF", PLAIN(GetSaveOptionsTIF), 21110, false, encfield::kCompression, 5, 3},
    {"WMF", PLAIN(GetSaveOptionsWMF), 21118, false, encfield::kVectorData, 5, 1},
    {"WPG", PLAIN(GetSaveOptionsWPG), 21112, false, encfield::kVariant, 0, 130},
};

class RunnerTest : public DialogTest, public ::testing::WithParamInterface<RunnerCase> {
protected:
    // Returns a new record on each call, so a loop can start every pass from the same unlisted
    // value.
    SEncodeParms Probe() const {
        SEncodeParms rec = MakeRecord(QFF_NONE);
        encfield::Set(&rec, GetParam().field, GetParam().before);
        encfield::Set(&rec, encfield::kCompressionFactor, 50);
        return rec;
    }
};

// The null check comes before any dialog is created: the journal stays empty, and the caller gets
// InvalidArgument, not Cancelled.
TEST_P(RunnerTest, NullRecordShowsNoDialog) {
    CDialogDriverScope scope(&user);
    EXPECT_EQ(GetParam().run(nullptr, true).Take(), QERR::InvalidArgument);
    EXPECT_TRUE(AfxGetDialogJournal().dialogs.empty());
}

// Besides the rewritten field, this checks that the language resources are locked while the dialog
// is open and released afterwards. The count is read inside the step, and its start value of -1
// fails the test if the step never runs.
TEST_P(RunnerTest, OkWritesTheChoicesBack) {
    SEncodeParms rec = Probe();
    int lockInside = -1;
    user.Then([&](CDialogSession& s) {
        EXPECT_EQ(s.TemplateId(), GetParam().templateId);
        lockInside = CConnectLanguage::Instance().GetResLockCount();
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    EXPECT_EQ(GetParam().run(&rec, false).Take(), QERR::Success);
    EXPECT_EQ(encfield::Get(&rec, GetParam().field), GetParam().after);
    EXPECT_GT(lockInside, 0);
    EXPECT_EQ(CConnectLanguage::Instance().GetResLockCount(), 0);
    EXPECT_TRUE(AfxGetDialogJournal().failures.empty());
}

// Cancel and the close box must give the same result. Since Probe loads a value that OK would
// rewrite, a dialog that saved on the way out would change the bytes and be noticed.
TEST_P(RunnerTest, CancelAndClosingLeaveTheRecordAlone) {
    for (bool close : {false, true}) {
        SEncodeParms rec = Probe();
        const SEncodeParms before = rec;
        user.Then([close](CDialogSession& s) {
            if (close) s.Close();
            else s.Click(IDCANCEL);
        });
        CDialogDriverScope scope(&user);
        EXPECT_EQ(GetParam().run(&rec, true).Take(), QERR::Cancelled);
        EXPECT_TRUE(SameBytes(rec, before));
    }
}

// The button appears only if the caller allows it and the template has it: GIF shows it with true,
// ZT never does. Pressing it ends the dialog with its own code and, like Cancel, writes nothing.
TEST_P(RunnerTest, ExtraButtonOnlyWhereAllowedAndItLeavesTheRecordByteForByte) {
    for (bool allow : {false, true}) {
        SEncodeParms rec = Probe();
        const SEncodeParms before = rec;
        bool shown = false;
        user.Then([&](CDialogSession& s) {
            shown = s.Exists(21200);
            // Either branch closes the dialog, so the run ends whether or not the button is there.
            if (shown) s.Click(21200);
            else s.Click(IDCANCEL);
        });
        CDialogDriverScope scope(&user);
        QiroErrorCode code = GetParam().run(&rec, allow).Take();
        EXPECT_EQ(shown, allow && GetParam().extraButton);
        EXPECT_EQ(code, shown ? QERR::ExtraButton : QERR::Cancelled);
        EXPECT_TRUE(SameBytes(rec, before));
    }
}

// Help leaves the dialog open, so a second step has to cancel it. The context is 0x20000 plus the
// template id, for example 0x27832 for ZT with 30770 (0x7832).
TEST_P(RunnerTest, HelpAsksForTheTemplatesContext) {
    SEncodeParms rec = Probe();
    user.Then([](CDialogSession& s) { s.Click(21238); }).Then([](CDialogSession& s) { s.Click(IDCANCEL); });
    CDialogDriverScope scope(&user);
    GetParam().run(&rec, false).Take();
    ASSERT_NE(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetApp()->m_lastHelpData, 0x20000u + GetParam().templateId);
    EXPECT_EQ(AfxGetApp()->m_lastHelpCommand, UINT(HELP_CONTEXT));
}

// With no driver scope the default button is pressed, and the result equals a clicked OK. The flag
// is true here, so the extra button must not have become the default.
TEST_P(RunnerTest, WithoutDriverTheDefaultButtonConfirms) {
    SEncodeParms rec = Probe();
    EXPECT_EQ(GetParam().run(&rec, true).Take(), QERR::Success);
    EXPECT_EQ(encfield::Get(&rec, GetParam().field), GetParam().after);
}

// The runner names become test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(All, RunnerTest, ::testing::ValuesIn(kRunners),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
