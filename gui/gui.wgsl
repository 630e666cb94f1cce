// Dear ImGui's triangles: positions in GUI points, sRGB-encoded vertex colours, one texture.
// Colours are interpolated, blended with the texture and dithered in sRGB encoding, as on a
// plain target; on an sRGB target they are converted to linear last, since the GPU encodes
// what is written, so the GUI looks the same on both.

struct Uniforms {
    scale: vec2f,        // points to clip space
    translate: vec2f,
    linear_output: u32,  // 1 on sRGB targets
    dithering: u32,      // 1: add noise of one 8-bit step so gradients do not band
}

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var gui_sampler: sampler;
@group(1) @binding(0) var gui_texture: texture_2d<f32>;

struct VertexOut {
    @builtin(position) position: vec4f,
    @location(0) colour: vec4f,
    @location(1) uv: vec2f,
}

fn srgb_to_linear(c: vec3f) -> vec3f {
    let low = c / 12.92;
    let high = pow((c + vec3f(0.055)) / 1.055, vec3f(2.4));
    return select(high, low, c <= vec3f(0.04045));
}

// Noise in [0, 1) that changes from pixel to pixel without visible pattern.
fn interleaved_gradient_noise(pixel: vec2f) -> f32 {
    let f = 0.06711056 * pixel.x + 0.00583715 * pixel.y;
    return fract(52.9829189 * fract(f));
}

@vertex
fn vertex_main(@location(0) position: vec2f, @location(1) uv: vec2f,
           @location(2) colour: vec4f) -> VertexOut {
    var out: VertexOut;
    out.position = vec4f(position * uniforms.scale + uniforms.translate, 0.0, 1.0);
    out.uv = uv;
    out.colour = colour;
    return out;
}

@fragment
fn fragment_main(in: VertexOut) -> @location(0) vec4f {
    let colour = in.colour * textureSample(gui_texture, gui_sampler, in.uv);
    var rgb = colour.rgb;
    if (uniforms.dithering != 0u) {
        let noise = interleaved_gradient_noise(floor(in.position.xy)) - 0.5;
        rgb = clamp(rgb + vec3f(noise / 255.0), vec3f(0.0), vec3f(1.0));
    }
    if (uniforms.linear_output != 0u) {
        rgb = srgb_to_linear(rgb);
    }
    return vec4f(rgb, colour.a);
}
