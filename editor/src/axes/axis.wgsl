// Axes gizmo: each axis is a screen-aligned band of constant pixel width from `start` to `end`.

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

// x runs along the segment (0 at start, 1 at end), y across it.
const CORNERS = array<vec2<f32>, 6>(
    vec2<f32>(0.0, -1.0),
    vec2<f32>(1.0, -1.0),
    vec2<f32>(1.0, 1.0),
    vec2<f32>(0.0, -1.0),
    vec2<f32>(1.0, 1.0),
    vec2<f32>(0.0, 1.0),
);

@vertex
fn vertex_main(@builtin(vertex_index) vertex_index: u32, instance: InstanceInput) -> VertexOutput {
    let corner = CORNERS[vertex_index];
    let clip_start = info.view_projection * vec4<f32>(instance.start, 1.0);
    let clip_end = info.view_projection * vec4<f32>(instance.end, 1.0);

    let screen_start = (clip_start.xy / clip_start.w) * info.viewport;
    let screen_end = (clip_end.xy / clip_end.w) * info.viewport;
    let delta = screen_end - screen_start;
    // An axis seen end-on has no direction of its own; any will do, its band has no length.
    var direction = vec2<f32>(1.0, 0.0);
    if length(delta) > 0.0001 {
        direction = normalize(delta);
    }
    let normal = vec2<f32>(-direction.y, direction.x);

    let clip = mix(clip_start, clip_end, corner.x);
    let ndc = clip.xy / clip.w;
    let ndc_offset = normal * corner.y * info.thickness / info.viewport;

    var output: VertexOutput;
    output.position = vec4<f32>((ndc + ndc_offset) * clip.w, clip.z, clip.w);
    output.color = instance.color;
    return output;
}

@fragment
fn fragment_main(input: VertexOutput) -> @location(0) vec4<f32> {
    return vec4<f32>(input.color, 1.0);
}
