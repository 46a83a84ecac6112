// The print job dialog's preview check box, asked for only while the form
// printing enables it and carrying the state in and out, and the one-shot
// file type of the next standard file dialog.
#include "app/shell/NativeDialogs.h"

#include "language/commands/PrintCommands.h"

#include <gtest/gtest.h>

namespace NativeDialogsTest_local {

TEST(NativeDialogsTest, ThePrintDialogGetsThePreviewBoxOnlyWhileTheHookIsEnabled)
{
    struct Case {
        bool enabled;
        bool stateBefore;
        bool leftByUser;     // the box as the dialog left it
        bool boxShown;
        bool stateAfter;
    };
    const Case cases[] = {
        {false, true, false, false, true},   // unchanged: no box, the state stays
        {true, true, false, true, false},    // unticked and OK: the flag is cleared
        {true, false, true, true, true},
        {true, false, false, true, false},
    };
    for (const Case& c : cases) {
        PrintHookEnabled = c.enabled;
        PrintOptionState = c.stateBefore;
        PrintDialogSettings record;
        ConfigurePrintDialogHook(/*installing=*/true, &record);
        EXPECT_EQ(record.previewBox, c.boxShown);
        if (record.previewBox) {
            EXPECT_EQ(record.preview, c.stateBefore) << "the box starts as the flag";
            record.preview = c.leftByUser;
        }
        ConfigurePrintDialogHook(/*installing=*/false, &record);
        EXPECT_FALSE(record.previewBox) << "the next dialog is asked again";
        EXPECT_EQ(PrintOptionState, c.stateAfter) << c.enabled << c.stateBefore << c.leftByUser;
    }
    PrintHookEnabled = false;
    PrintOptionState = false;
    ConfigurePrintDialogHook(true, nullptr);
}

TEST(NativeDialogsTest, TheNextFileDialogsTypeIsTakenOnce)
{
    EXPECT_EQ(TakeNextFileDialogType(), 0u);
    SetNextFileDialogType(0x54455854);   // 'TEXT'
    EXPECT_EQ(TakeNextFileDialogType(), 0x54455854u);
    EXPECT_EQ(TakeNextFileDialogType(), 0u) << "the dialog after it lists what it is given";
}

} // namespace NativeDialogsTest_local
