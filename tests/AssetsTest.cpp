/*
 * Checks the picture archive built into the program and the loader that turns such an archive into
 * named images with canvas rectangles. The first test reads the archive's bytes directly; the next
 * ones load it once through shippedSet and compare names, rectangles and counts with fixed values
 * and with the tables the editor draws from. The later loader tests build tiny archives with
 * Fixture, whose few chosen pixels make each derived picture predictable: pictures and rectangles
 * go in through add, zip writes the layout and the archive, and load hands the bytes to
 * quorv::Assets. The last test covers the lifetime of the set that open editors share.
 */
#include "editor/Assets.h"
#include "tools/artwork/PanelGeometry.h"

#include "UiBinaryData.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>

namespace
{

// ---------------------------------------------------------------------------------------------
// The shipped archive

struct RawEntry
{
    juce::String name;
    int method;
};

// Reads the central directory as the bytes stand, so the storage method of each entry is seen.
std::vector<RawEntry> centralDirectory (const juce::uint8* data, size_t size)
{
    // Works back from the end of the data, because the end record is followed by a comment of
    // unknown length. The record takes 22 bytes, so the data must be at least that long or the
    // start position wraps round. Data with no end record gives an empty list.
    std::vector<RawEntry> entries;
    // ZIP fields are little-endian and may sit at odd offsets, so both readers put them together
    // byte by byte instead of casting the pointer.
    const auto u16 = [data] (size_t at) { return (int) (data[at] | (data[at + 1] << 8)); };
    const auto u32 = [data] (size_t at)
    {
        return (size_t) data[at] | ((size_t) data[at + 1] << 8) | ((size_t) data[at + 2] << 16) |
               ((size_t) data[at + 3] << 24);
    };
    // Offset 0 is not tried. An end record there would leave no room for entries before it, so the
    // result is the same empty list.
    for (size_t end = size - 22; end > 0; --end)
    {
        if (u32 (end) != 0x06054b50)
            continue;
        // The end record holds the number of entries at offset 10 and the position of the first
        // directory header at offset 16.
        const int count = u16 (end + 10);
        size_t at = u32 (end + 16);
        // Needs a whole 46-byte fixed header before reading one, and stops at a wrong signature. A
        // damaged directory therefore gives a short list, which the test's entry count then
        // catches.
        for (int i = 0; i < count && at + 46 <= size; ++i)
        {
            if (u32 (at) != 0x02014b50)
                break;
            const int nameLength = u16 (at + 28), extra = u16 (at + 30), comment = u16 (at + 32);
            entries.push_back ({ juce::String::fromUTF8 ((const char*) data + at + 46, nameLength), u16 (at + 10) });
            // Name, extra field and comment follow the fixed part, and all three lengths count
            // towards the next header. With a 14-byte name and neither of the others, the next
            // header is 60 bytes further on.
            at += 46 + (size_t) (nameLength + extra + comment);
        }
        break;
    }
    return entries;
}

TEST (UiArchive, HoldsTheLayoutTheTypefaceAndOnePictureForEveryElementStoredAtTheRoot)
{
    const auto entries =
        centralDirectory ((const juce::uint8*) UiBinaryData::ui_bundle_zip, (size_t) UiBinaryData::ui_bundle_zipSize);
    // 169 is the 167 pictures counted below plus the layout and the typeface. A file added to or
    // taken from the archive means changing this number, the picture count and usually the element
    // count of the loader test.
    ASSERT_EQ (entries.size(), 169u);

    juce::StringArray names;
    for (const auto& e : entries)
    {
        // Method 0 means stored. The check needs the raw directory, since reading an entry through
        // juce::ZipFile gives the same bytes whether it was compressed or not.
        EXPECT_EQ (e.method, 0) << e.name << " is compressed";
        EXPECT_FALSE (e.name.containsChar ('/')) << e.name;
        names.add (e.name);
    }
    EXPECT_TRUE (names.contains ("ui_layout.json"));
    EXPECT_TRUE (names.contains ("BarlowCondensed-SemiBold.ttf"));
    EXPECT_TRUE (names.contains ("SFONDO_5700x4200.png"));

    // Neither object takes a copy or ownership: the stream reads the built-in data in place and
    // the zip borrows the stream, so the stream is declared first and outlives it.
    juce::MemoryInputStream stream (UiBinaryData::ui_bundle_zip, (size_t) UiBinaryData::ui_bundle_zipSize, false);
    juce::ZipFile zip (&stream, false);
    int pngs = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        if (! name.endsWith (".png"))
            continue;
        ++pngs;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        ASSERT_NE (in, nullptr);
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock (bytes);
        // Colour type 6 (RGBA) at byte 25 of the header: the glow and mask passes need alpha.
        ASSERT_GT (bytes.getSize(), 26u);
        // Before the colour type come 8 signature bytes, 8 bytes of chunk length and type, 4 each
        // of width and height and 1 of bit depth: 25 in all. The size check above keeps this index
        // in range.
        EXPECT_EQ ((int) (juce::uint8) bytes[25], 6) << name;
    }
    EXPECT_EQ (pngs, 167);
}

