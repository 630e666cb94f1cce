// Shaders of the GPU smoke tests: a full-screen triangle at a chosen depth with a fragment
// colour that encodes the pixel position, a translucent colour for blending, and instanced
// vertical bands drawn from an index buffer and a per-instance vertex buffer.

struct Frame {
    size: vec2f,  // target size in pixels
    depth: f32,   // clip-space depth of the full-screen triangle
    alpha: f32,   // alpha of `translucent_fragment`
}

@group(0) @binding(0) var<uniform> frame: Frame;

@vertex
fn fullscreen_vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4f {
    var corners = array<vec2f, 3>(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));
    return vec4f(corners[index], frame.depth, 1.0);
}

// Red grows with the column and green with the row, so a readback shows whether every texel
// landed where it belongs.
@fragment
fn gradient_fragment(@builtin(position) position: vec4f) -> @location(0) vec4f {
    return vec4f(position.xy / frame.size, 0.25, 1.0);
}

@fragment
fn translucent_fragment() -> @location(0) vec4f {
    return vec4f(1.0, 0.0, 0.0, frame.alpha);
}

struct Band {
    @location(0) x_range: vec2f,  // left and right edge in clip space
    @location(1) color: vec4f,
}

struct Colored {
    @builtin(position) position: vec4f,
    @location(0) color: vec4f,
}

@vertex
fn band_vertex(@builtin(vertex_index) index: u32, band: Band) -> Colored {
    var corners = array<vec2f, 4>(vec2f(0.0, 0.0), vec2f(1.0, 0.0), vec2f(1.0, 1.0),
                                  vec2f(0.0, 1.0));
    let corner = corners[index];
    let x = mix(band.x_range.x, band.x_range.y, corner.x);
    return Colored(vec4f(x, corner.y * 2.0 - 1.0, 0.5, 1.0), band.color);
}

@fragment
fn band_fragment(input: Colored) -> @location(0) vec4f {
    return input.color;
}

@group(1) @binding(0) var source_texture: texture_2d<f32>;
@group(1) @binding(1) var source_sampler: sampler;

// Samples the source across the whole target, whatever part the viewport and scissor let
// through.
@fragment
fn sampled_fragment(@builtin(position) position: vec4f) -> @location(0) vec4f {
    return textureSample(source_texture, source_sampler, position.xy / frame.size);
}
