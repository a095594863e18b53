// The duplicate report: the host's gate, the rows (sorted, repeats left out),
// the clipboard copy with and without a selection and when the clipboard
// fails, the layout on resizing and sizing, and the copy button's tooltip.
#include <gtest/gtest.h>
#include "CacheMgrTestSupport.h"
#include "HostViewServices.h"
#include "afxdriver.h"
#include "cache/dialogs/CacheDuplicatesDlg.h"
#include "support/DialogTestSupport.h"
#include "winclip.h"

using namespace cachemgrtest;

namespace {

using Pairs = CCacheDuplicatesDlg::Pairs;

// A context whose services answer a view of a given mode, or no view.
class CGateView final : public TUnknownImpl<CGateView, IHostView> {
    NEXA_BEGIN_INTERFACE_TABLE(CGateView)
    NEXA_INTERFACE_ENTRY(IID_IHostView, IHostView)
    NEXA_END_INTERFACE_TABLE()
public:
    int GetViewMode() override { return mode; }
    // Mode 2 lets the report show; the tests that want it held back set mode 1.
    int mode = 2;
};
class CGateServices final : public TUnknownImpl<CGateServices, IHostViewServices> {
    NEXA_BEGIN_INTERFACE_TABLE(CGateServices)
    NEXA_INTERFACE_ENTRY(IID_IHostViewServices, IHostViewServices)
    NEXA_END_INTERFACE_TABLE()
public:
    // The pointer goes out without an added reference, unlike the one from GetServices, and null
    // stands for a host that has no view.
    IHostView* GetActiveView() override { return withView ? &view : nullptr; }
    CGateView view;
    bool withView = true;
};
class CGateContext final : public TUnknownImpl<CGateContext, ICommandExecutionContext> {
    NEXA_BEGIN_INTERFACE_TABLE(CGateContext)
    NEXA_INTERFACE_ENTRY(IID_ICommandExecutionContext, ICommandExecutionContext)
    NEXA_END_INTERFACE_TABLE()
public:
    // On success the caller receives its own reference. On failure the pointer is null and the
    // code is 110, so the two results agree.
    CErrorAutoThrow GetServices(IUnknown** out) override {
        *out = withServices ? static_cast<IUnknown*>(&services) : nullptr;
        if (*out) (*out)->AddRef();
        return withServices ? 0 : 110;
    }
    // This context has no application to offer: the call answers 110 and leaves a null pointer.
    CErrorAutoThrow GetApplication(IHostApplication** out) override {
        *out = nullptr;
        return 110;
    }
    CGateServices services;
    bool withServices = true;
};

class DuplicateReport : public CacheLibraryTest {
protected:
    // The dialog journal and the clipboard are shared by the whole process, so both are emptied
    // here; otherwise counts from an earlier test would leak into this one.
    void SetUp() override {
        CacheLibraryTest::SetUp();
        testsupport::LinkModuleResources();
        AfxGetDialogJournal().Clear();
        nexa::ResetClipboard();
        // These objects are members and were not allocated one by one. The extra reference keeps
        // balanced AddRef and Release pairs from bringing a count down to zero.
        context.services.AddRef();  // members live with the context
        context.services.view.AddRef();
        context.AddRef();
    }
    void TearDown() override {
        nexa::ResetClipboard();
        CacheLibraryTest::TearDown();
    }
    // Rows of the dialog while it runs, through a user who looks and closes it.
    std::vector<std::string> ShownRows() {
        // The step runs inside ReportDuplicates, while the dialog is modal, so the driver scope
        // has to exist before that call. If no dialog opens, the step does not run and the result
        // stays empty, which is how the tests recognise a report that was not shown.
        std::vector<std::string> rows;
        CScriptedDialogDriver user;
        user.Then([&](CDialogSession& session) {
            for (int i = 0; i < session.Count(CCacheDuplicatesDlg::kList); ++i)
                rows.push_back(session.ItemText(CCacheDuplicatesDlg::kList, i).Utf8());
            // Without this click the modal dialog would stay open and ReportDuplicates would not
            // return.
            session.Click(IDCANCEL);
        });
        CDialogDriverScope scope(&user);
        Manager().ReportDuplicates();
        return rows;
    }
    CGateContext context;
};

// Two rows share a name and differ in folder, and the pairs are already in sorted order, so row
// indices in the tests match positions here: row 2 is Oak.
Pairs ThreePairs() {
    return {{u"Leaf", u"D:\\A\\Leaf.dat"}, {u"Leaf", u"D:\\B\\Leaf.dat"}, {u"Oak", u"D:\\A\\Oak.dat"}};
}

// Runs the dialog over `pairs` with `steps` as the user.
void RunDialog(const Pairs& pairs, std::function<void(CDialogSession&, CCacheDuplicatesDlg&)> steps) {
    // The dialog is given a pointer to the pairs, so they must outlive DoModal. A temporary passed
    // by the caller does, because it lives until the whole RunDialog call ends.
    CCacheDuplicatesDlg dialog(&pairs, u"Vornels", nullptr);
    CScriptedDialogDriver user;
    user.Then([&](CDialogSession& session) {
        steps(session, dialog);
        // Steps may close the dialog themselves; the click is for those that leave it open.
        if (session.IsOpen()) session.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    dialog.DoModal();
}

}  // namespace

// The report is held back in one case alone: context, services and view are all there and the
// view's mode is 1. The first three cases also use mode 1, so a gate that ignored the missing link
// would hold the report back and fail.
TEST_F(DuplicateReport, TheHostsGateDecidesWhetherTheReportShows) {
    // Leaf and leaf count as the same name because case is ignored, so this pair of files gives
    // the two pending entries checked below.
    Resource(Folder("A"), "Leaf.png");
    Resource(Folder("B"), "leaf.jpg", "sample.jpg");
    const struct {
        const char* name;
        bool withContext, withServices, withView;
        int mode;
        bool shown;
    } cases[] = {
        {"no context", false, true, true, 1, true},
        {"no services", true, false, true, 1, true},
        {"no view", true, true, false, 1, true},
        {"mode 2", true, true, true, 2, true},
        {"mode 1", true, true, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context.withServices = c.withServices;
        context.services.withView = c.withView;
        context.services.view.mode = c.mode;
        manager = std::make_unique<CCacheMgr>(CCacheMgr::eVornels, c.withContext ? &context : nullptr, enumerator,
                                              locations.p);
        // Automatic reporting has to be off before Refresh; otherwise Refresh would report by
        // itself and the pending list could be empty before ShownRows runs.
        manager->AutoReportDuplicates(false);
        ASSERT_EQ(manager->Refresh(nullptr, true).Take(), 0);
        ASSERT_EQ(manager->GetPendingDuplicates().size(), 2u);
        // Cleared after Refresh, so the journal counts just the dialog that ShownRows may open.
        AfxGetDialogJournal().Clear();
        const auto rows = ShownRows();
        EXPECT_EQ(!rows.empty(), c.shown);
        EXPECT_EQ(AfxGetDialogJournal().dialogs.size(), c.shown ? 1u : 0u);
        // Showing the report empties the pending list, while holding it back leaves the list
        // untouched.
        EXPECT_EQ(manager->GetPendingDuplicates().empty(), c.shown) << "kept for a later report";
    }
}

// While the host keeps the report back the list grows; shown at last,
// repeated pairs appear once.
TEST_F(DuplicateReport, AHeldBackReportShowsRepeatedPairsOnce) {
    const fs::path a = Folder("A"), b = Folder("B");
    Resource(a, "Leaf.png");
    Resource(b, "leaf.jpg", "sample.jpg");
    // Automatic reporting stays on in this test, so it is mode 1 that stops the two refreshes from
    // opening a dialog.
    context.services.view.mode = 1;
    manager = std::make_unique<CCacheMgr>(CCacheMgr::eVornels, &context, enumerator, locations.p);
    ASSERT_EQ(manager->Refresh(nullptr, true).Take(), 0);  // reports automatically: held back
    Touch(a / "Leaf.png");
    ASSERT_EQ(manager->Refresh(nullptr, true).Take(), 0);  // a fresh entry of A: reported again
    // The first refresh leaves two pairs and the second adds the touched file of A again: 2 + 1 =
    // 3, with one pair present twice.
    EXPECT_EQ(manager->GetPendingDuplicates().size(), 3u);
    context.services.view.mode = 2;
    // Three pending pairs become two rows, since the repeated pair of A is dropped when the report
    // is shown.
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Leaf", "leaf"}));
    EXPECT_TRUE(manager->GetPendingDuplicates().empty());
    EXPECT_TRUE(ShownRows().empty()) << "nothing left to show";
    EXPECT_TRUE(manager->GetPendingDuplicates().empty());
}

// (Leaf, A\Leaf), (leaf, a\leaf) and (Leaf, B\Leaf): two rows, A and B.
TEST_F(DuplicateReport, PairsEqualIgnoringCaseShowAsOneRow) {
    Resource(Folder("A"), "Leaf.png");
    Resource(Folder("a"), "leaf.png");
    Resource(Folder("B"), "Leaf.jpg", "sample.jpg");
    Manager().AutoReportDuplicates(false);
    ASSERT_EQ(Manager().Refresh(nullptr, true).Take(), 0);
    std::vector<std::string> paths;
    CString title;
    CScriptedDialogDriver user;
    user.Then([&](CDialogSession& session) {
        for (int i = 0; i < session.Count(CCacheDuplicatesDlg::kList); ++i) {
            // The list control is read directly because the path is in column 1, while the
            // session's ItemText call used in ShownRows gives the name.
            auto* list = static_cast<CListCtrl*>(session.Dialog().GetDlgItem(CCacheDuplicatesDlg::kList));
            paths.push_back(list->GetItemText(i, 1).Utf8());
        }
        session.Dialog().GetWindowText(title);
        session.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    Manager().ReportDuplicates();
    ASSERT_EQ(paths.size(), 2u);
    // The search is case-sensitive, so it also settles which spelling survives: of A\Leaf.png and
    // a\leaf.png the first one is shown, and B sorts after it.
    EXPECT_NE(paths[0].find("\\A\\Leaf.png"), std::string::npos);
    EXPECT_NE(paths[1].find("\\B\\Leaf.jpg"), std::string::npos);
    EXPECT_EQ(title, CString(u"Vornels"));
}

TEST(DuplicatesDialog, CopyPutsRowsOnTheClipboardEachEndingInCrLf) {
    testsupport::LinkModuleResources();
    nexa::ResetClipboard();
    // Counted after the reset, so a block left on the clipboard by an earlier test does not enter
    // the difference.
    const int blocksBefore = nexa::LiveGlobalBlocks();
    const Pairs pairs = ThreePairs();
    RunDialog(pairs, [&](CDialogSession& session, CCacheDuplicatesDlg& dialog) {
        // With nothing selected the button copies every row, as name, tab, path and line end.
        session.Click(CCacheDuplicatesDlg::kCopyButton);
        EXPECT_EQ(nexa::ClipboardText(),
                  u"Leaf\tD:\\A\\Leaf.dat\r\nLeaf\tD:\\B\\Leaf.dat\r\nOak\tD:\\A\\Oak.dat\r\n");
        auto* list = static_cast<CListCtrl*>(dialog.GetDlgItem(CCacheDuplicatesDlg::kList));
        // Rows 0 and 2 are selected and row 1 is not, so the second copy must skip the middle row
        // and keep the list's order.
        list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        session.Click(CCacheDuplicatesDlg::kCopyButton);
        EXPECT_EQ(nexa::ClipboardText(), u"Leaf\tD:\\A\\Leaf.dat\r\nOak\tD:\\A\\Oak.dat\r\n");
    });
    // Two copies were made but the count rises by one, so the second copy must have released the
    // block of the first.
    EXPECT_EQ(nexa::LiveGlobalBlocks(), blocksBefore + 1) << "only the clipboard's block lives on";
    nexa::ResetClipboard();
}

TEST(DuplicatesDialog, AClipboardThatFailsShowsTheMessageAndKeepsTheDialogOpen) {
    testsupport::LinkModuleResources();
    // The faults follow the steps of a copy: opening the clipboard, emptying it, allocating the
    // block and handing it over. Whichever step fails, the outcome must be one message, no leaked
    // block and a closed clipboard.
    for (auto fault : {nexa::EClipboardFault::Open, nexa::EClipboardFault::Empty, nexa::EClipboardFault::Alloc,
                       nexa::EClipboardFault::Set}) {
        SCOPED_TRACE(int(fault));
        nexa::ResetClipboard();
        AfxGetDialogJournal().Clear();
        const int blocksBefore = nexa::LiveGlobalBlocks();
        nexa::SetClipboardFault(fault);
        RunDialog(ThreePairs(), [&](CDialogSession& session, CCacheDuplicatesDlg&) {
            session.Click(CCacheDuplicatesDlg::kCopyButton);
            EXPECT_TRUE(session.IsOpen());
        });
        // The fault is lifted before the checks, because with the Open fault still set the
        // OpenClipboard call below would fail whatever the dialog did.
        nexa::SetClipboardFault(nexa::EClipboardFault::None);
        // This one asserts, because the next line reads element 0.
        ASSERT_EQ(AfxGetDialogJournal().messageBoxes.size(), 1u);
        EXPECT_EQ(AfxGetDialogJournal().messageBoxes[0].stringId, UINT(CCacheDuplicatesDlg::kNoClipboard));
        EXPECT_EQ(nexa::LiveGlobalBlocks(), blocksBefore) << "the block not handed over is freed";
        EXPECT_TRUE(OpenClipboard(nullptr)) << "the clipboard was closed";
        CloseClipboard();
    }
    nexa::ResetClipboard();
}

TEST(DuplicatesDialog, ResizingMovesTheButtonsByHalfTheGrowthAndGrowsTheList) {
    testsupport::LinkModuleResources();
    RunDialog(ThreePairs(), [&](CDialogSession& session, CCacheDuplicatesDlg& dialog) {
        const auto rectOf = [&](int id) {
            RECT r{};
            dialog.GetDlgItem(id)->GetWindowRect(&r);
            return r;
        };
        // Both rectangles are taken at the opening size: the client one is the base for Resize,
        // the window one for the sizing limits.
        RECT window{}, client{};
        dialog.GetWindowRect(&window);
        dialog.GetClientRect(&client);
        const RECT copy = rectOf(CCacheDuplicatesDlg::kCopyButton), list = rectOf(CCacheDuplicatesDlg::kList),
                   text = rectOf(CCacheDuplicatesDlg::kThirdText);
        auto* listCtrl = static_cast<CListCtrl*>(dialog.GetDlgItem(CCacheDuplicatesDlg::kList));
        // The first column takes 30 percent of the list's width, rounded down, and the second
        // takes the rest, so together they fill it exactly.
        EXPECT_EQ(listCtrl->GetColumnWidth(0), (list.right - list.left) * 30 / 100);
        EXPECT_EQ(listCtrl->GetColumnWidth(0) + listCtrl->GetColumnWidth(1), list.right - list.left);

        // Growing by 40 across and 10 down moves the button 40 / 2 = 20 to the right and the full
        // 10 down. The list keeps its left edge and takes all 40 on the right.
        session.Resize(client.right + 40, client.bottom + 10);
        EXPECT_EQ(rectOf(CCacheDuplicatesDlg::kCopyButton).left, copy.left + 20);
        EXPECT_EQ(rectOf(CCacheDuplicatesDlg::kCopyButton).top, copy.top + 10);
        EXPECT_EQ(rectOf(CCacheDuplicatesDlg::kThirdText).left, text.left + 20);
        EXPECT_EQ(rectOf(CCacheDuplicatesDlg::kList).right, list.right + 40);
        EXPECT_EQ(rectOf(CCacheDuplicatesDlg::kList).left, list.left);
        EXPECT_EQ(listCtrl->GetColumnWidth(0) + listCtrl->GetColumnWidth(1), list.right - list.left + 40)
            << "columns that filled the list still fill it";

        // Columns the user resized keep their widths.
        listCtrl->SetColumnWidth(1, 50);
        // With column 1 at 50 the columns no longer add up to the list's width, so the further
        // growth of 40 is not given to them.
        session.Resize(client.right + 80, client.bottom + 10);
        EXPECT_EQ(listCtrl->GetColumnWidth(1), 50);
        // Smaller than at opening: nothing moves.
        const RECT before = rectOf(CCacheDuplicatesDlg::kCopyButton);
        // Only the width is below the opening size here; the height is still 10 above it. That is
        // enough to leave the button's left edge where the previous resize put it.
        session.Resize(client.right - 10, client.bottom + 10);
        const RECT after = rectOf(CCacheDuplicatesDlg::kCopyButton);
        EXPECT_EQ(after.left, before.left);

        // Sizing never goes below the opening size, from any edge or corner.
        for (UINT edge = WMSZ_LEFT; edge <= WMSZ_BOTTOMRIGHT; ++edge) {
            SCOPED_TRACE(edge);
            // The proposal is 5 inside the window on each side, so it is 10 too narrow and 10 too
            // low.
            RECT proposed = {window.left + 5, window.top + 5, window.right - 5, window.bottom - 5};
            // The dialog corrects the rectangle in place, through the pointer, before SendMessage
            // returns.
            dialog.SendMessage(WM_SIZING, edge, reinterpret_cast<LPARAM>(&proposed));
            const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
            const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
            const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
            const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
            // The dragged edge gives way and the opposite one stays. Dragging the left edge keeps
            // right at window.right - 5, so restoring the width puts left at window.left - 5. A
            // direction that is not being dragged stays as proposed, even though it is too small.
            EXPECT_EQ(proposed.left, left ? window.left - 5 : window.left + 5);
            EXPECT_EQ(proposed.right, right ? window.right + 5 : window.right - 5);
            EXPECT_EQ(proposed.top, top ? window.top - 5 : window.top + 5);
            EXPECT_EQ(proposed.bottom, bottom ? window.bottom + 5 : window.bottom - 5);
        }
    });
}

TEST(DuplicatesDialog, TheCopyButtonHasATooltipAndOtherControlsNone) {
    testsupport::LinkModuleResources();
    RunDialog(ThreePairs(), [&](CDialogSession&, CCacheDuplicatesDlg& dialog) {
        // Sends the request a tooltip control would send and returns the text, or "(none)" when
        // the dialog answers zero.
        const auto ask = [&](UINT_PTR id, UINT flags) {
            TOOLTIPTEXTW tip{};
            tip.hdr.code = TTN_NEEDTEXTW;
            tip.hdr.idFrom = id;
            tip.uFlags = flags;
            const LRESULT answered = dialog.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
            return answered ? CString(tip.szText) : CString(u"(none)");
        };
        CString expected;
        expected.LoadString(CCacheDuplicatesDlg::kCopyTip);
        EXPECT_EQ(ask(CCacheDuplicatesDlg::kCopyButton, 0), expected);
        const HWND copy = dialog.GetDlgItem(CCacheDuplicatesDlg::kCopyButton)->m_hWnd;
        // With TTF_IDISHWND the id field carries a window handle and not a control id; both forms
        // must find the same text.
        EXPECT_EQ(ask(reinterpret_cast<UINT_PTR>(copy), TTF_IDISHWND), expected);
        EXPECT_EQ(ask(CCacheDuplicatesDlg::kList, 0), CString(u"(none)"));
    });
}