// ---------------------------------------------------------------------------------------------
// The shipped set as the loader builds it

// Loaded apart from the shared set, so the sharing test alone decides that set's lifetime.
const quorv::Assets& shippedSet()
{
    // Built on the first call and kept until the program ends, so the tests that use it pay for
    // loading the full archive once. It is const, so no test can alter what the next one sees.
    static const quorv::Assets set;
    return set;
}

void expectRect (const LayoutElement* e, float x, float y, float w, float h, const char* name)
{
    // A fatal check leaves only this helper, not the test that called it, so a missing element is
    // reported by name and a loop over cases carries on with the next one.
    ASSERT_NE (e, nullptr) << name;
    EXPECT_NEAR (e->x, x, 0.01f) << name;
    EXPECT_NEAR (e->y, y, 0.01f) << name;
    EXPECT_NEAR (e->w, w, 0.01f) << name;
    EXPECT_NEAR (e->h, h, 0.01f) << name;
}

TEST (AssetsLoader, HoldsTheLayoutElementsAndAllThirtyTwoDerivedOnes)
{
    const auto& set = shippedSet();
    // 199 is the 167 pictures of the archive plus the thirty-two elements the loader derives from
    // them.
    EXPECT_EQ (set.elements.size(), 199u);
    EXPECT_NE (set.typeface, nullptr);

    const char* derived[] = { "delay_st_ratio_scritta_OFF", "OSC_ON_blocco_neutro",   "osc_pw_tacca_ON_neutro",
                              "osc_dist_tacca_ON_neutro",   "voice_MONO_BRIGHT",      "voice_POLY_BRIGHT",
                              "voice_LEGATO_BRIGHT",        "filtro_HP12_BRIGHT",     "filtro_HP24_BRIGHT",
                              "filtro_LP12_BRIGHT",         "filtro_LP24_BRIGHT",     "lfo_sync_BRIGHT",
                              "lfo_retrig_BRIGHT",          "lfo_onda_sine_BRIGHT",   "lfo_onda_tri_BRIGHT",
                              "lfo_onda_saw_up_BRIGHT",     "lfo_onda_saw_dw_BRIGHT", "lfo_onda_sqr_BRIGHT",
                              "lfo_onda_sh_BRIGHT",         "master_scritta_OFF",     "griglia_sinistra_SPENTA",
                              "griglia_destra_SPENTA",      "griglia_sinistra_FORMA", "griglia_destra_FORMA" };
    for (const auto* name : derived)
        EXPECT_NE (set.findElement (name), nullptr) << name;
    // The glow names come from the activityGlows table itself, so a row added there is looked for
    // here without changing the test.
    for (const auto& glow : activityGlows)
        EXPECT_NE (set.findElement (glow.name), nullptr) << glow.name;
}

