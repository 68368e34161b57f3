/*
 * Turns a parsed particle document into templates and effect definitions. All templates are read
 * before the first emitter, because each particle set looks up its template by name hash and keeps
 * a plain pointer into the template vector. The number readers near the top write nothing when a
 * text is missing or malformed, so a default set beforehand stays in force. Trouble inside a
 * template or an emitter is logged and reading goes on; only a missing body fails the whole read.
 */
#include "Game/Session/Effects/ParticleFile.h"

#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Strings/StringHash.h"
#include "Core/Strings/StringUtils.h"
#include "Image/Texture2D.h"
#include "Image/TextureManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace
{

// Colours are written on a 0-31 scale.
constexpr float kColourScale = 8.226f;
// "life" values are frames at 60 a second.
constexpr float kFramesPerSecond = 60.0f;

// Reads up to count numbers separated by blanks, as sscanf with "%f %f ..."
// (or "%d %d ...") would but without the locale: stops at the first text that
// is not a number and leaves the rest of out as it was. Answers how many were
// read. For integers a fraction ends the number.
template <typename T>
int ReadList(const char* text, T* out, int count)
{
    // A missing attribute or an element without text arrives as null; answering 0 here saves the
    // callers a check of their own.
    if (text == nullptr)
        return 0;
    const char* end = text + std::strlen(text);
    int read = 0;
    // With "1 2 x" and a count of 3, out gets 1 and 2, its third entry keeps what it held, and the
    // answer is 2.
    while (read < count)
    {
        while (text < end && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r'))
            ++text;
        // from_chars takes a minus sign but no plus, so a plus is stepped over by hand.
        if (text < end && *text == '+')
            ++text;
        T value{};
        const std::from_chars_result result = std::from_chars(text, end, value);
        // A number too large for T ends the list here as well, just like text that is no number.
        if (result.ec != std::errc())
            break;
        out[read++] = value;
        // Reading goes on right behind the number. As integers, "1.5 2" gives 1 and then stops at
        // ".5", so the 2 is not reached.
        text = result.ptr;
    }
    return read;
}

int ReadNumbers(const char* text, float* out, int count)
{
    return ReadList(text, out, count);
}

int ReadIntegers(const char* text, int32_t* out, int count)
{
    return ReadList(text, out, count);
}

// An attribute as one number; false (value untouched) when it is missing or
// does not start with a number.
bool FloatAttribute(const TiXmlElement* element, const char* name, float& value)
{
    return element != nullptr && ReadNumbers(element->Attribute(name), &value, 1) == 1;
}

bool IntAttribute(const TiXmlElement* element, const char* name, int32_t& value)
{
    return element != nullptr && ReadIntegers(element->Attribute(name), &value, 1) == 1;
}

const char* ChildText(const TiXmlElement* parent, const char* name)
{
    const TiXmlElement* child = parent->FirstChildElement(name);
    // TinyXML gives null for an element with no text directly inside it, so callers see an empty
    // child and a missing one alike.
    return child != nullptr ? child->GetText() : nullptr;
}

// Three integers of a child's text into a float vector; false when the child
// has none.
bool ChildVector(const TiXmlElement* parent, const char* name, float out[3])
{
    const char* text = ChildText(parent, name);
    if (text == nullptr)
        return false;
    // The components not read stay 0: "4 5" gives (4, 5, 0). A child with any text counts as
    // given, even if no number can be read from it.
    int32_t values[3] = {0, 0, 0};
    ReadIntegers(text, values, 3);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(values[i]);
    return true;
}

// Clamps while the value still has 32 bits and narrows afterwards: 300 becomes 255 as a uint8_t
// instead of wrapping to 44.
template <typename T>
T Clamped(int32_t value)
{
    return static_cast<T>(std::clamp<int32_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

uint32_t NameHash(const char* name)
{
    // A missing name hashes to 0, so a set without a name finds the first template without one.
    return name != nullptr ? Pelvane::HashString(name, Pelvane::StrLength(name)) : 0;
}

void ReadFriction(const TiXmlElement* element, ParticleTemplate& out)
{
    const TiXmlElement* friction = element->FirstChildElement("friction");
    // Both ends are needed. Otherwise friction keeps its default of 1, which leaves the velocity
    // as it is in MoveParticle.
    if (friction == nullptr || friction->Attribute("start") == nullptr || friction->Attribute("end") == nullptr)
        return;
    // A short list sets the leading axes only: "0.9" slows x and leaves y and z at 1.
    ReadNumbers(friction->Attribute("start"), out.frictionStart, 3);
    ReadNumbers(friction->Attribute("end"), out.frictionEnd, 3);
}

void ReadSize(const TiXmlElement* element, ParticleTemplate& out)
{
    const TiXmlElement* size = element->FirstChildElement("size");
    // Without this element all six bounds stay 0 and the particles are drawn with no extent.
    if (size == nullptr)
        return;
    static const char* const names[6] = {"startMin", "startMax", "midMin", "midMax", "endMin", "endMax"};
    int32_t values[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        IntAttribute(size, names[i], values[i]);
        // Clamped before the middle is worked out, so the averages below also fit a byte.
        values[i] = std::clamp<int32_t>(values[i], 0, 255);
    }
    // One missing middle bound is enough to derive both from the ends. A startMin of 10 and an
    // endMin of 31 give a midMin of 20, by whole division.
    if (size->Attribute("midMin") == nullptr || size->Attribute("midMax") == nullptr)
    {
        values[2] = (values[0] + values[4]) / 2;
        values[3] = (values[1] + values[5]) / 2;
    }
    for (int i = 0; i < 6; ++i)
        out.size[i] = static_cast<uint8_t>(values[i]);
}

// cycleX, cycleY and spin: startMin, startMax, endMin, endMax.
void ReadRange4(const TiXmlElement* element, const char* name, int16_t out[4])
{
    const TiXmlElement* range = element->FirstChildElement(name);
    int32_t values[4] = {};
    // The start pair is required; without it the range is left alone, which for a new template
    // means all zeros.
    if (range == nullptr || !IntAttribute(range, "startMin", values[0]) || !IntAttribute(range, "startMax", values[1]))
        return;
    // With either end bound missing, both ends repeat the start. SpawnParticle uses one draw for
    // start and end, so each particle then keeps its rate for its whole life.
    if (!IntAttribute(range, "endMin", values[2]) || !IntAttribute(range, "endMax", values[3]))
    {
        values[2] = values[0];
        values[3] = values[1];
    }
    for (int i = 0; i < 4; ++i)
        out[i] = Clamped<int16_t>(values[i]);
}

// A pair of bounds given either together ("start") or one by one
// ("startMin", "startMax"); the one-by-one values win.
bool ReadBoundPair(const TiXmlElement* element, const char* both, const char* min, const char* max, float& outMin,
                   float& outMax)
{
    bool given = false;
    float value = 0.0f;
    if (FloatAttribute(element, both, value))
    {
        outMin = outMax = value;
        given = true;
    }
    // The read stands left of the "or" so that it runs even when the pair was given together; the
    // other way round it would be skipped. A start of 5 with a startMax of 8 gives the bounds 5
    // and 8.
    given = FloatAttribute(element, min, outMin) || given;
    given = FloatAttribute(element, max, outMax) || given;
    return given;
}

void ReadRotateCycle(const TiXmlElement* element, ParticleTemplate& out)
{
    const TiXmlElement* cycle = element->FirstChildElement("rotateCycle");
    if (cycle == nullptr)
        return;
    ReadBoundPair(cycle, "start", "startMin", "startMax", out.wobbleStartMin, out.wobbleStartMax);
    // The end takes over the start just read, and the next call overwrites only what the file
    // gives. This copy has to stay between the two reads.
    out.wobbleEndMin = out.wobbleStartMin;
    out.wobbleEndMax = out.wobbleStartMax;
    ReadBoundPair(cycle, "end", "endMin", "endMax", out.wobbleEndMin, out.wobbleEndMax);
    ReadBoundPair(cycle, "speedStart", "speedStartMin", "speedStartMax", out.wobbleSpeedStartMin,
                  out.wobbleSpeedStartMax);
    // The same order for the speeds: read the start, copy it to the end, then read the end over
    // it.
    out.wobbleSpeedEndMin = out.wobbleSpeedStartMin;
    out.wobbleSpeedEndMax = out.wobbleSpeedStartMax;
    ReadBoundPair(cycle, "speedEnd", "speedEndMin", "speedEndMax", out.wobbleSpeedEndMin, out.wobbleSpeedEndMax);
    ReadBoundPair(cycle, "offset", "offsetMin", "offsetMax", out.wobbleOffsetMin, out.wobbleOffsetMax);
}

// One colour bound, "r g b a" on the 0-31 scale, into bytes.
void ReadColourBound(const TiXmlElement* color, const char* name, uint8_t out[4])
{
    // Components left out stay 0, so a colour written as three numbers gets an alpha of 0.
    int32_t values[4] = {0, 0, 0, 0};
    ReadIntegers(color->Attribute(name), values, 4);
    for (int i = 0; i < 4; ++i)
    {
        // Past 31 the byte is full; clamping first keeps the product in range.
        const int32_t scale31 = std::clamp<int32_t>(values[i], 0, 32);
        // The product is cut, not rounded: 16 gives 131.6 and so 131, while 31 gives just over 255
        // and so 255.
        out[i] = Clamped<uint8_t>(static_cast<int32_t>(static_cast<float>(scale31) * kColourScale));
    }
}

// The bounds in their stored order: startMax, startMin, midMax, midMin,
// endMax, endMin.
void ReadColour(const TiXmlElement* element, ParticleTemplate& out)
{
    const TiXmlElement* color = element->FirstChildElement("color");
    if (color == nullptr)
        return;
    ReadColourBound(color, "startMax", out.colour[0]);
    ReadColourBound(color, "startMin", out.colour[1]);
    // The end is settled before the middle, because the middle may be averaged from it. With
    // either end bound missing, both are copied from the start.
    if (color->Attribute("endMin") == nullptr || color->Attribute("endMax") == nullptr)
    {
        std::memcpy(out.colour[4], out.colour[0], 4);
        std::memcpy(out.colour[5], out.colour[1], 4);
    }
    else
    {
        ReadColourBound(color, "endMax", out.colour[4]);
        ReadColourBound(color, "endMin", out.colour[5]);
    }
    // Averaged channel by channel when either middle bound is missing: a start of 255 and an end
    // of 0 give 127.
    if (color->Attribute("midMax") == nullptr || color->Attribute("midMin") == nullptr)
    {
        for (int c = 0; c < 4; ++c)
        {
            out.colour[2][c] = static_cast<uint8_t>((out.colour[0][c] + out.colour[4][c]) / 2);
            out.colour[3][c] = static_cast<uint8_t>((out.colour[1][c] + out.colour[5][c]) / 2);
        }
    }
    else
    {
        ReadColourBound(color, "midMax", out.colour[2]);
        ReadColourBound(color, "midMin", out.colour[3]);
    }
}

void ReadTexture(const TiXmlElement* element, const char* folder, ParticleTemplate& out)
{
    const char* name = ChildText(element, "texture");
    // A template may do without a texture: the pointer stays empty, aspect stays 1 and
    // DrawTemplateQuads draws with no texture bound.
    if (name == nullptr || name[0] == '\0')
        return;
    Pelvane::AsciiString path(folder);
    path.Append("/");
    path.Append(name);
    path.Append(".tex");
    out.texture = Pelvane::TextureManager::GetInstance().GetTexture(path.CStr());
    if (!out.texture)
    {
        PELVANE_LOG_WARNING("Particles: the texture \"%s\" of a particle template cannot be loaded", path.CStr());
        return;
    }
    // The cast is unchecked and relies on the cache giving a Texture2D for this path.
    const auto* texture = static_cast<const Pelvane::Texture2D*>(out.texture.Get());
    // A height of 0 would divide by zero, so aspect keeps its 1 then. A texture of 128 by 64 gives
    // 2, and AdvanceParticle makes the quad twice as wide as high.
    if (texture->height != 0)
        out.aspect = static_cast<float>(texture->width) / static_cast<float>(texture->height);
}

void ReadTemplate(const TiXmlElement* element, const char* folder, ParticleTemplate& out)
{
    out.nameHash = NameHash(element->Attribute("name"));
    float life = 0.0f;
    // A life of 90 becomes 1.5 seconds. Without one it stays 0, and SpawnParticle then makes
    // particles that are removed before they are drawn.
    if (ReadNumbers(ChildText(element, "life"), &life, 1) == 1)
        out.life = life / kFramesPerSecond;
    ReadFriction(element, out);
    ChildVector(element, "gravity", out.gravity);
    // With no upper bound the range shrinks to gravity itself, so the random blend in
    // SpawnParticle always gives that value. It has to follow the read of gravity.
    if (!ChildVector(element, "gravity_max", out.gravityMax))
        std::memcpy(out.gravityMax, out.gravity, sizeof(out.gravity));
    if (const char* type = ChildText(element, "type"))
    {
        // The position in this table becomes the ParticleType value, so the order must match the
        // enum. An unknown word leaves the type at Point.
        static const char* const types[4] = {"Point", "Vortex", "Direction", "Angular"};
        for (uint8_t i = 0; i < 4; ++i)
            if (Pelvane::StrCompareNoCase(type, types[i]) == 0)
                out.type = i;
    }
    const char* system = ChildText(element, "system");
    out.local = system != nullptr && Pelvane::StrCompareNoCase(system, "Local") == 0 ? 1 : 0;
    ReadSize(element, out);
    ReadRange4(element, "cycleX", out.cycleX);
    ReadRange4(element, "cycleY", out.cycleY);
    ReadRange4(element, "spin", out.spin);
    if (const TiXmlElement* angle = element->FirstChildElement("angle"))
    {
        // Whole degrees; SpawnParticle turns them into binary angles.
        IntAttribute(angle, "min", out.angleMin);
        IntAttribute(angle, "max", out.angleMax);
    }
    if (const TiXmlElement* grid = element->FirstChildElement("gridLock"))
    {
        // A step of 0, the default, leaves that axis unsnapped in AdvanceParticle.
        FloatAttribute(grid, "x", out.gridX);
        FloatAttribute(grid, "y", out.gridY);
    }
    ReadRotateCycle(element, out);
    ReadColour(element, out);
    ReadTexture(element, folder, out);
    // Without the attribute this stays 0, which puts the template in pass 1.
    IntAttribute(element, "useDepth", out.useDepth);
    // "SourceBlend" and "DestinationBlend" may stand here; every template
    // draws with the device's blending.
}

bool ReadSet(const TiXmlElement* element, const char* file, const char* emitter,
             std::vector<ParticleTemplate>& templates, ParticleSet& out)
{
    // There is no template to fall back on, so ReadEmitter drops the set. This keeps
    // particleTemplate non-null in every stored set, and the manager follows it without a check.
    if (templates.empty())
        return false;
    const char* name = element->Attribute("name");
    const uint32_t hash = NameHash(name);
    out.particleTemplate = nullptr;
    // The first match wins, so of two templates with the same name the later one is not reached
    // from here.
    for (ParticleTemplate& candidate : templates)
    {
        if (candidate.nameHash == hash)
        {
            out.particleTemplate = &candidate;
            break;
        }
    }
    if (out.particleTemplate == nullptr)
    {
        PELVANE_LOG_WARNING("Particles: %s: the emitter \"%s\" uses the template \"%s\", which the file does not "
                            "have; it emits the first template instead",
                            file, emitter, name != nullptr ? name : "");
        out.particleTemplate = &templates[0];
    }
    if (const TiXmlElement* time = element->FirstChildElement("time"))
    {
        FloatAttribute(time, "start", out.start);
        FloatAttribute(time, "stop", out.stop);
    }
    if (const TiXmlElement* number = element->FirstChildElement("particleNumber"))
    {
        int32_t burst = 0;
        IntAttribute(number, "init", burst);
        // An init of 300 is cut to 255, and a negative one gives 0.
        out.burst = Clamped<uint8_t>(burst);
        FloatAttribute(number, "perSec", out.perSecond);
    }
    if (const TiXmlElement* velocity = element->FirstChildElement("velocity"))
    {
        int32_t values[3] = {0, 0, 0};
        ReadIntegers(velocity->Attribute("min"), values, 3);
        for (int i = 0; i < 3; ++i)
            out.velocityMin[i] = static_cast<float>(values[i]);
        // Zeroed again so that a short or missing max does not pick up components of min.
        values[0] = values[1] = values[2] = 0;
        ReadIntegers(velocity->Attribute("max"), values, 3);
        for (int i = 0; i < 3; ++i)
            out.velocityMax[i] = static_cast<float>(values[i]);
    }
    return true;
}

void ReadEmitter(const TiXmlElement* element, const char* file, std::vector<ParticleTemplate>& templates,
                 ParticleEffectDef& out)
{
    const char* name = element->Attribute("name");
    // An empty string keeps null away from strlen, memcpy and the log calls below.
    if (name == nullptr)
        name = "";
    out.nameHash = NameHash(name);
    const size_t length = std::strlen(name);
    // One byte is kept for the terminator, so 63 characters of a 70-character name are stored.
    // FindEffect goes by the hash and still matches the whole name.
    const size_t kept = std::min<size_t>(length, ParticleEffectDef::kNameSize - 1);
    std::memcpy(out.name, name, kept);
    out.name[kept] = '\0';
    if (kept < length)
        PELVANE_LOG_WARNING("Particles: %s: the emitter name \"%s\" is longer than %u characters; kept as \"%s\"",
                            file, name, ParticleEffectDef::kNameSize - 1, out.name);
    float life = 0.0f;
    if (ReadNumbers(ChildText(element, "life"), &life, 1) == 1)
        out.life = life / kFramesPerSecond;
    constexpr size_t kMaxSets = 255;
    for (const TiXmlElement* set = element->FirstChildElement("particleSet"); set != nullptr;
         set = set->NextSiblingElement("particleSet"))
    {
        // Tested before the set is read, so exactly 255 sets are kept and the warning appears only
        // if a further one stands in the file.
        if (out.sets.size() == kMaxSets)
        {
            PELVANE_LOG_WARNING("Particles: %s: the emitter \"%s\" has more than %zu particle sets; the rest are left out",
                                file, out.name, kMaxSets);
            break;
        }
        // A new set for each element starts from the struct's defaults, so nothing carries over
        // from the one before.
        ParticleSet read;
        if (ReadSet(set, file, out.name, templates, read))
            out.sets.push_back(read);
        else
            PELVANE_LOG_WARNING("Particles: %s: the emitter \"%s\" names a template, but the file has none", file,
                                out.name);
    }
}

} // namespace

// The effects go first because their sets point into the templates.
void ParticleLibrary::Clear()
{
    effects.clear();
    templates.clear();
}

// A set that only bursts does not count as endless: with a stop of 0 and a rate of 0 it has
// nothing left to emit after its start. A definition without sets ends by itself too.
bool ParticleEffectDef::EndsByItself(const ParticleEffectDef& def)
{
    for (const ParticleSet& set : def.sets)
        if (set.stop <= 0.0f && set.perSecond > 0.0f)
            return false;
    return true;
}

bool ReadParticleDocument(const TiXmlDocument& document, const char* folder, ParticleLibrary& out,
                          std::vector<std::string>* names)
{
    // This destroys the earlier templates and definitions, so no instance or particle may still
    // point at them; ParticleManager::Load resets those first.
    out.Clear();
    const char* file = document.Value() != nullptr ? document.Value() : "";
    const TiXmlElement* root = document.FirstChildElement("particle_file");
    const TiXmlElement* body = root != nullptr ? root->FirstChildElement("body") : nullptr;
    if (body == nullptr)
    {
        PELVANE_LOG_ERROR("Particles: %s: expected <particle_file><body>", file);
        return false;
    }
    // Count first: the definitions keep pointers into the template vector.
    size_t templateCount = 0;
    for (const TiXmlElement* e = body->FirstChildElement("particleTemplate"); e; e = e->NextSiblingElement("particleTemplate"))
        ++templateCount;
    out.templates.reserve(templateCount);
    for (const TiXmlElement* e = body->FirstChildElement("particleTemplate"); e; e = e->NextSiblingElement("particleTemplate"))
    {
        out.templates.emplace_back();
        ReadTemplate(e, folder, out.templates.back());
        // A template without a name adds an empty string, so names keeps step with the templates,
        // provided it came in empty.
        if (names != nullptr)
            names->emplace_back(e->Attribute("name") != nullptr ? e->Attribute("name") : "");
    }
    // Emitters wait until the last template is in, since growing the vector later could leave
    // their pointers dangling. It also lets an emitter stand above its templates in the file.
    for (const TiXmlElement* e = body->FirstChildElement("emitter"); e; e = e->NextSiblingElement("emitter"))
    {
        out.effects.emplace_back();
        ReadEmitter(e, file, out.templates, out.effects.back());
    }
    return true;
}
