// The error library's texts and its error box, shown through the headless
// message-box driver.
#include <gtest/gtest.h>
#include <string>
#include "NexaErrorCodes.h"
#include "afxdriver.h"

// Checks that listed error codes have a text other than the generic one, and that
// QiroLibErrorMessage shows that text in a message box. The box test installs a scripted driver
// for the length of its scope, so no user is needed, and then reads the boxes back from the dialog
// journal.
TEST(ErrorMessages, EveryCodeTheModuleProducesHasItsOwnText) {
    const QiroErrorCode codes[] = {0,   100, 101, 102, 103, 104, 110, 123, 124, 126, 148, 153, 163, 201, 202, 203,
                                   207, 211, 213, 216, 217, 300, 304, 309, 319, 537, 551, 570, 603, 650, 651, 1302};
    // -1 has no text of its own, so its result is the fallback the others are compared with.
    const std::u16string generic = QiroErrorText(-1);
    for (QiroErrorCode code : codes) EXPECT_NE(QiroErrorText(code), generic) << code;
    EXPECT_NE(QiroErrorText(5200), generic);
    EXPECT_NE(QiroErrorText(5343), generic);
    EXPECT_EQ(QiroErrorText(5344), generic);
}

TEST(ErrorMessages, AnErrorBoxShowsTheCodesTextUnderTheTitle) {
    CScriptedDialogDriver user;
    user.Answer(IDOK);
    CDialogDriverScope scope(&user);
    // The journal is shared, so it is emptied first; the count of two below must cover only this
    // test's boxes.
    AfxGetDialogJournal().Clear();
    EXPECT_EQ(QiroLibErrorMessage(u"Editor", 201), IDOK);
    // A null title is allowed and gives the caption "Error".
    EXPECT_EQ(QiroLibErrorMessage(nullptr, 551), IDOK);
    const auto& boxes = AfxGetDialogJournal().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Editor");
    EXPECT_EQ(boxes[0].text, QiroErrorText(201));
    EXPECT_EQ(boxes[0].flags, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(boxes[1].caption, u"Error");
    EXPECT_EQ(boxes[1].text, QiroErrorText(551));
}