TEST (AssetsLoader, ElementsTheEditorReliesOnHaveTheirFixedRectangles)
{
    const auto& set = shippedSet();
    struct Case
    {
        const char* name;
        float x, y, w, h;
    };
    // Rectangles are x, y, width and height in canvas units, on the 5700 by 4200 canvas that
    // SFONDO fills. A rectangle may start outside it: osc_volume_tacca_ON begins at x = -53,
    // because the square has to be centred on its knob.
    const Case cases[] = {
        { "SFONDO", 0, 0, 5700, 4200 },
        { "OSC_ON_blocco", 87, 274, 1696, 1401 },
        { "osc_pw_tacca_ON", 1174, 1146, 234, 234 },
        { "osc_dist_tacca_ON", 1572, 1172, 182, 182 },
        { "FILTER_UNISON_TUNE_blocco", 3827, 65, 1673, 1817 },
        { "LFO_FX_blocco", 3790, 1994, 1819, 2109 },
        { "master_scritta", 2625, 1309, 443, 120 },
        { "griglia_sinistra_BASE", 2041, 1809, 450, 406 },
        { "griglia_sinistra_MAX", 2041, 1809, 450, 406 },
        { "griglia_destra_BASE", 3209, 1809, 450, 406 },
        { "griglia_destra_MAX", 3209, 1809, 450, 406 },
        { "credits_pannello", 660, 918, 4380, 2364 },
        { "popup_modello", 3142, 412, 299, 323 },
        { "preset_freccia_su", 3305, 223, 60, 23 },
        { "preset_freccia_giu", 3305, 281, 60, 23 },
        { "hq_ON", 1799, 93, 198, 209 },
        { "hq_OFF", 1799, 93, 198, 209 },
        { "delay_st_ratio_scritta_OFF", 4812, 3820, 216, 148 },
        { "osc_volume_tacca_ON", -53, 431, 958, 958 },
    };
    for (const auto& c : cases)
        expectRect (set.findElement (c.name), c.x, c.y, c.w, c.h, c.name);
    // Seventeen pictures, 00 to 16, must share one rectangle, so that swapping one for another
    // does not move the drawing. The number is padded to two digits to match the element names.
    for (int i = 0; i <= 16; ++i)
    {
        const auto name = "osc_pulse_pw_" + juce::String (i).paddedLeft ('0', 2);
        expectRect (set.findElement (name), 1193, 941, 200, 122, name.toRawUTF8());
    }

    // The popup badge is laid out in image pixels; the preset arrows are drawn at 4 pixels per unit.
    EXPECT_EQ (set.findElement ("popup_modello")->image.getBounds(), juce::Rectangle<int> (0, 0, 299, 323));
    // The 60 units of width give 240 pixels, but the 23 units of height give 91 and not 92, so an
    // image's size cannot be worked out from its rectangle alone.
    EXPECT_EQ (set.findElement ("preset_freccia_su")->image.getBounds(), juce::Rectangle<int> (0, 0, 240, 91));
}

// A tick turns about its rectangle's centre, so that centre must be its knob's centre.
TEST (AssetsLoader, EveryKnobTickIsCentredOnItsKnob)
{
    const auto& set = shippedSet();
    int ticks = 0;
    for (const auto& k : panel::knobs())
    {
        // Names and offsets are filled in step: entry i of one belongs to entry i of the other,
        // and each name added needs its offset.
        juce::StringArray names;
        std::vector<float> offsets;
        if (k.hasOnOff)
        {
            names.add (juce::String (k.tick) + "_ON");
            offsets.push_back (0.0f);
            // This tick is checked in its ON form only; the other knobs with an on/off pair have
            // both forms checked.
            if (juce::String (k.tick) != "osc_volume_tacca")
            {
                names.add (juce::String (k.tick) + "_OFF");
                // Oscillator ticks that are off are laid out at oscillator 3.
                offsets.push_back (k.block == panel::Block::oscillator ? 2293.46f : 0.0f);
            }
        }
        else
        {
            names.add (k.tick);
            offsets.push_back (0.0f);
        }
        for (int i = 0; i < names.size(); ++i)
        {
            const auto* e = set.findElement (names[i]);
            ASSERT_NE (e, nullptr) << names[i];
            // The centre is the position plus half the size: a rectangle at (1174, 1146) of 234 by
            // 234 has it at (1291, 1263). The 0.02 leaves room for rounding in the layout's
            // numbers.
            EXPECT_NEAR (e->x + e->w / 2, k.cx, 0.02f) << names[i];
            EXPECT_NEAR (e->y + e->h / 2, k.cy + offsets[(size_t) i], 0.02f) << names[i];
            EXPECT_GE (e->w, 2 * k.r) << names[i] << " is smaller than its knob";
            ++ticks;
        }
    }
    // The count guards the loop itself, which would pass without checking anything if the knob
    // table were empty or lost some rows.
    EXPECT_EQ (ticks, 47); // with the four unrotated sub switch marks, the layout's 51 ticks
}

juce::Rectangle<float> rectOf (const LayoutElement& e)
{
    return { e.x, e.y, e.w, e.h };
}

