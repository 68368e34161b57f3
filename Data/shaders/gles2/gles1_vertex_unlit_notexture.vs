// Unlit geometry without a texture: position through world, view and
// projection, vertex colour tinted by the display colour (both 0..255).
attribute vec4 IN_position;
attribute vec4 IN_vertexcolour;

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;
uniform vec4 displaycolour;

varying lowp vec4 v_colour;

void main()
{
    gl_Position = projectionmatrix * (viewmatrix * (worldmatrix * IN_position));
    v_colour = IN_vertexcolour * displaycolour * (1.0 / 65025.0);
}
