/*
 * Renders the editor's drawing helpers into blank images and measures the pixels that come out.
 * Most tests first swap the editor's assets for a tiny archive built in memory, whose shapes have
 * known positions; the two that measure drawn digits keep the bundled assets, because the small
 * archive has no typeface. The fixture's window has a canvas scale of 0.5, so expected pixel
 * positions are half the canvas ones: text centred on canvas (2000, 2000) belongs at pixel (1000,
 * 1000).
 */
#include "EditorFixture.h"

#include "UiBinaryData.h"

#include <cmath>

namespace
{

using editortest::EditorWindow;

// A small archive: one 40 x 40 tick (a white bar from the centre up) placed at canvas
// (1000, 1000, 80, 80), a 16 x 16 picture of a white 8 x 8 square, and no typeface.
std::shared_ptr<quorv::Assets> makeTestAssets()
{
    // The tick's 80 canvas units are 40 pixels at the fixture's scale, exactly the size of this
    // picture, so it serves for the case where no resampling is needed.
    juce::Image tick (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (tick);
        g.setColour (juce::Colours::white);
        g.fillRect (18, 2, 4, 18);
    }
    juce::Image square (juce::Image::ARGB, 16, 16, true);
    square.clear ({ 4, 4, 8, 8 }, juce::Colours::white);

    juce::ZipFile::Builder builder;
    const auto addPng = [&builder] (const juce::Image& image, const juce::String& name)
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        // The builder owns the stream and reads it in writeToStream(), after this lambda has
        // returned. The true makes the stream keep its own copy of the PNG data, which would
        // otherwise be gone by then.
        builder.addEntry (new juce::MemoryInputStream (png.getMemoryBlock(), true), 0, name, juce::Time());
    };
    addPng (tick, "tick.png");
    addPng (square, "square.png");
    // The square has 16 pixels for 400 canvas units, 200 pixels at a scale of 0.5, so unlike the
    // tick it has to be enlarged.
    const juce::String layout = R"({ "sections": { "test": { "elements": {
        "tick": { "file": "tick.png", "x": 1000, "y": 1000, "w": 80, "h": 80 },
        "square": { "file": "square.png", "x": 3000, "y": 1000, "w": 400, "h": 400 } } } } })";
    builder.addEntry (new juce::MemoryInputStream (layout.toRawUTF8(), layout.getNumBytesAsUTF8(), true), 0,
                      "ui_layout.json", juce::Time());

    juce::MemoryOutputStream zip;
    builder.writeToStream (zip, nullptr);
    return std::make_shared<quorv::Assets> (zip.getData(), zip.getDataSize());
}

juce::Image blankCanvas (ZendravoxAudioProcessorEditor& editor)
{
    // The last argument clears the image to transparent, so any alpha found later comes from the
    // drawing under test.
    return juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
}

// Bounds of the pixels with alpha above a threshold.
juce::Rectangle<int> inkBounds (const juce::Image& image, int threshold = 100)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The box starts inside out, so the first pixel found sets all four edges. If none is found,
    // right stays at -1 and the result is an empty rectangle.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() > threshold)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    // Adding 1 turns the last inked column and row into exclusive edges: ink in columns 518 to 521
    // gives a left edge of 518 and a width of 4.
    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

// Angle, clockwise from straight up, of the bright pixels' centroid about a point.
double brightAngleDegrees (const juce::Image& image, juce::Point<float> about)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double a = pixels.getPixelColour (x, y).getAlpha() / 255.0;
            // Each pixel counts by its alpha, measured from its centre, hence the 0.5. Soft edges
            // of a turned shape thus pull the centroid by their share only.
            sx += a * (x + 0.5 - about.x);
            sy += a * (y + 0.5 - about.y);
            n += a;
        }
    // With x first and y negated, 0 is straight up and angles grow clockwise: a centroid 10 pixels
    // to the right gives 90. A blank image leaves n at 0 and gives NaN, which EXPECT_NEAR rejects.
    return std::atan2 (sx / n, -sy / n) * 180.0 / juce::MathConstants<double>::pi;
}

// The loops use the size of the first image, so both must be equally large; the callers compare
// results of drawTick(), which have the editor's size.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return false;
    return true;
}

