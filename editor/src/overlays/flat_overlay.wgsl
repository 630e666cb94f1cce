// What the vertices of a flat overlay (ground grid, wind) hand on: the position and one 2D place
// in the overlay's own units. The overlay's shader is this text followed by its own, which
// declares the `Uniform` seen here as `info`.

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) place: vec2<f32>,
}

@group(0) @binding(0) var<uniform> info: Uniform;

fn flat_vertex(position: vec4<f32>, place: vec2<f32>) -> VertexOutput {
    var output: VertexOutput;
    output.position = position;
    output.place = place;
    return output;
}
