// Ground grid: lines one unit apart on the plane y = 0, drawn on a square around the point under
// the eye and fading out with the distance from the eye. flat_overlay.wgsl stands before this text;
// the place it hands on is the point on the ground.

struct Uniform {
    view_projection: mat4x4<f32>,
    eye: vec3<f32>,
    fade_distance: f32,
    color: vec4<f32>,
    line_width: f32,
    reserved_0: f32,
    reserved_1: f32,
    reserved_2: f32,
}

// Two triangles of the square, in units of the fade distance.
const CORNERS = array<vec2<f32>, 6>(
    vec2<f32>(-1.0, -1.0),
    vec2<f32>(1.0, -1.0),
    vec2<f32>(1.0, 1.0),
    vec2<f32>(-1.0, -1.0),
    vec2<f32>(1.0, 1.0),
    vec2<f32>(-1.0, 1.0),
);

@vertex
fn vertex_main(@builtin(vertex_index) vertex_index: u32) -> VertexOutput {
    let ground = info.eye.xz + CORNERS[vertex_index] * info.fade_distance;
    return flat_vertex(info.view_projection * vec4<f32>(ground.x, 0.0, ground.y, 1.0), ground);
}

@fragment
fn fragment_main(input: VertexOutput) -> @location(0) vec4<f32> {
    // Pixels from the nearest line along x and z; a line covers `line_width` pixels.
    let per_pixel = fwidth(input.place);
    let from_line = abs(fract(input.place - vec2<f32>(0.5, 0.5)) - vec2<f32>(0.5, 0.5)) /
        max(per_pixel, vec2<f32>(1e-6, 1e-6));
    let nearest = min(from_line.x, from_line.y);
    let coverage = clamp(0.5 * info.line_width + 0.5 - nearest, 0.0, 1.0);
    // Cells only a few pixels wide would shimmer: they fade out before they get there.
    let crowding = 1.0 - smoothstep(0.2, 0.4, max(per_pixel.x, per_pixel.y));
    let distance = length(vec3<f32>(input.place.x, 0.0, input.place.y) - info.eye);
    let fade = 1.0 - smoothstep(0.25 * info.fade_distance, info.fade_distance, distance);
    return vec4<f32>(info.color.rgb, info.color.a * coverage * crowding * fade);
}