// The order of the members matters: the window is built on the processor, and the editor reference
// is taken from the window.
class EditorDrawingTest : public testing::Test
{
protected:
    // 2850 wide: a canvas scale of 0.5, so the tick is 40 x 40 pixels at (500, 500).
    ZendravoxAudioProcessor processor;
    EditorWindow window{ processor, 2850 };
    ZendravoxAudioProcessorEditor& editor = window.editor();

    void useTestAssets() { EditorTestAccess::assets (editor) = makeTestAssets(); }

    juce::Image drawTick (float value)
    {
        auto image = blankCanvas (editor);
        juce::Graphics g (image);
        // 135 degrees is half the sweep, the turn to either side of upright.
        EditorTestAccess::drawRotatedElement (editor, g, "tick", value, 135.0f);
        return image;
    }
};

TEST_F (EditorDrawingTest, TicksTurnWithTheValueWithinTheSweep)
{
    useTestAssets();
    // The tick's centre is at canvas 1000 + 80 / 2 = 1040 both ways, which is pixel 520; it is the
    // point the tick turns about.
    const juce::Point<float> centre (520.0f, 520.0f);
    struct Case
    {
        float value;
        double degrees;
    };
    // The angle is (value - 0.5) x 270 degrees, so 0.75 gives 67.5 and 0.25 the same to the left.
    const Case cases[] = { { 0.5f, 0.0 }, { 0.0f, -135.0 }, { 1.0f, 135.0 }, { 0.75f, 67.5 }, { 0.25f, -67.5 } };
    for (const auto& c : cases)
        EXPECT_NEAR (brightAngleDegrees (drawTick (c.value), centre), c.degrees, 2.0) << c.value;

    // Values outside 0 to 1 have to stop at the ends of the sweep and not turn on past them.
    EXPECT_TRUE (samePixels (drawTick (-1.0f), drawTick (0.0f)));
    EXPECT_TRUE (samePixels (drawTick (2.0f), drawTick (1.0f)));

    // Unrotated, the tick lies where the element itself is drawn.
    auto plain = blankCanvas (editor);
    {
        juce::Graphics g (plain);
        EditorTestAccess::drawElement (editor, g, "tick");
    }
    EXPECT_EQ (inkBounds (drawTick (0.5f)), inkBounds (plain));
    // The bar starts at (18, 2) within its picture, and the picture at pixel (500, 500).
    EXPECT_EQ (inkBounds (plain), juce::Rectangle<int> (518, 502, 4, 18));

    // A picture already at its drawn size is copied onto the nearest whole pixel, unblurred.
    auto moved = blankCanvas (editor);
    {
        juce::Graphics g (moved);
        // The offsets are in canvas units: 1.3 x 0.5 is 0.65 pixels, rounded to 1, and -0.7 x 0.5
        // is -0.35, rounded to 0. The ink therefore moves one pixel right and stays at the same
        // height.
        EditorTestAccess::drawElement (editor, g, "tick", 1.3f, -0.7f);
    }
    // With a threshold of 0 even a faint blurred fringe would widen the box.
    EXPECT_EQ (inkBounds (moved, 0), juce::Rectangle<int> (519, 502, 4, 18));
    EXPECT_EQ (moved.getPixelAt (520, 510).getAlpha(), 255);
}

TEST_F (EditorDrawingTest, GlowLightsAHaloAroundTheShapeByLevel)
{
    useTestAssets();
    const auto glowAt = [&] (float level)
    {
        auto image = blankCanvas (editor);
        juce::Graphics g (image);
        EditorTestAccess::drawElementWithGlow (editor, g, "square", level);
        return image;
    };

    // The picture covers (1500, 500) to (1700, 700) pixels, its square (1550, 550) to (1650, 650).
    const auto off = glowAt (0.0f);
    // At level 0 nothing is painted, not even the shape itself.
    EXPECT_TRUE (inkBounds (off, 0).isEmpty());

    const auto full = glowAt (1.0f);
    const auto inside = full.getPixelAt (1600, 600);
    EXPECT_GE (inside.getRed(), 250);
    EXPECT_GE (inside.getBlue(), 250);
    EXPECT_GT (inside.getAlpha(), 230);
    // A soft halo reaches beyond the square's edge, and fades away from it.
    EXPECT_GT (full.getPixelAt (1545, 600).getAlpha(), 0);
    // The points lie 5 and 15 pixels outside the square's left edge at 1550. The one at 1505 is 45
    // pixels out and has to stay clear, although it is still within the picture's area.
    EXPECT_GT (full.getPixelAt (1545, 600).getAlpha(), full.getPixelAt (1535, 600).getAlpha());
    EXPECT_EQ (full.getPixelAt (1505, 600).getAlpha(), 0);

    const auto half = glowAt (0.5f);
    EXPECT_LT (half.getPixelAt (1600, 600).getAlpha(), inside.getAlpha());
    // The glow picture is cached under the element's name, with no level in the key, after
    // drawings at three levels.
    EXPECT_EQ (EditorTestAccess::glowImageCache (editor).count ("square"), 1u);
}

