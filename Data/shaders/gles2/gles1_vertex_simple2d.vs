// Textured 2-D geometry already placed in screen space: only the projection
// applies. Vertex colour tinted by the display colour (both 0..255).
attribute vec4 IN_position;
attribute vec4 IN_vertexcolour;
attribute vec2 IN_uv;

uniform mat4 projectionmatrix;
uniform vec4 displaycolour;

varying lowp vec4 v_colour;
varying mediump vec2 v_uv;

void main()
{
    gl_Position = projectionmatrix * IN_position;
    v_colour = IN_vertexcolour * displaycolour * (1.0 / 65025.0);
    v_uv = IN_uv;
}
