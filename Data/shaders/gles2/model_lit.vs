// Lit, textured models: position through world, view and projection, the
// normal through the world rotation; texture coordinates and vertex colour
// (0..255) passed on.
attribute vec4 IN_position;
attribute vec3 IN_normal;
attribute vec2 IN_uv;
attribute vec4 IN_vertexcolour;

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;
uniform mat3 worldmatrixrot;

varying mediump vec3 v_normal;
varying mediump vec2 v_uv;
varying lowp vec4 v_colour;

void main()
{
    // Row-major matrices sent untransposed apply right to left here.
    gl_Position = projectionmatrix * (viewmatrix * (worldmatrix * IN_position));
    v_normal = worldmatrixrot * IN_normal;
    v_uv = IN_uv;
    v_colour = IN_vertexcolour * (1.0 / 255.0);
}
