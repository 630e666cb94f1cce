// Axes gizmo: each axis is a screen-aligned band of constant pixel width from `start` to `end`.
// line_band.wgsl stands before this text.

struct Uniform {
    view_projection: mat4x4<f32>,
    viewport: vec2<f32>,
    thickness: f32,
    reserved: f32,
}

struct InstanceInput {
    @location(0) start: vec3<f32>,
    @location(1) end: vec3<f32>,
    @location(2) color: vec3<f32>,
}

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) color: vec3<f32>,
}

@group(0) @binding(0) var<uniform> info: Uniform;

@vertex
fn vertex_main(@builtin(vertex_index) vertex_index: u32, instance: InstanceInput) -> VertexOutput {
    let clip_start = info.view_projection * vec4<f32>(instance.start, 1.0);
    let clip_end = info.view_projection * vec4<f32>(instance.end, 1.0);
    var output: VertexOutput;
    output.position =
        line_band_vertex(vertex_index, clip_start, clip_end, info.viewport, info.thickness);
    output.color = instance.color;
    return output;
}

@fragment
fn fragment_main(input: VertexOutput) -> @location(0) vec4<f32> {
    return vec4<f32>(input.color, 1.0);
}
