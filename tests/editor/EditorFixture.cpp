#include "EditorFixture.h"

namespace juce
{
// The platform's message pump. The plug-in code is built without modal loops, so
// runDispatchLoopUntil is not there; the tests pump the queue with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editortest
{

void runMessageLoop (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while ((juce::int32) (end - juce::Time::getMillisecondCounter()) > 0);
}

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if ((juce::int32) (end - juce::Time::getMillisecondCounter()) <= 0)
            return done();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

juce::File artefactDirectory()
{
    auto dir = juce::File (QUORVANE_EDITOR_ARTEFACTS);
    dir.createDirectory();
    return dir;
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    auto file = artefactDirectory().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
    return file;
}

EditorWindow::EditorWindow (ZendravoxAudioProcessor& processor, int width)
{
    // The display's pointer is shared by every test and stays where the last one left it. A
    // window opening under it gets enter and move events at a moment the display chooses, and
    // an open menu follows it; so each window starts with it in one place, off the smaller sizes.
    juce::Desktop::setMousePosition ({ 1915, 1075 });
    if (width > 0)
        processor.editorWidth = width;
    editorComponent.reset (dynamic_cast<ZendravoxAudioProcessorEditor*> (processor.createEditor()));
    if (editorComponent == nullptr)
    {
        ADD_FAILURE() << "createEditor did not return the editor";
        return;
    }
    editorComponent->setTopLeftPosition (0, 0);
    editorComponent->addToDesktop (0);
    editorComponent->setVisible (true);
    // The display shows the window and exposes it when it likes, and the first paint builds the
    // scaled artwork; a test must race neither. Once the server shows the window its exposure
    // is on its way here, and the messages pending are handled before the test starts.
    EXPECT_TRUE (runMessageLoopUntil (
        [this]
        {
            auto* p = editorComponent->getPeer();
            return p != nullptr && windowIsViewable ((unsigned long) (juce::pointer_sized_uint) p->getNativeHandle()) &&
                   EditorTestAccess::renderedScale (*editorComponent) > 0.0f;
        }))
        << "the editor was never shown and painted";
    // The framework places the window once more after its first paint; the display's answer
    // (a move and an exposure) must be handled here, not in the middle of a test.
    runMessageLoop (50);
    nudgeWindow ((unsigned long) (juce::pointer_sized_uint) editorComponent->getPeer()->getNativeHandle());
    runMessageLoop (50);
}

EditorWindow::~EditorWindow()
{
    if (editorComponent != nullptr)
    {
        // A host removes the view before deleting the editor.
        editorComponent->removeFromDesktop();
        editorComponent.reset();
    }
}

juce::ComponentPeer& EditorWindow::peer()
{
    auto* p = editorComponent->getPeer();
    jassert (p != nullptr);
    return *p;
}

void EditorWindow::focus()
{
    peer().grabFocus();
    EXPECT_TRUE (runMessageLoopUntil (
        [this]
        {
            auto* p = editorComponent->getPeer();
            return p != nullptr && p->isFocused() && juce::Process::isForegroundProcess();
        }))
        << "the window did not get the focus";
}

void EditorWindow::send (juce::Point<float> position, juce::ModifierKeys mods)
{
    // Each event a little later than the last, as from a real device; the time decides
    // what counts as a double-click.
    eventTime = std::max (eventTime + 20, juce::Time::currentTimeMillis());
    lastPosition = position;
    // The platform peer records the keyboard modifiers of each event here before passing it on;
    // the mouse source reads Alt, Ctrl and Shift from it.
    juce::ModifierKeys::currentModifiers = mods;
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             eventTime);
}

void EditorWindow::moveTo (juce::Point<float> position, juce::ModifierKeys mods)
{
    send (position, mods.withoutMouseButtons());
}

void EditorWindow::press (juce::Point<float> position, juce::ModifierKeys mods)
{
    moveTo (position, mods);
    send (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void EditorWindow::dragTo (juce::Point<float> position, juce::ModifierKeys mods, int steps)
{
    const auto from = lastPosition;
    for (int i = 1; i <= steps; ++i)
        send (from + (position - from) * ((float) i / (float) steps),
              mods.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void EditorWindow::release (juce::Point<float> position, juce::ModifierKeys mods)
{
    send (position, mods.withoutMouseButtons());
}

void EditorWindow::click (juce::Point<float> position, juce::ModifierKeys mods)
{
    press (position, mods);
    release (position, mods);
}

void EditorWindow::doubleClick (juce::Point<float> position)
{
    click (position);
    click (position);
    eventTime += 1000;
}

void EditorWindow::drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods, int steps)
{
    press (from, mods);
    dragTo (to, mods, steps);
    release (to, mods);
    // Let a second press here start afresh, not as a double-click.
    eventTime += 1000;
}

void EditorWindow::wheel (juce::Point<float> position, float deltaY)
{
    moveTo (position);
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    eventTime = std::max (eventTime + 20, juce::Time::currentTimeMillis());
    peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, eventTime, details);
}

void EditorWindow::keyPress (const juce::KeyPress& key)
{
    peer().handleKeyPress (key);
}

void EditorWindow::resizeTo (int width, int height)
{
    editorComponent->setSize (width, height);
    runMessageLoop (20);
}

juce::Image EditorWindow::snapshot()
{
    return editorComponent->createComponentSnapshot (editorComponent->getLocalBounds(), true, 1.0f);
}

juce::Point<float> EditorWindow::toPixels (juce::Point<float> canvasPoint)
{
    return canvasPoint * editorComponent->getUiScale();
}

juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double r = 0, g = 0, b = 0, a = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            a += c.getAlpha();
        }
    const double n = std::max (1, area.getWidth() * area.getHeight());
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n),
                         (juce::uint8) juce::roundToInt (b / n), (juce::uint8) juce::roundToInt (a / n));
}

juce::Component* findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

} // namespace editortest
