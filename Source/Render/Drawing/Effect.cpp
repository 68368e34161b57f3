/*
 * Builds effects from shader programs and keeps them for reuse. EffectCache::GetEffect hashes the
 * name, looks for a cached effect and otherwise has CreateEffect run Load, which finds the program
 * through ShaderManager and turns its uniforms into parameter definitions. EffectSet then gathers
 * effects and merges those definitions by name, and a set stays consistent because an effect is
 * inserted only after its definitions have merged. Both lists of a set must stay sorted, since
 * they are searched with lower_bound.
 */
#include "Render/Drawing/Effect.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Render/Device/ShaderManager.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

namespace
{

bool NameLess(const char* a, const char* b)
{
    // Compares bytes, so letter case matters in a set's order, unlike in the cache's lookup.
    return std::strcmp(a, b) < 0;
}

} // namespace

int32_t ParameterTypeFromGlsl(const char* type)
{
    static const struct
    {
        const char* text;
        int32_t code;
    } table[] = {
        {"float", ParameterFloat},         {"mat4", ParameterMatrix},
        {"matrix", ParameterMatrix},       {"vec2", ParameterVector2},
        {"vec3", ParameterVector3},        {"vec4", ParameterVector4},
        {"sampler2D", ParameterTexture2D}, {"sampler2DShadow", ParameterTexture2D},
        {"sampler3D", ParameterTexture3D}, {"samplerCube", ParameterTextureCube},
    };
    if (type == nullptr)
        return -1;
    for (const auto& entry : table)
    {
        // The whole text must match: "vec3" gives ParameterVector3, while "mat3" runs off the
        // table and gives -1.
        if (std::strcmp(entry.text, type) == 0)
            return entry.code;
    }
    return -1;
}

EffectParameterDef MakeParameterDef(const char* name, int32_t type, int32_t count)
{
    EffectParameterDef def;
    def.name = new SharedName(name);
    def.type = type;
    def.count = count;
    return def;
}

Effect::Effect() = default;
Effect::~Effect() = default;

void Effect::AddParameterDef(const char* defName, int32_t count, int32_t type, int32_t location)
{
    EffectParameterDef def;
    def.name = new SharedName(defName);
    def.type = type;
    // A count of 0 or less is stored as 1; MakeParameterDef stores the count as given.
    def.count = std::max(1, count);
    def.location = location;
    def.slot = -1;
    def.locationKnown = 1;
    parameterDefs.push_back(def);
}

bool Effect::Load(const char* effectName, uint32_t)
{
    // OnResourceRestored passes the text of this effect's own name, so it is taken into given
    // before name is assigned.
    const AsciiString given(effectName != nullptr ? effectName : "");
    inputLayouts.clear();
    name = given;
    EffectInputLayout layout;
    static const char* const inputNames[EffectInputLayout::InputCount] = {"Position", "Normal", "Diffuse",
                                                                          "TexCoord0", "TexCoord1"};
    for (int i = 0; i < EffectInputLayout::InputCount; ++i)
        layout.inputs[i].name = new SharedName(inputNames[i]);
    inputLayouts.push_back(layout);

    const int slash = std::max(given.FindLast('/'), given.FindLast('\\'));
    const unsigned start = static_cast<unsigned>(slash + 1);
    int dot = given.FindLast('.');
    // A dot counts only after the last separator. In "effects/water.fx" the slash is at 7 and the
    // dot at 13, giving "water"; in "effects.v2/water" the dot at 7 comes before the slash at 10,
    // so the name runs to the end.
    const unsigned end = dot > slash ? static_cast<unsigned>(dot) : given.Length();
    const AsciiString base = given.Substring(start, end);

    parameterDefs.clear();
    ShaderProgram* program = ShaderManager::GetInstance().GetProgram(base.CStr(), ShaderManager::AutomaticNumber, nullptr);
    if (program == nullptr)
    {
        PELVANE_LOG_ERROR("Effect %s: no shader program %s", given.CStr(), base.CStr());
        // After a failed load the effect has no definitions and the number -1, even if an earlier
        // load had succeeded; EffectDrawer refuses to draw such an effect.
        programNumber = -1;
        return false;
    }
    programNumber = program->number;
    for (const ShaderVariable& variable : program->variables)
    {
        if (variable.attribute)
            continue;
        const int32_t type = ParameterTypeFromGlsl(variable.type.CStr());
        if (type < 0)
            continue;
        // A uniform declared in both stages is one parameter.
        const bool seen = std::any_of(parameterDefs.begin(), parameterDefs.end(), [&](const EffectParameterDef& d) {
            return std::strcmp(d.GetName(), variable.name.CStr()) == 0;
        });
        if (!seen)
            AddParameterDef(variable.name.CStr(), 1, type, variable.location);
    }
    return true;
}

