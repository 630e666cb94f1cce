// Dear ImGui's triangles: positions in GUI points, sRGB-encoded vertex colours, one texture.

struct Uniforms {
    scale: vec2f,      // points to clip space
    translate: vec2f,
    linear_output: u32,  // 1 on sRGB targets: the GPU encodes what we write, so write linear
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

@vertex
fn vs_main(@location(0) position: vec2f, @location(1) uv: vec2f,
           @location(2) colour: vec4f) -> VertexOut {
    var out: VertexOut;
    out.position = vec4f(position * uniforms.scale + uniforms.translate, 0.0, 1.0);
    out.uv = uv;
    out.colour = colour;
    if (uniforms.linear_output != 0u) {
        out.colour = vec4f(srgb_to_linear(colour.rgb), colour.a);
    }
    return out;
}

@fragment
fn fs_main(in: VertexOut) -> @location(0) vec4f {
    return in.colour * textureSample(gui_texture, gui_sampler, in.uv);
}
