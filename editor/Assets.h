#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <unordered_map>

// Element and parameter names are looked up on every draw of a repaint: hashed, not compared.
struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return s.hash(); }
};
template <typename Value> using NameMap = std::unordered_map<juce::String, Value, StringHash>;

// One artwork element: its decoded image and its rectangle on the 5700 x 4200 design canvas.
// The image's pixel size need not match w x h; users scale it to the rectangle.
struct LayoutElement
{
    juce::Image image;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// A lettering glow cut out of a panel image (the bright text inside `area`).
struct ActivityGlow
{
    const char* name;
    const char* sourceElement;
    juce::Rectangle<float> area;
    bool sustained;
};

extern const ActivityGlow activityGlows[8];

namespace quorv
{

// The editor's artwork and typeface, loaded once from the UI archive and shared by every open
// editor. Never changed after construction.
class Assets
{
public:
    // The live shared set, or a newly loaded one when no editor holds a set.
    static std::shared_ptr<Assets> getShared();

    // Loads the archive compiled into the deliverable.
    Assets();

    // Loads another archive with the same format; the data must outlive the constructor only.
    Assets (const void* zipData, size_t zipSize);

    const LayoutElement* findElement (const juce::String& name) const;

    std::map<juce::String, LayoutElement> elements;
    juce::Typeface::Ptr typeface;

private:
    // Every repaint looks up each element it walks: by hash, once the set is loaded.
    NameMap<const LayoutElement*> index;

    void load (const void* zipData, size_t zipSize);
    void deriveElements();
};

} // namespace quorv
