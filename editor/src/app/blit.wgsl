// Copies the preview's offscreen texture into the GUI: one triangle covering the viewport, which
// the GUI renderer has set to the preview's rectangle.

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;

const CORNERS = array<vec2<f32>, 3>(
    vec2<f32>(-1.0, -1.0),
    vec2<f32>(3.0, -1.0),
    vec2<f32>(-1.0, 3.0),
);

@vertex
fn vertex_main(@builtin(vertex_index) index: u32) -> VertexOutput {
    let corner = CORNERS[index];
    var output: VertexOutput;
    output.position = vec4<f32>(corner.x, corner.y, 0.0, 1.0);
    // uv (0, 0) is the top-left of the viewport; v grows downwards.
    output.uv = vec2<f32>(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
    return output;
}

@fragment
fn fragment_main(input: VertexOutput) -> @location(0) vec4<f32> {
    return textureSample(source_texture, source_sampler, input.uv);
}
