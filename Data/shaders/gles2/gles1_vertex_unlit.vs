// Unlit, textured geometry: position through world, view and projection,
// vertex colour tinted by the display colour (both 0..255).
attribute vec4 IN_position;
attribute vec4 IN_vertexcolour;
attribute vec2 IN_uv;

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;
uniform mat4 texturematrix;
uniform vec4 displaycolour;

varying lowp vec4 v_colour;
varying mediump vec2 v_uv;

void main()
{
    // The engine's matrices are row-major for row vectors; sent untransposed
    // they read here as their transposes, so they apply right to left.
    gl_Position = projectionmatrix * (viewmatrix * (worldmatrix * IN_position));
    v_colour = IN_vertexcolour * displaycolour * (1.0 / 65025.0);
    v_uv = (texturematrix * vec4(IN_uv, 0.0, 1.0)).xy;
}
