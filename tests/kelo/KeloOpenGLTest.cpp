// The OpenGL renderer of kelo::Component on screen (under Xvfb, through
// Mesa's software OpenGL).

#include "gui/components/KeloComponent.h"
#include "tests/kelo/support/Harness.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

// Switches a component that already has a window to the OpenGL renderer and back, and checks that
// the reported name follows each time. The window must exist before the switch, and messages are
// pumped after each change before the name is read.
TEST (KeloOpenGL, RendererNameFollowsTheContext)
{
    kelo::Component c ("panel");
    c.setSize (200, 100);
    c.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    c.setVisible (true);
    kelotest::pumpMessages();

    ASSERT_NE (c.getPeer(), nullptr);
    EXPECT_EQ (c.getRenderingEngineNames(), juce::StringArray ({ "Software Renderer", "OpenGL Renderer" }));
    EXPECT_EQ (c.getRendererName(), "Software Renderer");

    c.setOpenGLRendering (true);
    kelotest::pumpMessages();
    EXPECT_EQ (c.getRendererName(), "OpenGL Renderer");

    c.setOpenGLRendering (false);
    kelotest::pumpMessages();
    EXPECT_EQ (c.getRendererName(), "Software Renderer");
    c.removeFromDesktop();
}

