// Wind veil: full-screen drifting grey value noise whose opacity follows the wind strength.

struct Uniform {
    offset: vec2<f32>,
    scale: vec2<f32>,
    strength: f32,
    reserved_0: f32,
    reserved_1: f32,
    reserved_2: f32,
}

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var<uniform> info: Uniform;

// One triangle that covers the whole viewport.
const CORNERS = array<vec2<f32>, 3>(
    vec2<f32>(-1.0, -1.0),
    vec2<f32>(3.0, -1.0),
    vec2<f32>(-1.0, 3.0),
);

@vertex
fn vertex_main(@builtin(vertex_index) vertex_index: u32) -> VertexOutput {
    let corner = CORNERS[vertex_index];
    var output: VertexOutput;
    output.position = vec4<f32>(corner, 0.0, 1.0);
    output.uv = corner * 0.5 + vec2<f32>(0.5, 0.5);
    return output;
}

fn hash(p: vec2<f32>) -> f32 {
    return fract(sin(dot(p, vec2<f32>(127.1, 311.7))) * 43758.5453);
}

fn value_noise(p: vec2<f32>) -> f32 {
    let cell = floor(p);
    let inner = fract(p);
    let blend = inner * inner * (vec2<f32>(3.0, 3.0) - 2.0 * inner);
    let bottom = mix(hash(cell), hash(cell + vec2<f32>(1.0, 0.0)), blend.x);
    let top = mix(hash(cell + vec2<f32>(0.0, 1.0)), hash(cell + vec2<f32>(1.0, 1.0)), blend.x);
    return mix(bottom, top, blend.y);
}

@fragment
fn fragment_main(input: VertexOutput) -> @location(0) vec4<f32> {
    let point = input.uv * info.scale * 6.0 + info.offset;
    let noise = value_noise(point) * 0.6 + value_noise(point * 2.7) * 0.4;
    return vec4<f32>(noise, noise, noise, noise * info.strength);
}
