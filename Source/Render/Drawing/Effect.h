// Effects: a named GLES2 program with the typed list of its uniforms, shared
// through one process-wide cache; effect sets, which gather the effects one
// geometry is drawn with and merge their parameter definitions.
//
// Main thread only, with a current GL context for loading.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Device/RenderResource.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

// A shared, reference-counted text; compared by content.
class SharedName : public virtual __ReferenceCounterData
{
public:
    explicit SharedName(const char* text) : text(text) {}
    const char* CStr() const { return text.CStr(); }
    AsciiString text;
};

// Parameter type codes shared by definitions, parameter blocks and drawing.
enum EffectParameterType : int32_t
{
    ParameterScalar = 0,
    ParameterFloat = 1,
    ParameterBool = 2,
    ParameterMatrix = 3,
    ParameterVector2 = 4,
    ParameterVector3 = 5,
    ParameterVector4 = 6,
    ParameterTexture2D = 7,
    ParameterTexture3D = 8,
    ParameterTextureCube = 9,
    ParameterTypeCount = 10,
};

// The type code of a GLSL type text, or -1 for a type that gives no
// definition (mat3, int, ...).
int32_t ParameterTypeFromGlsl(const char* type);

struct EffectParameterDef
{
    SmartPtr<SharedName> name;
    int32_t type = 0;
    int32_t count = 1;
    int32_t location = -1;
    int32_t slot = -1;
    uint8_t locationKnown = 0;

    const char* GetName() const { return name ? name->CStr() : ""; }
};

// A definition with a new name object, location unknown.
EffectParameterDef MakeParameterDef(const char* name, int32_t type, int32_t count);

// The vertex inputs an effect expects, in the order Position, Normal,
// Diffuse, TexCoord0, TexCoord1; a required count of 0 accepts any count.
struct EffectInputLayout
{
    static constexpr int InputCount = 5;
    struct Input
    {
        SmartPtr<SharedName> name;
        int32_t count = 0;
    };
    Input inputs[InputCount];
};

class Effect : public virtual __ReferenceCounterData, public RenderResource
{
public:
    Effect();
    ~Effect() override;

    void OnResourceLost() override {}
    void OnResourceRestored() override { Load(name.CStr(), 0); }

    const AsciiString& GetName() const { return name; }
    // Loads the program named by the text after the last folder separator
    // and before the last '.', and lists its uniforms. False (logged) when
    // the program cannot be loaded.
    bool Load(const char* name, uint32_t flags);
    void AddParameterDef(const char* name, int32_t count, int32_t type, int32_t location);

    std::vector<EffectInputLayout> inputLayouts;
    int32_t programNumber = -1;
    std::vector<EffectParameterDef> parameterDefs;
    AsciiString name;
    uint32_t nameHash = 0;
};

// The effects of one geometry, sorted by name, and their parameter
// definitions merged into one list sorted by name.
class EffectSet : public virtual __ReferenceCounterData
{
public:
    // A null effect, or one whose name is already present, is ignored; one
    // whose definitions conflict with the set's is not added.
    void AddEffect(const SmartPtr<Effect>& effect);
    // True when every definition merged. A definition whose name is present
    // with another type or count is a conflict: then nothing is merged.
    bool MergeParameterDefs(const std::vector<EffectParameterDef>& defs);

    std::vector<EffectParameterDef> parameterDefs;
    std::vector<SmartPtr<Effect>> effects;
};

// The process-wide effect cache, keyed by the case-insensitive name.
class EffectCache
{
public:
    static EffectCache& GetInstance();

    // The cached effect of that name (any letter case), else a new one
    // loaded and cached; forceNew always loads and caches another. Null when
    // loading fails; nothing is cached then.
    SmartPtr<Effect> GetEffect(const AsciiString& name, bool forceNew, uint32_t flags);
    // The first cached effect with that hash and name.
    SmartPtr<Effect> Find(uint32_t hash, const AsciiString& name) const;
    static SmartPtr<Effect> CreateEffect(const char* name, uint32_t flags);

    size_t GetCount() const { return effects.size(); }
    void Clear() { effects.clear(); }

private:
    std::vector<SmartPtr<Effect>> effects;
};

} // namespace Pelvane
