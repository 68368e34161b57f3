// The core material of scene models. Features arrive as #define lines:
// USE_STATIC (no skinning), USE_DIFFUSE_TEXTURE, USE_IMAGE_BASED_LIGHTING
// (diffuse light from nine spherical-harmonic coefficients; without it the
// material is full bright), USE_SPECULAR with USE_SPECULAR_MATH (a light
// direction) or the sky map (USE_SPECULAR_SKIPPING: reflections taken per
// vertex, for a faceted look), USE_UV_ANIMATION, USE_RIM_SHADING,
// USE_TOON_SHADING and USE_ALPHA_TEST.
//
// Matrices come row-major and untransposed: M * v here is v x M.
attribute vec4 IN_position;
attribute vec3 IN_normal;
attribute vec4 IN_vertexcolour;
attribute vec2 IN_uv;

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;
uniform mat3 worldmatrixrot;

#ifndef USE_STATIC
// Four bones a vertex, each with a weight.
attribute vec4 IN_boneIndexs;
attribute vec4 IN_boneWeights;
uniform mat4 IN_bone_mats[24];
#endif

#ifdef USE_IMAGE_BASED_LIGHTING
uniform vec3 IN_diffuse_L00;
uniform vec3 IN_diffuse_L1m1;
uniform vec3 IN_diffuse_L10;
uniform vec3 IN_diffuse_L11;
uniform vec3 IN_diffuse_L2m2;
uniform vec3 IN_diffuse_L2m1;
uniform vec3 IN_diffuse_L20;
uniform vec3 IN_diffuse_L21;
uniform vec3 IN_diffuse_L22;
#endif

#ifdef USE_UV_ANIMATION
uniform vec2 IN_material_uvoffset;
#endif

#if defined(USE_SPECULAR) && !defined(USE_SPECULAR_MATH) && defined(USE_SPECULAR_SKIPPING)
uniform mediump vec3 IN_scene_eye_dir;
varying mediump vec3 v_reflect;
#endif

varying mediump vec3 v_normal;
varying mediump vec2 v_uv;
varying lowp vec4 v_colour;
varying mediump vec3 v_diffuse;

#ifdef USE_IMAGE_BASED_LIGHTING
// Irradiance of the coefficients for a unit normal.
vec3 Irradiance(vec3 n)
{
    const float c1 = 0.429043;
    const float c2 = 0.511664;
    const float c3 = 0.743125;
    const float c4 = 0.886227;
    const float c5 = 0.247708;
    return c1 * IN_diffuse_L22 * (n.x * n.x - n.y * n.y) + c3 * IN_diffuse_L20 * n.z * n.z + c4 * IN_diffuse_L00 -
           c5 * IN_diffuse_L20 +
           2.0 * c1 * (IN_diffuse_L2m2 * n.x * n.y + IN_diffuse_L21 * n.x * n.z + IN_diffuse_L2m1 * n.y * n.z) +
           2.0 * c2 * (IN_diffuse_L11 * n.x + IN_diffuse_L1m1 * n.y + IN_diffuse_L10 * n.z);
}
#endif

void main()
{
#ifdef USE_STATIC
    vec4 position = IN_position;
    vec3 normal = IN_normal;
#else
    mat4 skin = IN_bone_mats[int(IN_boneIndexs.x)] * IN_boneWeights.x +
                IN_bone_mats[int(IN_boneIndexs.y)] * IN_boneWeights.y +
                IN_bone_mats[int(IN_boneIndexs.z)] * IN_boneWeights.z +
                IN_bone_mats[int(IN_boneIndexs.w)] * IN_boneWeights.w;
    vec4 position = skin * IN_position;
    vec3 normal = (skin * vec4(IN_normal, 0.0)).xyz;
#endif
    gl_Position = projectionmatrix * (viewmatrix * (worldmatrix * position));
    vec3 worldNormal = worldmatrixrot * normal;
    v_normal = worldNormal;
#ifdef USE_UV_ANIMATION
    v_uv = IN_uv + IN_material_uvoffset;
#else
    v_uv = IN_uv;
#endif
    v_colour = IN_vertexcolour * (1.0 / 255.0);
#ifdef USE_IMAGE_BASED_LIGHTING
    float length2 = dot(worldNormal, worldNormal);
    v_diffuse = max(Irradiance(length2 > 0.0 ? worldNormal * inversesqrt(length2) : worldNormal), vec3(0.0));
#else
    v_diffuse = vec3(1.0);
#endif
#if defined(USE_SPECULAR) && !defined(USE_SPECULAR_MATH) && defined(USE_SPECULAR_SKIPPING)
    v_reflect = reflect(IN_scene_eye_dir, normalize(worldNormal));
#endif
}
