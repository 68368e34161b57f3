// 2-D geometry already placed in screen or layer space: only the projection
// applies. Vertex colour tinted by the display colour (both 0..255).
// NO_TEXTURE leaves the texture coordinates out.
attribute vec4 IN_position;
attribute vec4 IN_vertexcolour;
#ifndef NO_TEXTURE
attribute vec2 IN_uv;
#endif

uniform mat4 projectionmatrix;
uniform vec4 displaycolour;

varying lowp vec4 v_colour;
#ifndef NO_TEXTURE
varying mediump vec2 v_uv;
#endif

void main()
{
    gl_Position = projectionmatrix * IN_position;
    v_colour = IN_vertexcolour * displaycolour * (1.0 / 65025.0);
#ifndef NO_TEXTURE
    v_uv = IN_uv;
#endif
}
