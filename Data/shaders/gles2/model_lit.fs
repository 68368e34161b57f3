precision mediump float;

// The material's parameters, colours from 0 to 1.
uniform sampler2D DiffuseMap;
uniform vec3 Diffuse;
uniform vec3 Ambience;
uniform vec3 Specular;
uniform float SpecularStrength;
uniform float Alpha;
// The direction towards the light, in world space; zero picks a light from
// the upper left front.
uniform vec3 LightDirection;

varying mediump vec3 v_normal;
varying mediump vec2 v_uv;
varying lowp vec4 v_colour;

void main()
{
    vec3 light = LightDirection;
    if (dot(light, light) < 1e-6)
        light = vec3(-0.4, 0.6, 0.7);
    light = normalize(light);
    vec3 normal = normalize(v_normal);
    float lambert = max(dot(normal, light), 0.0);
    // The camera looks down -z: the half vector between light and viewer.
    vec3 halfway = normalize(light + vec3(0.0, 0.0, 1.0));
    float shine = lambert > 0.0 ? pow(max(dot(normal, halfway), 0.0), max(SpecularStrength, 1.0)) : 0.0;
    vec4 surface = texture2D(DiffuseMap, v_uv) * v_colour;
    vec3 colour = surface.rgb * (Ambience + Diffuse * lambert) + Specular * shine;
    gl_FragColor = vec4(colour, surface.a * Alpha);
}