TEST_F (EditorDrawingTest, ScaledImageCacheSharesExactSizesAndNeverMakesEmptyImages)
{
    useTestAssets();
    auto& cache = EditorTestAccess::scaledImageCache (editor);
    const auto& tick = EditorTestAccess::assets (editor)->findElement ("tick")->image;

    EditorTestAccess::rebuildScaledImageCache (editor, 0.5f);
    ASSERT_EQ (cache.size(), 2u);
    // An equal pixel address means that the cache shares the picture from the assets and made no
    // copy.
    EXPECT_EQ (cache["tick"].getPixelData(), tick.getPixelData()) << "40 x 40 is already the size at 0.5";
    EXPECT_EQ (cache["square"].getWidth(), 200);
    EXPECT_EQ (cache["square"].getHeight(), 200);
    EXPECT_FLOAT_EQ (EditorTestAccess::renderedScale (editor), 0.5f);

    // At this scale the square would be 0.04 pixels wide and the tick 0.008. Both would round to
    // nothing, so the size has to be held at one pixel.
    EditorTestAccess::rebuildScaledImageCache (editor, 0.0001f);
    for (const auto& [name, image] : cache)
    {
        EXPECT_EQ (image.getWidth(), 1) << name;
        EXPECT_EQ (image.getHeight(), 1) << name;
    }
}

TEST_F (EditorDrawingTest, ValueTextIsCentredOnItsInkAndShrunkToFit)
{
    const auto draw = [&] (const juce::String& text, float maxWidth)
    {
        auto image = blankCanvas (editor);
        juce::Graphics g (image);
        EditorTestAccess::drawValueText (editor, g, text, { 2000.0f, 2000.0f }, 200.0f, maxWidth);
        // Counts pixels that are at least about half covered, so that antialiased edges do not
        // enlarge the box.
        return inkBounds (image, 127);
    };

    const auto digits = draw ("88", 0.0f);
    ASSERT_FALSE (digits.isEmpty());
    EXPECT_NEAR (digits.toFloat().getCentreX(), 1000.0f, 1.0f);
    EXPECT_NEAR (digits.toFloat().getCentreY(), 1000.0f, 1.0f);

    // A lone minus sign sits at the digits' vertical centre, not on their baseline.
    const auto minus = draw ("-", 0.0f);
    EXPECT_NEAR (minus.toFloat().getCentreY(), 1000.0f, 1.0f);
    EXPECT_LT (minus.getHeight(), digits.getHeight() / 3);

    // A width limit of 0 or less means no limit, so -5 has to give the same ink as 0.
    EXPECT_EQ (draw ("88", -5.0f), digits);
    EXPECT_EQ (draw ("88", 10000.0f), digits) << "never enlarged";

    // Half the ink width in canvas units: half as wide, half as tall, same centre.
    const float inkWidthCanvas = (float) digits.getWidth() / 0.5f;
    // The ink is measured in pixels but the limit is in canvas units, hence the division by 0.5
    // above: 80 pixels are 160 units, and a limit of 80 units then leaves 40 pixels.
    const auto shrunk = draw ("88", inkWidthCanvas / 2.0f);
    EXPECT_NEAR ((float) shrunk.getWidth(), (float) digits.getWidth() / 2.0f, 2.0f);
    EXPECT_NEAR ((float) shrunk.getHeight(), (float) digits.getHeight() / 2.0f, 2.0f);
    EXPECT_NEAR (shrunk.toFloat().getCentreX(), 1000.0f, 1.0f);
    EXPECT_NEAR (shrunk.toFloat().getCentreY(), 1000.0f, 1.0f);

    // Spaces have a width but no ink, so there is no box to centre on; like the empty string, they
    // must paint nothing.
    EXPECT_TRUE (draw ("   ", 0.0f).isEmpty());
    EXPECT_TRUE (draw ("", 0.0f).isEmpty());
}

