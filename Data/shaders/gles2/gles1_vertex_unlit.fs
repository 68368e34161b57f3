precision mediump float;

// NO_ALPHA_TEST: for use while the device's alpha test is off, when every
// fragment passes anyway; the test's comparisons cost more than the rest of
// the shader.

// Named after the material parameter that the model drawing binds; the 2-D
// path leaves it at its default unit 0.
uniform sampler2D DiffuseMap;

varying lowp vec4 v_colour;
varying mediump vec2 v_uv;

#ifndef NO_ALPHA_TEST
// The alpha test GLES2 lacks: the comparison from the device plus one
// (0: no test; 1 never, 2 less, 3 equal, 4 less or equal, 5 greater,
// 6 not equal, 7 greater or equal, 8 always) against alpharef (0..255).
// The alpha is rounded to the byte it will be stored as, so that a full
// alpha equals 255 and an equality test can hold.
uniform int alphafunc;
uniform float alpharef;

bool AlphaPasses(float alpha)
{
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    if (alphafunc == 0 || alphafunc == 8) return true;
    if (alphafunc == 1) return false;
    if (alphafunc == 2) return a < alpharef;
    if (alphafunc == 3) return a == alpharef;
    if (alphafunc == 4) return a <= alpharef;
    if (alphafunc == 5) return a > alpharef;
    if (alphafunc == 6) return a != alpharef;
    return a >= alpharef;
}
#endif

void main()
{
    vec4 colour = texture2D(DiffuseMap, v_uv) * v_colour;
#ifndef NO_ALPHA_TEST
    if (!AlphaPasses(colour.a))
        discard;
#endif
    gl_FragColor = colour;
}
