// Wind indicator: thin streaks along the wind's direction on screen, drifting with it, drawn only
// in a band at the target's edges so that the effect in the middle is never veiled.
// flat_overlay.wgsl stands before this text; the place it hands on is the point in the target,
// 0 to 1 from its left and bottom edge.

struct Uniform {
    offset: vec2<f32>,
    scale: vec2<f32>,
    opacity: f32,
    reserved: f32,
    direction: vec2<f32>,
}

// One triangle that covers the whole viewport.
const CORNERS = array<vec2<f32>, 3>(
    vec2<f32>(-1.0, -1.0),
    vec2<f32>(3.0, -1.0),
    vec2<f32>(-1.0, 3.0),
);

// Six cells span the target's height; streaks run in lanes two to a cell.
const CELLS = 6.0;
const LANES_PER_CELL = 2.0;
// The band at the edges, as a fraction of the smaller side: full inside `BAND_INNER`, gone past
// `BAND_OUTER`.
const BAND_INNER = 0.07;
const BAND_OUTER = 0.12;

@vertex
fn vertex_main(@builtin(vertex_index) vertex_index: u32) -> VertexOutput {
    let corner = CORNERS[vertex_index];
    return flat_vertex(vec4<f32>(corner, 0.0, 1.0), corner * 0.5 + vec2<f32>(0.5, 0.5));
}

fn hash(n: f32) -> f32 {
    return fract(sin(n * 127.1) * 43758.5453);
}

@fragment
fn fragment_main(input: VertexOutput) -> @location(0) vec4<f32> {
    // Distance to the nearest edge in units of the target's height.
    let from_edge = min(min(input.place.x, 1.0 - input.place.x) * info.scale.x,
                        min(input.place.y, 1.0 - input.place.y));
    let band = 1.0 - smoothstep(BAND_INNER, BAND_OUTER, from_edge);

    // The point in cells, moved back by the drift so that the streaks travel with the wind.
    let point = input.place * info.scale * CELLS - info.offset;
    let along = dot(point, info.direction);
    let across = dot(point, vec2<f32>(-info.direction.y, info.direction.x)) * LANES_PER_CELL;
    let lane = floor(across);
    let line = 1.0 - smoothstep(0.04, 0.12, abs(fract(across) - 0.5));
    // One streak per lane and two cells, at a place of its own; it fades towards its tail.
    let phase = fract(along * 0.5 + hash(lane));
    let streak = smoothstep(0.0, 0.3, phase) * (1.0 - smoothstep(0.3, 0.34, phase));

    let alpha = band * line * streak * info.opacity;
    return vec4<f32>(0.85, 0.9, 1.0, alpha);
}