// The timer repaints only these areas when an animated element changes, so the art must stay inside.
TEST (AssetsLoader, AnimatedElementsLieInsideTheAreasTheTimerRepaints)
{
    const auto& set = shippedSet();
    // Given as x, y, width, height, so the first spans x 3740 to 4600 and y 1930 to 2760, the
    // second x 5220 to 5380 and y 1250 to 1470. They must stay equal to what the timer repaints;
    // art reaching past them would leave stale pixels on screen.
    const juce::Rectangle<float> lfoFlash (3740, 1930, 860, 830), filterFlash (5220, 1250, 160, 220);
    for (const char* name :
         { "lfo_onda_sine_BRIGHT", "lfo_onda_tri_BRIGHT", "lfo_onda_saw_up_BRIGHT", "lfo_onda_saw_dw_BRIGHT",
           "lfo_onda_sqr_BRIGHT", "lfo_onda_sh_BRIGHT", "lfo_sync_BRIGHT", "lfo_retrig_BRIGHT" })
        EXPECT_TRUE (lfoFlash.contains (rectOf (*set.findElement (name)))) << name;
    for (const char* name : { "filtro_HP12_ON", "filtro_HP24_ON", "filtro_LP12_ON", "filtro_LP24_ON",
                              "filtro_HP12_BRIGHT", "filtro_HP24_BRIGHT", "filtro_LP12_BRIGHT", "filtro_LP24_BRIGHT" })
        EXPECT_TRUE (filterFlash.contains (rectOf (*set.findElement (name)))) << name;

    // Each lettering glow is cut from its own search area.
    for (const auto& glow : activityGlows)
        EXPECT_TRUE (glow.area.contains (rectOf (*set.findElement (glow.name)))) << glow.name;
}

// ---------------------------------------------------------------------------------------------
// Small archives built here

struct FixtureElement
{
    juce::String name;
    juce::String file;
    // Held as var rather than float so that a test can also give text, a number too large for a
    // float, or nothing: a void value leaves the property out of the layout.
    juce::var x, y, w, h;
};

// PNG is lossless, so an opaque pixel set in a test comes back from the loader unchanged and can
// be compared exactly.
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::Image filled (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), c);
    return image;
}

// Collects elements and their pictures, then writes them as an archive shaped like the shipped
// one. Building and loading are const, so one fixture can be loaded several times with different
// settings.
class Fixture
{
public:
    // Written into the layout text as 1e300, which JSON can hold and a float cannot.
    static constexpr int hugeNumber = 987654321;

    // Adding a name twice replaces both its picture and its layout entry, as the file map and the
    // JSON object each keep one value for a name.
    void add (const juce::String& name, const juce::Image& image, juce::var x, juce::var y, juce::var w, juce::var h)
    {
        elements.push_back ({ name, name + ".png", x, y, w, h });
        files[name + ".png"] = pngOf (image);
    }
    // Lists an element in the layout without putting a picture in the archive. The file may be
    // absent altogether or name another entry that is no image.
    void addWithoutFile (const juce::String& name, const juce::String& file, float x, float y, float w, float h)
    {
        elements.push_back ({ name, file, x, y, w, h });
    }

