// Emitter shape outline: each segment is a screen-aligned band of constant pixel width, moved to
// the emitter's position. Segments that reach behind the camera are cut at the near plane.
// line_band.wgsl stands before this text.

struct Uniform {
    view_projection: mat4x4<f32>,
    origin: vec3<f32>,
    thickness: f32,
    viewport: vec2<f32>,
    reserved: vec2<f32>,
    color: vec4<f32>,
}

struct InstanceInput {
    @location(0) start: vec3<f32>,
    @location(1) end: vec3<f32>,
}

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
}

@group(0) @binding(0) var<uniform> info: Uniform;

@vertex
fn vertex_main(@builtin(vertex_index) vertex_index: u32, instance: InstanceInput) -> VertexOutput {
    var output: VertexOutput;
    var clip_start = info.view_projection * vec4<f32>(info.origin + instance.start, 1.0);
    var clip_end = info.view_projection * vec4<f32>(info.origin + instance.end, 1.0);
    // Depth runs from 0 at the near plane: a point behind it would project mirrored.
    if clip_start.z < 0.0 && clip_end.z < 0.0 {
        output.position = vec4<f32>(0.0, 0.0, -1.0, 1.0);  // wholly behind: clipped away
        return output;
    }
    if clip_start.z < 0.0 {
        clip_start = mix(clip_start, clip_end, clip_start.z / (clip_start.z - clip_end.z));
    } else if clip_end.z < 0.0 {
        clip_end = mix(clip_end, clip_start, clip_end.z / (clip_end.z - clip_start.z));
    }
    output.position =
        line_band_vertex(vertex_index, clip_start, clip_end, info.viewport, info.thickness);
    return output;
}

@fragment
fn fragment_main() -> @location(0) vec4<f32> {
    return info.color;
}
