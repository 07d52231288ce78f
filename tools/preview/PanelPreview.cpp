// Composes the panel from the UI archive as the editor shows it with every parameter at its
// default: each element at its rectangle, lamps and switches chosen by the defaults, knob
// ticks turned and fader thumbs placed by the default values.
//
//   quorvane_panel_preview <out.png> [width [x y w h | lit]]
//
// With a rectangle (in pixels of the composed panel) only that part is written, to look closely;
// with "lit" the sections that rest dark by default are switched on, to judge their lit art.

#include "editor/Assets.h"
#include "engine/Tables.h"
#include "engine/ZendravoxAudioProcessor.h"
#include "tools/artwork/PanelGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{

class Composer
{
public:
    Composer (juce::Graphics& graphics, const quorv::Assets& set, ZendravoxAudioProcessor& p, float scale)
        : g (graphics), assets (set), processor (p), s (scale)
    {
    }

    float plain (const juce::String& id) const
    {
        if (auto* v = processor.apvts.getRawParameterValue (id))
            return v->load();
        return 0.0f;
    }
    float normalised (const juce::String& id) const
    {
        if (auto* p = processor.apvts.getParameter (id))
            return p->getValue();
        return 0.0f;
    }
    bool on (const juce::String& id) const { return plain (id) > 0.5f; }
    int rounded (const juce::String& id) const { return juce::roundToInt (plain (id)); }

    void draw (const juce::String& name, float dx = 0, float dy = 0, float opacity = 1.0f)
    {
        if (const auto* e = assets.findElement (name))
        {
            g.setOpacity (opacity);
            g.drawImage (e->image, { (e->x + dx) * s, (e->y + dy) * s, e->w * s, e->h * s },
                         juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
        }
        else
        {
            missing.addIfNotAlreadyThere (name);
        }
    }

    void drawCentred (const juce::String& name, juce::Point<float> c)
    {
        if (const auto* e = assets.findElement (name))
            g.drawImage (e->image, { (c.x - e->w / 2) * s, (c.y - e->h / 2) * s, e->w * s, e->h * s },
                         juce::RectanglePlacement::stretchToFit);
        else
            missing.addIfNotAlreadyThere (name);
    }

    void drawRotated (const juce::String& name, float value, float sweep, float dx = 0, float dy = 0,
                      float opacity = 1.0f)
    {
        const auto* e = assets.findElement (name);
        if (e == nullptr)
        {
            missing.addIfNotAlreadyThere (name);
            return;
        }
        const float v = juce::jlimit (0.0f, 1.0f, value);
        const float W = e->w * s, H = e->h * s, left = (e->x + dx) * s, top = (e->y + dy) * s;
        const float angle = (2.0f * sweep * v - sweep) * 0.017453292f;
        const auto t = juce::AffineTransform::scale (W / (float) e->image.getWidth(), H / (float) e->image.getHeight())
                           .translated (-W / 2, -H / 2)
                           .rotated (angle)
                           .translated (left + W / 2, top + H / 2);
        g.setOpacity (opacity);
        g.drawImageTransformed (e->image, t);
        g.setOpacity (1.0f);
    }

    void valueText (const juce::String& text, juce::Point<float> centre, float height, juce::Colour colour,
                    float maxWidth)
    {
        if (assets.typeface == nullptr || text.isEmpty())
            return;
        juce::Font font (assets.typeface);
        font.setHeight (height);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0, 0);
        juce::Path path;
        glyphs.createPath (path);
        const auto b = path.getBounds();
        if (b.getWidth() <= 0 || b.getHeight() <= 0)
            return;
        const float shrink = maxWidth > 0 && maxWidth < b.getWidth() ? maxWidth / b.getWidth() : 1.0f;
        const float o = s * shrink;
        path.applyTransform (
            juce::AffineTransform (o, 0, s * centre.x - o * b.getCentreX(), 0, o, s * centre.y - o * b.getCentreY()));
        g.setColour (colour);
        g.fillPath (path);
    }

    const panel::Knob& knob (const char* tick) const
    {
        for (const auto& k : panel::knobs())
            if (juce::String (k.tick) == tick)
                return k;
        return panel::knobs().front();
    }

