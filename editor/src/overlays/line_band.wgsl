// A screen-aligned band of constant pixel width along a segment, six vertices an instance. The
// line overlays' shaders (axes, shape outline) are this text followed by their own.

// x runs along the segment (0 at start, 1 at end), y across it.
const BAND_CORNERS = array<vec2<f32>, 6>(
    vec2<f32>(0.0, -1.0),
    vec2<f32>(1.0, -1.0),
    vec2<f32>(1.0, 1.0),
    vec2<f32>(0.0, -1.0),
    vec2<f32>(1.0, 1.0),
    vec2<f32>(0.0, 1.0),
);

// Vertex `vertex_index` of the band from `clip_start` to `clip_end`, in clip space, `thickness`
// pixels wide on a target of `viewport` pixels.
fn line_band_vertex(vertex_index: u32, clip_start: vec4<f32>, clip_end: vec4<f32>,
                    viewport: vec2<f32>, thickness: f32) -> vec4<f32> {
    let corner = BAND_CORNERS[vertex_index];
    let delta = (clip_end.xy / clip_end.w - clip_start.xy / clip_start.w) * viewport;
    // A segment seen end-on has no direction of its own; any will do, its band has no length.
    var direction = vec2<f32>(1.0, 0.0);
    if length(delta) > 0.0001 {
        direction = normalize(delta);
    }
    let normal = vec2<f32>(-direction.y, direction.x);

    let clip = mix(clip_start, clip_end, corner.x);
    let ndc = clip.xy / clip.w;
    let ndc_offset = normal * corner.y * thickness / viewport;
    return vec4<f32>((ndc + ndc_offset) * clip.w, clip.z, clip.w);
}
