#include "EditorFixture.h"

namespace
{

using editortest::EditorWindow;

TEST (EditorWindowTest, OpensOnTheDesktopAtTheFixedAspectAndPaints)
{
    ZendravoxAudioProcessor processor;
    EditorWindow window (processor, 1000);
    auto& editor = window.editor();

    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 737);
    EXPECT_NE (editor.getPeer(), nullptr);

    const auto image = window.snapshot();
    editortest::writePng (image, "window-opens-1000");
    EXPECT_EQ (image.getWidth(), 1000);
    EXPECT_EQ (image.getHeight(), 737);
    EXPECT_TRUE (editortest::meanColour (image, image.getBounds()).isOpaque());
}

} // namespace