    juce::MemoryBlock zip (int canvasWidth = 5700, bool withTypeface = false) const
    {
        // The layout is nested as sections, one section, elements, then one object for each
        // element. Each new object is owned by the juce::var it is wrapped in, which frees it with
        // the tree.
        auto* section = new juce::DynamicObject();
        auto* items = new juce::DynamicObject();
        for (const auto& e : elements)
        {
            auto* item = new juce::DynamicObject();
            item->setProperty ("file", e.file);
            // Skips void values, so a coordinate given as {} is missing from the JSON instead of
            // being written as null.
            for (const auto& [key, value] :
                 { std::pair{ "x", e.x }, std::pair{ "y", e.y }, std::pair{ "w", e.w }, std::pair{ "h", e.h } })
                if (! value.isVoid())
                    item->setProperty (key, value);
            items->setProperty (e.name, juce::var (item));
        }
        section->setProperty ("elements", juce::var (items));
        auto* sections = new juce::DynamicObject();
        sections->setProperty ("TEST", juce::var (section));
        auto* canvas = new juce::DynamicObject();
        canvas->setProperty ("width", canvasWidth);
        canvas->setProperty ("height", 4200);
        auto* root = new juce::DynamicObject();
        root->setProperty ("canvas", juce::var (canvas));
        root->setProperty ("sections", juce::var (sections));
        // Works on the finished text, so no element name or other number in a fixture may contain
        // the digits 987654321.
        const auto json = juce::JSON::toString (juce::var (root)).replace (juce::String (hugeNumber), "1e300");

        juce::ZipFile::Builder builder;
        // The builder owns and deletes the streams it is given. Level 0 stores the entry
        // uncompressed, like those of the shipped archive, and the length is counted in UTF-8
        // bytes, not characters.
        builder.addEntry (new juce::MemoryInputStream (json.toRawUTF8(), json.getNumBytesAsUTF8(), true), 0,
                          "ui_layout.json", juce::Time());
        if (withTypeface)
        {
            // Any TrueType data will do; the shipped archive has one.
            juce::MemoryInputStream shipped (UiBinaryData::ui_bundle_zip, (size_t) UiBinaryData::ui_bundle_zipSize,
                                             false);
            juce::ZipFile shippedZip (&shipped, false);
            // The entry stream reads through the zip and its source stream, so the font has to be
            // read into memory while both still exist.
            std::unique_ptr<juce::InputStream> font (
                shippedZip.createStreamForEntry (shippedZip.getIndexOfFileName ("BarlowCondensed-SemiBold.ttf")));
            juce::MemoryBlock fontData;
            font->readIntoMemoryBlock (fontData);
            // The stream must hold its own copy: entries are read when the archive is written
            // further down, and fontData is gone by then.
            builder.addEntry (new juce::MemoryInputStream (fontData, true), 0, "BarlowCondensed-SemiBold.ttf",
                              juce::Time());
        }
        // The map is sorted by name, so the pictures follow in the same order however a test added
        // them.
        for (const auto& [name, bytes] : files)
            builder.addEntry (new juce::MemoryInputStream (bytes, true), 0, name, juce::Time());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    std::unique_ptr<quorv::Assets> load (int canvasWidth = 5700, bool withTypeface = false) const
    {
        const auto data = zip (canvasWidth, withTypeface);
        // The archive bytes are released when this function returns, so the constructor has to
        // finish with them; the set it returns must not point into them.
        return std::make_unique<quorv::Assets> (data.getData(), data.getSize());
    }

private:
    std::vector<FixtureElement> elements;
    std::map<juce::String, juce::MemoryBlock> files;
};

// Mixes usable and unusable rectangles in one layout, which also shows that one bad element does
// not stop the others from loading. The picture is the same valid one in each case, so the
// rectangle alone decides.
TEST (AssetsLoader, ElementsWithoutAPictureOrAUsableRectangleAreLeftOut)
{
    // Too large for a float: the loader's conversion makes it infinite.
    const juce::var huge = Fixture::hugeNumber;
    struct Case
    {
        const char* name;
        juce::var x, y, w, h;
        bool kept;
    };
    // Each refused case breaks one value and keeps the rest ordinary. Width and height must be
    // present, finite numbers above zero; a position may be negative but must be finite.
    const Case cases[] = {
        { "plain", 10, 20, 30, 40, true },
        { "negative_position", -53, 431, 958, 958, true },
        { "zero_width", 10, 20, 0, 40, false },
        { "negative_height", 10, 20, 30, -4, false },
        { "missing_width", 10, 20, {}, 40, false },
        { "missing_height", 10, 20, 30, {}, false },
        { "huge_width", 10, 20, huge, 40, false },
        { "huge_x", huge, 20, 30, 40, false },
        { "text_height", 10, 20, 30, "tall", false },
    };
    Fixture fixture;
    for (const auto& c : cases)
        fixture.add (c.name, filled (4, 4, juce::Colours::grey), c.x, c.y, c.w, c.h);
    fixture.addWithoutFile ("no_picture", "absent.png", 1, 2, 3, 4);
    // Here the file does exist in the archive but does not decode as an image, a different failure
    // from the absent one above.
    fixture.addWithoutFile ("not_a_picture", "ui_layout.json", 1, 2, 3, 4);

    const auto set = fixture.load();
    for (const auto& c : cases)
        EXPECT_EQ (set->findElement (c.name) != nullptr, c.kept) << c.name;
    EXPECT_EQ (set->findElement ("no_picture"), nullptr);
    EXPECT_EQ (set->findElement ("not_a_picture"), nullptr);
    // Only "plain" and "negative_position" remain. The exact count also shows that nothing is
    // derived when the source pictures are missing.
    EXPECT_EQ (set->elements.size(), 2u);
    EXPECT_EQ (set->typeface, nullptr);

    expectRect (set->findElement ("negative_position"), -53, 431, 958, 958, "negative_position");
}

TEST (AssetsLoader, TheCanvasSizeInTheLayoutChangesNothing)
{
    Fixture fixture;
    fixture.add ("osc_pw_tacca_ON", filled (8, 8, juce::Colour (0xff2040e0)), 1174, 1146, 234, 234);
    // The tick lies at x = 1174, far outside a canvas 100 wide, so any scaling or clipping to the
    // canvas would show as a difference between the two sets.
    const auto a = fixture.load (5700, true);
    const auto b = fixture.load (100, true);
    ASSERT_EQ (a->elements.size(), b->elements.size());
    EXPECT_NE (b->typeface, nullptr);
    // Equal counts together with each name of one set being found in the other mean that both hold
    // the same names, derived ones included.
    for (const auto& [name, e] : a->elements)
    {
        const auto* other = b->findElement (name);
        ASSERT_NE (other, nullptr) << name;
        EXPECT_EQ (rectOf (e), rectOf (*other)) << name;
        EXPECT_EQ (e.image.getBounds(), other->image.getBounds()) << name;
    }
}

TEST (AssetsLoader, TheGreyStereoRatioLabelKeepsItsRectangleWhenTheCropIsClipped)
{
    // A panel that ends half way through the label's area, at 2 pixels per unit.
    Fixture fixture;
    // 200 by 100 pixels over 100 by 50 units gives the 2 pixels per unit. The label starts 50
    // units right of and 30 below the panel's corner, which is pixel (100, 60).
    juce::Image panel = filled (200, 100, juce::Colour (0xff303030));
    // In the crop that starts at (100, 60) this pixel becomes (20, 10), where it is looked up
    // below.
    panel.setPixelAt (120, 70, juce::Colour (0xff2060ff));
    fixture.add ("LFO_FX_blocco", panel, 4762, 3790, 100, 50);

    const auto set = fixture.load();
    const auto* grey = set->findElement ("delay_st_ratio_scritta_OFF");
    expectRect (grey, 4812, 3820, 216, 148, "delay_st_ratio_scritta_OFF");
    // Only the part of the area that the panel covers: from (100, 60) to the panel's edge.
    EXPECT_EQ (grey->image.getBounds(), juce::Rectangle<int> (0, 0, 100, 40));

    // The blue pixel is greyed, the neutral ones stay.
    const auto* source = set->findElement ("LFO_FX_blocco");
    // The crop is shifted by (100, 60), so its pixel (50, 20) is the panel's (150, 80), a neutral
    // one that must come through unchanged.
    EXPECT_EQ (grey->image.getPixelAt (50, 20), source->image.getPixelAt (150, 80));
    const auto greyed = grey->image.getPixelAt (20, 10);
    // Blue exceeds red by 0xff - 0x20 = 223 in the source. Asking only for a smaller gap leaves
    // the strength of the greying open, while the alpha must stay full.
    EXPECT_LT ((int) greyed.getBlue() - (int) greyed.getRed(), 0xff - 0x20);
    EXPECT_EQ (greyed.getAlpha(), 255);
}

TEST (AssetsLoader, AnActivityGlowIsTheTightBoxOfItsBrightPixelsMappedBack)
{
    // The filter block at 2 pixels per unit; bright lettering covers canvas (3800..3810, 820..823).
    Fixture fixture;
    // 1000 by 600 pixels over 500 by 300 units at (3700, 700). Pixel (200, 240) is therefore
    // canvas (3800, 820), the corner of the lettering.
    juce::Image panel = filled (1000, 600, juce::Colour (0xff202020));
    for (int y = 240; y < 246; ++y)
        for (int x = 200; x < 220; ++x)
            panel.setPixelAt (x, y, juce::Colours::white);
    // Bright pixels outside every search area must not count.
    panel.setPixelAt (900, 500, juce::Colours::white);
    fixture.add ("FILTER_UNISON_TUNE_blocco", panel, 3700, 700, 500, 300);

    const auto set = fixture.load();
    const auto* glow = set->findElement ("unison_voice_scritta");
    ASSERT_NE (glow, nullptr);
    // Crop starts at pixel (154, 184); bright box (46..66, 56..62) in it, grown by 2 pixels.
    expectRect (glow, 3700 + (154 + 44) / 2.0f, 700 + (184 + 54) / 2.0f, 24 / 2.0f, 10 / 2.0f, "unison_voice_scritta");
    // The bright box is 20 by 6 pixels, and the margin of 2 on each side makes it 24 by 10. On the
    // canvas that is 12 by 5 units, starting at (3799, 819).
    EXPECT_EQ (glow->image.getBounds(), juce::Rectangle<int> (0, 0, 24, 10));
    EXPECT_EQ (glow->image.getPixelAt (12, 5), juce::Colours::white);
    // The corner falls in the added margin, over the panel's dark grey, so it shows that the
    // ground is made transparent and not copied along.
    EXPECT_EQ (glow->image.getPixelAt (0, 0).getAlpha(), 0);

    // The other areas of this panel hold nothing bright, so they make no glow.
    EXPECT_EQ (set->findElement ("unison_detune_scritta"), nullptr);
    EXPECT_EQ (set->findElement ("hard_sync_scritta"), nullptr);
}

// The two sources have different key colours, blue for the first and green for the second. Each
// picture also holds pixels that its own mask must pass over, so a mask used on the wrong source
// fails.
TEST (AssetsLoader, NeutralCopiesChangeOnlyColouredPixels)
{
    juce::Image tick (juce::Image::ARGB, 4, 1, true);
    tick.setPixelAt (0, 0, juce::Colour (0xff3070ff)); // bluish
    tick.setPixelAt (1, 0, juce::Colour (0xff808080)); // grey
    tick.setPixelAt (2, 0, juce::Colour (0xffff8020)); // warm
    // pixel 3 stays fully transparent
    juce::Image send (juce::Image::ARGB, 2, 1, true);
    send.setPixelAt (0, 0, juce::Colour (0xff30e080)); // greenish
    send.setPixelAt (1, 0, juce::Colour (0xff3070ff)); // bluish is not this mask's colour

    Fixture fixture;
    fixture.add ("osc_pw_tacca_ON", tick, 1174, 1146, 234, 234);
    fixture.add ("osc_dist_tacca_ON", send, 1572, 1172, 182, 182);
    const auto set = fixture.load();

    const auto& pw = set->findElement ("osc_pw_tacca_ON_neutro")->image;
    EXPECT_NE (pw.getPixelAt (0, 0), tick.getPixelAt (0, 0));
    const auto n = pw.getPixelAt (0, 0);
    // The source pixel has blue 207 above red. The tolerance of 2 allows for rounding when the
    // channels are brought together.
    EXPECT_LE (std::abs ((int) n.getBlue() - (int) n.getRed()), 2) << "the blue is taken out";
    EXPECT_EQ (pw.getPixelAt (1, 0), tick.getPixelAt (1, 0));
    EXPECT_EQ (pw.getPixelAt (2, 0), tick.getPixelAt (2, 0));
    EXPECT_EQ (pw.getPixelAt (3, 0).getARGB(), 0u);

    const auto& dist = set->findElement ("osc_dist_tacca_ON_neutro")->image;
    EXPECT_NE (dist.getPixelAt (0, 0), send.getPixelAt (0, 0));
    EXPECT_EQ (dist.getPixelAt (1, 0), send.getPixelAt (1, 0));
    expectRect (set->findElement ("osc_dist_tacca_ON_neutro"), 1572, 1172, 182, 182, "osc_dist_tacca_ON_neutro");

    // Nothing else was derived: every other source is missing.
    EXPECT_EQ (set->elements.size(), 4u);
}

TEST (AssetsLoader, BrightVariantsKeepOnlyTheLight)
{
    // The image starts out cleared and its third pixel is not set, so it stays transparent. It
    // shows that the light mask gives no alpha to an empty pixel.
    juce::Image button (juce::Image::ARGB, 3, 1, true);
    button.setPixelAt (0, 0, juce::Colour (0xff40a0ff)); // bright blue lamp
    button.setPixelAt (1, 0, juce::Colour (0xff303236)); // dark face
    Fixture fixture;
    // One picture serves as both a voice and an LFO button, so both kinds must keep the lamp
    // opaque and make the dark face transparent.
    fixture.add ("voice_MONO_ON", button, 3705.8f, 222.9f, 244, 80);
    fixture.add ("lfo_sync_ON", button, 4240, 2600, 105, 85);
    const auto set = fixture.load();

    const auto& blue = set->findElement ("voice_MONO_BRIGHT")->image;
    EXPECT_EQ (blue.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (blue.getPixelAt (1, 0).getAlpha(), 0);
    EXPECT_EQ (blue.getPixelAt (2, 0).getARGB(), 0u);
    const auto& bright = set->findElement ("lfo_sync_BRIGHT")->image;
    EXPECT_EQ (bright.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (bright.getPixelAt (1, 0).getAlpha(), 0);
}

TEST (AssetsLoader, GreyLetteringAndGridOverlaysComeFromTheirKeyColours)
{
    juce::Image lettering (juce::Image::ARGB, 2, 1, true);
    lettering.setPixelAt (0, 0, juce::Colour (0xfff8f4ec)); // bright lettering
    lettering.setPixelAt (1, 0, juce::Colour (0xff404040)); // dark ground
    juce::Image base (juce::Image::ARGB, 2, 1, true);
    base.setPixelAt (0, 0, juce::Colour (0x80c07830)); // warm line, half transparent
    base.setPixelAt (1, 0, juce::Colour (0xff141416)); // neutral ground
    juce::Image lit (juce::Image::ARGB, 2, 1, true);
    lit.setPixelAt (0, 0, juce::Colour (0xffff6a1c)); // orange light
    lit.setPixelAt (1, 0, juce::Colour (0xff9a9a9a)); // grey

    // The grid's two overlays have separate sources: SPENTA, the unlit grid, is taken from BASE,
    // and FORMA, the lit shape, from MAX. Each picture pairs one pixel to keep with one to drop.
    Fixture fixture;
    fixture.add ("master_scritta", lettering, 2625, 1309, 443, 120);
    fixture.add ("griglia_destra_BASE", base, 3209, 1809, 450, 406);
    fixture.add ("griglia_destra_MAX", lit, 3209, 1809, 450, 406);
    const auto set = fixture.load();

    const auto& grey = set->findElement ("master_scritta_OFF")->image;
    // Kept lettering becomes one flat grey, 189 in each channel, rather than a darker copy of its
    // own warm white.
    EXPECT_EQ (grey.getPixelAt (0, 0), juce::Colour (0xffbdbdbd));
    EXPECT_EQ (grey.getPixelAt (1, 0).getAlpha(), 0);

    // The unlit grid keeps the warm line fully opaque whatever the picture's own alpha.
    const auto& unlit = set->findElement ("griglia_destra_SPENTA")->image;
    const auto line = unlit.getPixelAt (0, 0);
    EXPECT_EQ (line.getAlpha(), 255);
    // Red equal to blue shows that the warm tint is gone; the source had 0xc0 against 0x30. The
    // brightness of the grey is left open.
    EXPECT_EQ (line.getRed(), line.getBlue());
    EXPECT_EQ (unlit.getPixelAt (1, 0).getAlpha(), 0);

    const auto& shape = set->findElement ("griglia_destra_FORMA")->image;
    // Unlike the unlit grid, the shape keeps the light's own colour, and the grey around it turns
    // transparent.
    EXPECT_EQ (shape.getPixelAt (0, 0), juce::Colour (0xffff6a1c));
    EXPECT_EQ (shape.getPixelAt (1, 0).getAlpha(), 0);
    expectRect (set->findElement ("griglia_destra_FORMA"), 3209, 1809, 450, 406, "griglia_destra_FORMA");
}

// ---------------------------------------------------------------------------------------------
// Sharing

TEST (AssetsSharing, OpenEditorsShareOneSetAndALaterEditorLoadsAFreshOne)
{
    // A weak pointer watches the set without keeping it alive, so it can tell whether the set was
    // freed once both holders are gone.
    std::weak_ptr<quorv::Assets> firstSet;
    {
        auto first = quorv::Assets::getShared();
        auto second = quorv::Assets::getShared();
        EXPECT_EQ (first, second);
        // Exactly two owners means that getShared keeps no strong reference itself; one held there
        // would stop the set from being freed with the last editor.
        EXPECT_EQ (first.use_count(), 2);
        firstSet = first;
    }
    // The last holder gone, the set is freed; the next editor gets a newly loaded one.
    EXPECT_TRUE (firstSet.expired());
    auto third = quorv::Assets::getShared();
    EXPECT_TRUE (firstSet.expired());
    // The reloaded set must be complete, with the same 199 elements as the one the loader tests
    // use.
    EXPECT_EQ (third->elements.size(), 199u);
    // While third is held, a further call must return that same set and not load another.
    EXPECT_EQ (quorv::Assets::getShared(), third);
}

} // namespace