bool EffectSet::MergeParameterDefs(const std::vector<EffectParameterDef>& defs)
{
    // Check every definition first, so that a conflict leaves the set as it was.
    for (const EffectParameterDef& def : defs)
    {
        auto at = std::lower_bound(parameterDefs.begin(), parameterDefs.end(), def,
                                   [](const EffectParameterDef& a, const EffectParameterDef& b) {
                                       return NameLess(a.GetName(), b.GetName());
                                   });
        if (at != parameterDefs.end() && std::strcmp(at->GetName(), def.GetName()) == 0 &&
            (at->type != def.type || at->count != def.count))
            return false;
    }
    for (const EffectParameterDef& def : defs)
    {
        // Searched again for each definition, because an insert moves the elements and invalidates
        // earlier iterators.
        auto at = std::lower_bound(parameterDefs.begin(), parameterDefs.end(), def,
                                   [](const EffectParameterDef& a, const EffectParameterDef& b) {
                                       return NameLess(a.GetName(), b.GetName());
                                   });
        // The definition already in the set stays, together with its location; the newcomer has
        // the same type and count.
        if (at != parameterDefs.end() && std::strcmp(at->GetName(), def.GetName()) == 0)
            continue;
        parameterDefs.insert(at, def);
    }
    return true;
}

void EffectSet::AddEffect(const SmartPtr<Effect>& effect)
{
    if (!effect)
        return;
    auto at = std::lower_bound(effects.begin(), effects.end(), effect, [](const SmartPtr<Effect>& a, const SmartPtr<Effect>& b) {
        return NameLess(a->GetName().CStr(), b->GetName().CStr());
    });
    if (at != effects.end() && std::strcmp((*at)->GetName().CStr(), effect->GetName().CStr()) == 0)
        return;
    const size_t position = static_cast<size_t>(at - effects.begin());
    // A conflict drops the effect without a log or a result; the caller can tell only by looking
    // in effects.
    if (MergeParameterDefs(effect->parameterDefs))
        effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(position), effect);
}

EffectCache& EffectCache::GetInstance()
{
    static EffectCache instance;
    return instance;
}

SmartPtr<Effect> EffectCache::Find(uint32_t hash, const AsciiString& effectName) const
{
    for (const SmartPtr<Effect>& effect : effects)
    {
        // The hash rules out most entries cheaply and the name settles collisions. Entries are in
        // the order they were cached, so after a forceNew load the older effect of that name is
        // still the one found.
        if (effect->nameHash == hash && AsciiString::CompareNoCase(effect->GetName(), effectName) == 0)
            return effect;
    }
    return nullptr;
}

SmartPtr<Effect> EffectCache::CreateEffect(const char* effectName, uint32_t flags)
{
    SmartPtr<Effect> effect(new Effect);
    // The name must not be null here, since strlen reads it before Load can replace a null with
    // empty text.
    effect->nameHash = HashString(effectName, static_cast<unsigned>(std::strlen(effectName)));
    if (!effect->Load(effectName, flags))
        return nullptr;
    return effect;
}

SmartPtr<Effect> EffectCache::GetEffect(const AsciiString& effectName, bool forceNew, uint32_t flags)
{
    const uint32_t hash = HashString(effectName.CStr(), effectName.Length());
    if (!forceNew)
    {
        if (SmartPtr<Effect> found = Find(hash, effectName))
            return found;
    }
    SmartPtr<Effect> effect = CreateEffect(effectName.CStr(), flags);
    // A failed load leaves no entry, so the next request for the name tries to load it again.
    if (!effect)
        return nullptr;
    effect->nameHash = hash;
    effects.push_back(effect);
    return effect;
}

} // namespace Pelvane