    static juce::String signedInt (int v) { return v > 0 ? "+" + juce::String (v) : juce::String (v); }

    void compose()
    {
        g.fillAll (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        draw ("SFONDO");
        const bool masterOn = plain ("level") > 0.0005f;
        if (! masterOn)
        {
            draw ("griglia_sinistra_SPENTA");
            draw ("griglia_destra_SPENTA");
        }
        oscillators();
        master();
        sub();
        filter();
        effects();
        draw ("LR_meter_blocco");
        const float hardSync = on ("hard_sync") ? 0.6f : 0.0f;
        if (hardSync > 0)
            draw ("hard_sync_scritta", 0, 0, hardSync);
        draw ("preset_freccia_su");
        draw ("preset_freccia_giu");
        if (assets.typeface != nullptr)
        {
            g.setColour (juce::Colour (0xff1b1b1f));
            g.setFont (juce::Font (assets.typeface).withHeight (95 * s));
            g.drawText (processor.presetName, juce::Rectangle<float> (2290 * s, 195 * s, 1120 * s, 135 * s),
                        juce::Justification::centred);
        }
    }

    void oscillators()
    {
        const char* words[] = { "one", "two", "three" };
        const char* waves[] = { "sine", "triangle", "saw", "square", "noise", "pulse" };
        const char* rows[] = { "semi", "oct", "pw", "pan", "dist", "detune" };
        const char* suffixes[] = { "semitone", "octave", "pulse_width", "pan", "dist_send", "detune" };
        const float sweeps[] = { 143.8f, 143.8f, 143.8f, 143.8f, 143.8f, 135.0f };
        const juce::Point<float> texts[] = { { 827, 1388 },  { 1012, 1388 }, { 1198, 1390 },
                                             { 1384, 1388 }, { 1569, 1389 }, { 783, 433 } };
        for (int i = 0; i < 3; ++i)
        {
            const juce::String prefix = "osc" + juce::String (i + 1) + "_";
            const float dy = (float) i * panel::oscStep;
            const bool oscOn = plain (prefix + "level") > 0.0005f;
            const int wave = juce::jlimit (0, 5, rounded (prefix + "wave"));
            const float pwGlow = wave == 5 ? 1.0f : 0.0f;
            const float distGlow = plain (prefix + "dist_send") > 0.0005f ? 1.0f : 0.0f;
            if (oscOn)
            {
                draw (juce::String ("cornice_OSC_") + words[i] + "_ON");
                draw (juce::String ("titolo_OSCILLATOR_") + words[i] + "_ON");
                draw ("OSC_ON_blocco", 0, dy);
                for (const auto& [region, level] :
                     { std::pair{ panel::pwRegion, pwGlow }, std::pair{ panel::distRegion, distGlow } })
                {
                    if (level >= 1.0f)
                        continue;
                    juce::Graphics::ScopedSaveState save (g);
                    g.reduceClipRegion ((region.translated (0, dy) * s).getSmallestIntegerContainer());
                    draw ("OSC_ON_blocco_neutro", 0, dy);
                }
                draw (juce::String ("osc_onda_") + waves[wave] + "_SEL", 0, dy);
                if (wave == 5)
                {
                    const int index = juce::jlimit (
                        0, 16, juce::roundToInt ((plain (prefix + "pulse_width") - 0.01f) / 0.98f * 16.0f));
                    draw ("osc_pulse_pw_" + juce::String (index).paddedLeft ('0', 2), 0, dy);
                }
                for (int r = 0; r < 6; ++r)
                {
                    const auto tick = juce::String ("osc_") + rows[r] + "_tacca_ON";
                    const float v = normalised (prefix + suffixes[r]);
                    const float glow = r == 2 ? pwGlow : (r == 4 ? distGlow : 1.0f);
                    if (glow < 1.0f)
                        drawRotated (tick + "_neutro", v, sweeps[r], 0, dy);
                    else
                        drawRotated (tick, v, sweeps[r], 0, dy);
                }
                drawRotated ("osc_volume_tacca_ON", normalised (prefix + "level"), 144.8f, 0, dy);
                draw ("osc_scritte", 0, dy);
            }
            else
            {
                draw (juce::String ("cornice_OSC_") + words[i]);
                draw (juce::String ("titolo_OSCILLATOR_") + words[i]);
                draw ("OSC_OFF_blocco", 0, dy - 2293.46f);
                for (int r = 0; r < 6; ++r)
                    drawRotated (juce::String ("osc_") + rows[r] + "_tacca_OFF", normalised (prefix + suffixes[r]),
                                 sweeps[r], 0, dy - 2293.46f);
            }
            const auto colour = juce::Colours::white.withAlpha (oscOn ? 0.95f : 0.45f);
            for (int r = 0; r < 6; ++r)
            {
                juce::String text;
                const float v = plain (prefix + suffixes[r]);
                if (r == 2 || r == 4)
                    text = juce::String (juce::roundToInt (v * 100));
                else if (r == 3)
                    text = std::abs (v) < 0.005f
                               ? juce::String ("C")
                               : (v < 0 ? "L" : "R") + juce::String (juce::roundToInt (std::abs (v) * 100));
                else
                    text = signedInt (juce::roundToInt (v));
                valueText (text, texts[r].translated (0, dy), 46, colour, r == 5 ? 66.0f : 62.0f);
            }
        }
    }

    void master()
    {
        draw ("staffa_collegamento");
        draw ("distortion_scritta");
        draw ("pitchbend");
        valueText (juce::String (rounded ("pitchbend_up")), panel::pitchBendUp, 78, juce::Colours::white, 60);
        valueText (juce::String (rounded ("pitchbend_down")), panel::pitchBendDown, 78, juce::Colours::white, 60);
        if (rounded ("fx_dist_type") == 0)
        {
            draw ("tasto_tube_ON");
            draw ("tasto_drive_OFF");
        }
        else
        {
            draw ("tasto_tube_OFF");
            draw ("tasto_drive_ON");
        }
        draw ("MASTER_ADSR_MATRIX_blocco");
        draw ("matrix_frecce");
        const bool masterOn = plain ("level") > 0.0005f;
        draw (masterOn ? "master_scritta" : "master_scritta_OFF");
        drawRotated (masterOn ? "master_tacca_ON" : "master_tacca_OFF", normalised ("level"), 135);
        for (int r = 0; r < 6; ++r)
        {
            const juce::String prefix = "mod" + juce::String (r + 1) + "_";
            const int source = rounded (prefix + "source"), dest = rounded (prefix + "dest");
            const float opacity = source <= 0 ? 0.45f : 1.0f;
            draw ("matrix_riquadro_ON", 0, panel::matrixBoxDy[r], opacity);
            draw ("matrix_riquadro_ON", panel::matrixDestDx, panel::matrixBoxDy[r], opacity);
            const auto colour = juce::Colours::white.withAlpha (source <= 0 ? 0.5f : 0.95f);
            valueText (modSourceNames[source], { 2395, panel::matrixRowY[r] }, 44, colour, 250);
            valueText (modDestinationNames[dest], { 3303, panel::matrixRowY[r] }, 44, colour, 250);
        }
        for (const auto& f : panel::faders())
        {
            const juce::String thumb (f.thumb);
            if (thumb == "adsr_pomello" || thumb == "matrix_pomello")
                drawCentred (thumb, f.start + (f.end - f.start) * normalised (f.param));
        }
    }

    void sub()
    {
        const bool subOn = on ("sub_on");
        draw (subOn ? "SUB_OSC_ON_blocco" : "SUB_OSC_OFF_blocco");
        if (subOn)
        {
            const char* waves[] = { "sine", "triangle", "square" };
            draw (juce::String ("sub_onda_") + waves[juce::jlimit (0, 2, rounded ("sub_wave"))] + "_ON");
            draw (on ("sub_fix") ? "sub_fix_cerchio_ON" : "sub_fix_cerchio_SPENTO");
            draw (on ("sub_to_filter") ? "sub_fltr_cerchio_ON" : "sub_fltr_cerchio_SPENTO");
        }
        const juce::String suffix = subOn ? "_ON" : "_OFF";
        drawRotated ("sub_mix_tacca" + suffix, normalised ("sub_level"), 130);
        drawRotated ("sub_dist_tacca" + suffix, normalised ("sub_dist_send"), 135);
        draw (subOn && on ("sub_fix") ? "sub_fix_tacca_ON" : "sub_fix_tacca_OFF");
        draw (subOn && on ("sub_to_filter") ? "sub_fltr_tacca_ON" : "sub_fltr_tacca_OFF");
    }

    void filter()
    {
        draw ("FILTER_UNISON_TUNE_blocco");
        draw ("velocity_blocco");
        const int mode = rounded ("voice_mode");
        for (const auto& b : panel::voiceButtons)
            if (b.mode != mode)
                draw (juce::String ("voice_") + b.name + "_OFF");
        for (const auto& b : panel::voiceButtons)
            if (b.mode == mode)
                draw (juce::String ("voice_") + b.name + "_ON");
        for (const auto& k : panel::knobs())
            if ((k.block == panel::Block::filter || k.block == panel::Block::velocity))
                drawRotated (k.tick, normalised (k.param), k.sweep);
        const int type = rounded ("filter_type");
        draw (type == 1 ? "filtro_HP_ON" : "filtro_LP_ON");
        const juce::String hp = rounded ("filter_slope_hp") == 1 ? "24" : "12";
        const juce::String lp = rounded ("filter_slope_lp") == 1 ? "24" : "12";
        draw ("filtro_HP" + hp + (type == 1 ? "_ON" : "_OFF"));
        draw ("filtro_LP" + lp + (type == 1 ? "_OFF" : "_ON"));
        draw (on ("hard_sync") ? "hard_sync_ON" : "hard_sync_OFF");
        valueText (juce::String (juce::roundToInt (plain ("velocity_sens") * 100)), { 4667, 413 }, 52,
                   juce::Colours::white, 82);
        valueText (signedInt (rounded ("master_tune")), { 4965, 413 }, 52, juce::Colours::white, 82);
        valueText (signedInt (rounded ("master_octave")), { 5264, 413 }, 52, juce::Colours::white, 82);
    }

    juce::String choiceName (const juce::String& id) const
    {
        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id)))
            return c->choices[c->getIndex()];
        return {};
    }

    void effects()
    {
        draw ("LFO_FX_blocco");
        draw ("lfo_riga");
        draw ("lfo_scritte_centro");
        const bool synced = on ("fx_delay_sync");
        for (const auto& k : panel::knobs())
        {
            if (k.block != panel::Block::effects || juce::String (k.tick) == "delay_st_ratio_tacca")
                continue;
            const juce::String param =
                juce::String (k.tick) == "delay_time_tacca" && synced ? "fx_delay_note" : k.param;
            drawRotated (k.tick, normalised (param), k.sweep);
        }
        const char* waves[] = { "sine", "tri", "saw_up", "saw_dw", "sqr", "sh" };
        for (int j = 0; j < 2; ++j)
        {
            const juce::String prefix = "lfo" + juce::String (j + 1) + "_";
            const float dx = (float) j * panel::lfoStep;
            const bool sync = on (prefix + "sync"), retrig = on (prefix + "retrig");
            draw (juce::String ("lfo_onda_") + waves[juce::jlimit (0, 5, rounded (prefix + "wave"))] + "_ON", dx);
            draw (sync ? "lfo_sync_ON" : "lfo_sync_OFF", dx);
            draw (retrig ? "lfo_retrig_ON" : "lfo_retrig_OFF", dx);
            if (retrig)
                draw ("lfo_retrig_scritta_ON", dx);
            if (sync)
            {
                draw ("lfo_sync_scritta_ON", dx);
                draw ("lfo_note_box_ON", dx);
                draw ("lfo_note_ON", dx);
            }
            valueText (choiceName (prefix + "note"), { 4421.3f + dx, 2643.9f }, 32,
                       juce::Colours::white.withAlpha (sync ? 0.95f : 0.35f), 112);
        }
        draw (synced ? "delay_NOTE_ON" : "delay_TIME_ON");
        const float ratioLevel = rounded ("fx_delay_mode") == 1 ? 1.0f : 0.0f;
        if (ratioLevel < 0.999f)
            draw ("delay_st_ratio_scritta_OFF", 0, 0, 1.0f - ratioLevel);
        const char* modes[] = { "MONO", "STEREO", "PINGPONG" };
        draw (juce::String ("delay_") + modes[juce::jlimit (0, 2, rounded ("fx_delay_mode"))] + "_ON");
        drawRotated ("delay_st_ratio_tacca", normalised ("fx_delay_stereo_ratio"), 135, 0, 0,
                     0.35f + 0.65f * ratioLevel);
        valueText (synced ? choiceName ("fx_delay_note")
                          : juce::String (juce::roundToInt (plain ("fx_delay_time") * 1000)) + " ms",
                   { 4675, 3158 }, 46, juce::Colours::white, 114);
        for (const auto& f : panel::faders())
        {
            const juce::String thumb (f.thumb);
            if (thumb != "lfo_pomello" && thumb != "delay_fader_pomello")
                continue;
            const juce::String param (f.param);
            const bool isNote = param.endsWith ("_note");
            const bool lfoSynced = on (param.substring (0, 5) + "sync");
            if (param.startsWith ("lfo") && param.endsWith ("_rate") && lfoSynced)
                continue;
            if (isNote && ! lfoSynced)
                continue;
            const float v = f.reversed ? 1.0f - normalised (param) : normalised (param);
            drawCentred (thumb, f.start + (f.end - f.start) * v);
        }
        valueText (juce::String (rounded ("stack_voices")), { 5421, 3850 }, 48, juce::Colours::white, 66);
    }

    juce::StringArray missing;

