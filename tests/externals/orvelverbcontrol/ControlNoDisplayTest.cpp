// Without a display: open cannot make the window, says so each time, and
// the object goes on working.

#include "tests/externals/orvelverbcontrol/ControlPanelFixture.h"

#include "platform/maxhost/Host.h"
#include "platform/nativewindow/NativeWindow.h"

#include <cstdlib>

namespace
{
// Drives one control object through its inlet with no window available, then compares the console
// errors and the panel's own reports with what each step should add.
class ControlNoDisplay : public ControlPanelTest
{
};

TEST_F (ControlNoDisplay, OpenWithoutADisplaySaysSoEachTime)
{
    // The connection belongs to the whole process: once one is open, unsetting DISPLAY would no
    // longer make the window fail.
    if (nativewindow::getNativeWindowConnectionFd() != -1)
        GTEST_SKIP() << "a display connection is already open in this process";
    unsetenv ("DISPLAY");
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "open");
    maxhost::runUntilIdle();
    EXPECT_EQ (errors(), std::vector<std::string> ({ "couldnt create native window !" }));
    maxhost::sendText (ob (x), 0, "open");
    maxhost::test::doubleClick (ob (x));
    maxhost::sendText (ob (x), 0, "wclose");
    maxhost::runUntilIdle();
    // The record still holds the first error. The second open and the double click add one each,
    // wclose adds none.
    EXPECT_EQ (errors(), std::vector<std::string> ({ "couldnt create native window !", "couldnt create native window !",
                                                     "couldnt create native window !" }));
    EXPECT_FALSE (x->panel->isVisible());
    maxhost::sendText (ob (x), 0, "reverb tr0 3");
    maxhost::runUntilIdle();
    EXPECT_EQ (reported(), std::vector<std::string> ({ "tr0 3" }));
}
} // namespace