// The font height is meant as the typeface's ascent plus descent (its own "hhea" metrics), so a
// digit's ink is the cap height's share of it; another height convention would make every
// value text larger or smaller than the artwork's lettering.
TEST_F (EditorDrawingTest, DigitInkHeightFollowsTheTypefacesOwnMetrics)
{
    // Reads the font from the bundled archive directly, so that the expected height does not
    // depend on the drawing code under test. The ZipFile does not own the stream, which is
    // declared first and so outlives it.
    juce::MemoryInputStream stream (UiBinaryData::ui_bundle_zip, (size_t) UiBinaryData::ui_bundle_zipSize, false);
    juce::ZipFile zip (&stream, false);
    std::unique_ptr<juce::InputStream> entry (
        zip.createStreamForEntry (zip.getIndexOfFileName ("BarlowCondensed-SemiBold.ttf")));
    ASSERT_NE (entry, nullptr);
    juce::MemoryBlock font;
    entry->readIntoMemoryBlock (font);
    const auto* bytes = static_cast<const juce::uint8*> (font.getData());
    // Numbers in the font file are big-endian: the bytes 0x03 0xE8 are 1000.
    const auto u16 = [bytes] (size_t at) { return (int) ((bytes[at] << 8) | bytes[at + 1]); };
    // Going through a 16-bit signed type restores the sign: 0xFF38 is 65336 as read, and becomes
    // -200.
    const auto s16 = [&u16] (size_t at) { return (int) (juce::int16) u16 (at); };
    // Searches the table directory, which follows a 12-byte header and has 16-byte records with
    // the tag first and the table's offset 8 bytes in. The result 0 means not found; no table can
    // start there, as that is where the header lies.
    const auto table = [&] (const char* tag) -> size_t
    {
        for (int i = 0, n = u16 (4); i < n; ++i)
            if (std::memcmp (bytes + 12 + 16 * i, tag, 4) == 0)
                return (size_t) juce::ByteOrder::bigEndianInt (bytes + 12 + 16 * i + 8);
        return 0;
    };
    const size_t hhea = table ("hhea"), os2 = table ("OS/2");
    ASSERT_TRUE (hhea != 0 && os2 != 0);
    // The descent is stored as a negative number, so ascent - descent below adds the two. With
    // 1000, -200 and a cap height of 700, for example, the digits should be 200 x 700 / 1200,
    // about 117 pixels tall.
    const int ascent = s16 (hhea + 4), descent = s16 (hhea + 6), capHeight = s16 (os2 + 88);

    auto image = blankCanvas (editor);
    {
        juce::Graphics g (image);
        EditorTestAccess::drawValueText (editor, g, "0123456789", { 2000.0f, 2000.0f }, 400.0f, 0.0f);
    }
    // 400 canvas units at scale 0.5 are 200 pixels of font height.
    const double expected = 200.0 * capHeight / (ascent - descent);
    // The 3 % leaves room for round digits, which reach slightly past the flat ones, and for
    // measuring in whole pixels.
    EXPECT_NEAR (inkBounds (image, 127).getHeight(), expected, 0.03 * expected)
        << "hhea " << ascent << " / " << descent << ", cap height " << capHeight;
}

TEST_F (EditorDrawingTest, AMissingTypefaceDrawsNoTextAndKeepsTheLabelFont)
{
    useTestAssets();
    // Makes sure the rest of the test really runs without a typeface.
    ASSERT_EQ (EditorTestAccess::assets (editor)->typeface, nullptr);

    auto image = blankCanvas (editor);
    {
        juce::Graphics g (image);
        EditorTestAccess::drawValueText (editor, g, "88", { 2000.0f, 2000.0f }, 200.0f, 0.0f);
    }
    EXPECT_TRUE (inkBounds (image, 0).isEmpty());

    // Resizing and painting the whole window must also get through with no typeface, not just the
    // single call above.
    window.resizeTo (1000, 737);
    EXPECT_EQ (editor.getWidth(), 1000);
    const auto snapshot = window.snapshot();
    EXPECT_EQ (snapshot.getWidth(), 1000);
}

} // namespace