private:
    juce::Graphics& g;
    const quorv::Assets& assets;
    ZendravoxAudioProcessor& processor;
    float s;
};

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: quorvane_panel_preview <out.png> [width [x y w h | lit]]\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int width = argc > 2 ? juce::jlimit (760, 5700, juce::String (argv[2]).getIntValue()) : 1900;
    const int height = juce::roundToInt ((float) width * 4200.0f / 5700.0f);

    ZendravoxAudioProcessor processor;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    if (argc > 3 && juce::String (argv[3]) == "lit")
    {
        const std::pair<const char*, float> lit[] = {
            { "osc2_level", 0.7f }, { "osc2_wave", 5 },         { "osc2_pulse_width", 0.3f },
            { "osc3_level", 0.5f }, { "osc3_dist_send", 0.6f }, { "sub_on", 1 },
            { "sub_fix", 1 },       { "sub_wave", 1 },          { "hard_sync", 1 },
            { "voice_mode", 1 },    { "filter_type", 1 },       { "filter_slope_hp", 1 },
            { "lfo1_sync", 1 },     { "lfo1_retrig", 1 },       { "lfo2_wave", 4 },
            { "fx_delay_mode", 1 }, { "fx_delay_sync", 1 },     { "fx_dist_type", 2 },
            { "mod1_source", 1 },   { "mod1_dest", 0 },
        };
        for (const auto& [id, value] : lit)
            if (auto* p = processor.apvts.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    const auto assets = quorv::Assets::getShared();
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::StringArray missing;
    {
        juce::Graphics g (image);
        Composer composer (g, *assets, processor, (float) width / 5700.0f);
        composer.compose();
        missing = composer.missing;
    }

    if (argc > 6 && juce::String (argv[3]) != "lit")
        image = image
                    .getClippedImage ({ juce::String (argv[3]).getIntValue(), juce::String (argv[4]).getIntValue(),
                                        juce::String (argv[5]).getIntValue(), juce::String (argv[6]).getIntValue() })
                    .createCopy();

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "quorvane_panel_preview: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    if (! missing.isEmpty())
    {
        std::cerr << "quorvane_panel_preview: missing elements: " << missing.joinIntoString (", ") << "\n";
        return 1;
    }
    std::cout << "quorvane_panel_preview: " << width << "x" << height << " -> " << out.getFullPathName() << "\n";
    return 0;
}
