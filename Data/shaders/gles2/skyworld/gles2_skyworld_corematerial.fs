// The core material's colour: the material colour times the vertex colour
// (and the diffuse texture), lit by the diffuse light of the vertex stage
// and the ambient colour, plus specular and rim light. Colours from 0 to 1.
precision mediump float;

uniform vec4 IN_material_colour;
uniform vec3 IN_material_ambientcolour;
uniform float IN_material_ambientscale;
uniform float IN_scene_ambientscale;

#ifdef USE_DIFFUSE_TEXTURE
uniform sampler2D IN_texture_diffuse;
#endif

#ifdef USE_SPECULAR
uniform float IN_material_specpow;
uniform float IN_material_speclevel;
uniform vec3 IN_material_speccolour;
#ifdef USE_SPECULAR_MATH
// The way the specular light travels.
uniform vec3 IN_material_specdir;
#else
uniform sampler2D IN_texture_skymap_specular;
#endif
#endif

#if defined(USE_SPECULAR) || defined(USE_RIM_SHADING)
uniform mediump vec3 IN_scene_eye_dir;
#endif

#ifdef USE_RIM_SHADING
uniform vec3 IN_material_rimcolour;
uniform float IN_material_rimpower;
uniform float IN_material_rimscale;
#endif

#ifdef USE_TOON_SHADING
uniform sampler2D IN_texture_toon;
uniform vec3 IN_toon_dir;
#endif

#if defined(USE_SPECULAR) && !defined(USE_SPECULAR_MATH) && defined(USE_SPECULAR_SKIPPING)
varying mediump vec3 v_reflect;
#endif

varying mediump vec3 v_normal;
varying mediump vec2 v_uv;
varying lowp vec4 v_colour;
varying mediump vec3 v_diffuse;

// A unit vector, or zero for a zero vector.
vec3 Unit(vec3 v)
{
    float length2 = dot(v, v);
    return length2 > 0.0 ? v * inversesqrt(length2) : v;
}

void main()
{
    vec3 normal = Unit(v_normal);
    vec4 base = IN_material_colour * v_colour;
#ifdef USE_DIFFUSE_TEXTURE
    base *= texture2D(IN_texture_diffuse, v_uv);
#endif
#ifdef USE_ALPHA_TEST
    if (base.a < 0.5)
        discard;
#endif
    vec3 light = v_diffuse;
#ifdef USE_TOON_SHADING
    light *= texture2D(IN_texture_toon, vec2(dot(normal, IN_toon_dir) * 0.5 + 0.5, 0.5)).rgb;
#endif
    vec3 ambient = IN_material_ambientcolour * (IN_material_ambientscale * IN_scene_ambientscale);
    vec3 colour = base.rgb * (light + ambient);
#if defined(USE_SPECULAR) || defined(USE_RIM_SHADING)
    vec3 toEye = -Unit(IN_scene_eye_dir);
#endif
#ifdef USE_SPECULAR
#ifdef USE_SPECULAR_MATH
    vec3 halfway = Unit(toEye - Unit(IN_material_specdir));
    vec3 shine = vec3(pow(max(dot(normal, halfway), 0.0), max(IN_material_specpow, 1.0)));
#else
#ifdef USE_SPECULAR_SKIPPING
    vec3 reflected = Unit(v_reflect);
#else
    vec3 reflected = reflect(-toEye, normal);
#endif
    // The sky map is a sphere map.
    float m = 2.0 * sqrt(reflected.x * reflected.x + reflected.y * reflected.y + (reflected.z + 1.0) * (reflected.z + 1.0));
    vec3 shine = texture2D(IN_texture_skymap_specular, reflected.xy / max(m, 1e-3) + 0.5).rgb;
#endif
    colour += IN_material_speccolour * shine * IN_material_speclevel;
#endif
#ifdef USE_RIM_SHADING
    float edge = 1.0 - max(dot(normal, toEye), 0.0);
    colour += IN_material_rimcolour * (pow(max(edge, 1e-4), max(IN_material_rimpower, 1e-4)) * IN_material_rimscale);
#endif
    gl_FragColor = vec4(colour, base.a);
}
