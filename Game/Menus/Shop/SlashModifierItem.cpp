/*
 * Reads a blade item's look and sounds out of its XML element and hands the look to the shared
 * blade style on equip. Load copies attributes into members, giving each missing one a default,
 * and guarantees at least one colour. OnEquip then pushes those members group by group into
 * BladeStyle, so Load has to run first. Strings are kept as empty for "none" and turned back into
 * null pointers on the way out. OnUnequip touches only the loop sound and leaves the style as it
 * is.
 */
#include "Game/Menus/Shop/SlashModifierItem.h"

#include "Game/Menus/Shop/ItemXml.h"
#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Core/TextHelpers.h"

#include <tinyxml.h>

#include <cstring>

namespace
{

// A std::string must not be built from a null pointer, which is what TinyXML returns for a missing
// attribute.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// "<texture>.tex" for a non-empty attribute, else empty.
std::string TextureFile(const TiXmlElement& element)
{
    const char* texture = element.Attribute("texture");
    // Without this check an empty attribute would become the file name ".tex" rather than no
    // texture.
    if (texture == nullptr || texture[0] == '\0')
        return std::string();
    return std::string(texture) + ".tex";
}

// The pointer borrows the string's buffer, so pass a member that outlives the call, not a
// temporary.
const char* OrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

void SlashModifierItem::Load(const TiXmlElement& element)
{
    Item::Load(element);
    // When the element has no "slashModInfo", nothing below refills the list. Colours from an
    // earlier load would then survive and keep the fallback at the end from running.
    colours.clear();

    if (const TiXmlElement* info = element.FirstChildElement("slashModInfo"))
    {
        // Two passes: the first counts the entries so that the list has its full size before the
        // second writes by index. Both loops must select the same elements, or the index would run
        // past the end.
        size_t count = 0;
        for (const TiXmlElement* c = info->FirstChildElement("colour"); c != nullptr;
             c = c->NextSiblingElement("colour"))
            ++count;
        // Entries start as opaque black, before ParseColour writes to them.
        colours.assign(count, Pelvane::Colour{0, 0, 0, 255});
        size_t i = 0;
        for (const TiXmlElement* c = info->FirstChildElement("colour"); c != nullptr;
             c = c->NextSiblingElement("colour"))
            ParseColour(colours[i++], c->GetText());

        colourMode = BladeStyle::ParseColourMode(info->Attribute("type"));
        colourSpeed = ItemXml::ReadFloat(*info, "speed", 1.0f);
        directionalParticles = ItemXml::ReadFlag(*info, "particles_directional");
        particles = Text(info->Attribute("particles"));
        // Kept without an extension, because SetColours appends ".tex" itself. The head texture
        // below is stored with it, because SetHead passes the name on unchanged.
        const char* trail = info->Attribute("texture");
        trailTexture = trail != nullptr ? trail : "";
        contactParticles = Text(info->Attribute("contact_particles"));
        releaseParticles = Text(info->Attribute("release_particles"));
        slashFlash = ItemXml::ReadFlag(*info, "slash_flash");
        flipForUpsideDown = ItemXml::ReadFlag(*info, "flipForUpsideDown");

        if (const TiXmlElement* head = info->FirstChildElement("head"))
        {
            headTexture = TextureFile(*head);
            headWidth = ItemXml::ReadFloat(*head, "width", 0.0f);
            headHeight = ItemXml::ReadFloat(*head, "height", 0.0f);
            headTween = ItemXml::ReadFloat(*head, "tween", 360.0f);
        }
        if (const TiXmlElement* scales = info->FirstChildElement("scales"))
        {
            startThickness = ItemXml::ReadFloat(*scales, "start_thickness", 1.0f);
            endThickness = ItemXml::ReadFloat(*scales, "end_thickness", 0.0f);
            length = ItemXml::ReadFloat(*scales, "length", 1.0f);
            pointScale = ItemXml::ReadFloat(*scales, "point_scale", 1.0f);
            uvLength = ItemXml::ReadFloat(*scales, "UV_length", 0.0f);
        }
        if (const TiXmlElement* movement = info->FirstChildElement("movement"))
        {
            const char* type = movement->Attribute("type");
            // Speed and strength count only when a type is given. A type other than "wave" still
            // reads them but leaves the wave off.
            if (type != nullptr)
            {
                waveMovement = std::strcmp(type, "wave") == 0;
                movementSpeed = ItemXml::ReadFloat(*movement, "speed", 0.0f);
                movementStrength = ItemXml::ReadFloat(*movement, "strength", 0.0f);
            }
        }
        if (const TiXmlElement* stop = info->FirstChildElement("slowStop"))
        {
            // The element's presence alone turns the slow stop on; its attributes only tune it.
            slowStop = true;
            velocityDecrease = ItemXml::ReadFloat(*stop, "vel_dec", 0.0f);
            minimumVelocity = ItemXml::ReadFloat(*stop, "min_vel", 0.0f);
            maximumVelocity = ItemXml::ReadFloat(*stop, "max_vel", 0.0f);
            fadeDecrease = ItemXml::ReadFloat(*stop, "fade_dec", 0.0f);
            fadePerSpeed = ItemXml::ReadFloat(*stop, "fade_per_speed", 0.0f);
        }

        const TiXmlElement* swipe = info->FirstChildElement("swipeSounds");
        if (swipe != nullptr)
        {
            swipeSpeed = ItemXml::ReadFloat(*swipe, "swipe_speed", 1.0f);
            loopSound.SetName(swipe->Attribute("loop"));
        }
        swipeSounds.Load(swipe);
        impactSounds.Load(info->FirstChildElement("impactSounds"));
        comboSounds.Load(info->FirstChildElement("comboSounds"));
    }

    if (colours.empty())
        colours.push_back(GetColour());
}

// Each group of the style is written even when the item holds plain defaults, so nothing of the
// previously equipped blade's look remains.
void SlashModifierItem::OnEquip()
{
    // The whole list goes over, however long; SetColours cuts it to the palette size.
    BladeStyle::SetColours(colours.data(), static_cast<int32_t>(colours.size()), colourMode, colourSpeed,
                           OrNull(particles), OrNull(trailTexture), directionalParticles, OrNull(contactParticles),
                           OrNull(releaseParticles));
    BladeStyle::SetTrailParameters(length, startThickness, endThickness, pointScale, slashFlash ? 1 : 0,
                                   flipForUpsideDown ? 1 : 0, uvLength);
    BladeStyle::SetHead(OrNull(headTexture), headWidth, headHeight, headTween);
    BladeStyle::SetWave(waveMovement ? 1 : 0, movementSpeed, movementStrength);
    BladeStyle::SetSwipeSpeed(swipeSpeed);
    BladeStyle::SetSlowStop(slowStop ? 1 : 0, velocityDecrease, minimumVelocity, maximumVelocity, fadeDecrease,
                            fadePerSpeed);
    swipeSounds.Reset();
    impactSounds.Reset();
    comboSounds.Reset();
}

void SlashModifierItem::OnUnequip()
{
    // A looping sound does not end by itself, so it has to be stopped when the blade is put away.
    loopSound.Stop();
}
