// The adapter probe's pass: many small triangles from a vertex buffer written each pass, every
// vertex turned by a little arithmetic as a particle pass does, over a small target so the
// time goes to vertices, uploads and set-up rather than to fill.

struct Turned {
    @builtin(position) position: vec4f,
    @location(0) shade: f32,
}

@vertex
fn probe_vertex(@location(0) centre: vec2f, @location(1) corner: vec2f) -> Turned {
    let angle = dot(centre, vec2f(12.9898, 78.233));
    let turn = mat2x2f(cos(angle), sin(angle), -sin(angle), cos(angle));
    return Turned(vec4f(centre + turn * corner, 0.5, 1.0), fract(angle));
}

@fragment
fn probe_fragment(input: Turned) -> @location(0) vec4f {
    return vec4f(input.shade, 0.5, 0.25, 1.0);
}
