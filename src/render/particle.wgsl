// Particle shader: every instance becomes a camera-facing, spinning quad that shows one cell of
// its texture sheet, optionally faded where it comes close to the scene's depth. A quad with a
// velocity turns its up axis along the velocity as the camera sees it.

struct Camera {
    view_projection: mat4x4<f32>,
    near: f32,
    far: f32,
    fade_distance: f32,
    soft_enabled: f32,
}

struct Instance {
    @location(0) position: vec3<f32>,
    @location(1) size: f32,
    @location(2) color: vec4<f32>,
    @location(3) rotation: f32,
    @location(4) life: f32,
    @location(5) sheet: vec2<f32>,
    @location(6) velocity: vec3<f32>,
    @location(7) width: f32,
}

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) color: vec4<f32>,
}

@group(0) @binding(0) var<uniform> camera: Camera;
@group(1) @binding(0) var particle_texture: texture_2d<f32>;
@group(1) @binding(1) var particle_sampler: sampler;
@group(2) @binding(0) var scene_depth: texture_depth_2d;

// Bottom-left, bottom-right, top-left, top-right in the quad's own frame (y up).
const CORNERS = array<vec2<f32>, 4>(
    vec2<f32>(-0.5, -0.5),
    vec2<f32>(0.5, -0.5),
    vec2<f32>(-0.5, 0.5),
    vec2<f32>(0.5, 0.5),
);

// Two counter-clockwise triangles per quad.
const CORNER_OF_VERTEX = array<u32, 6>(0u, 1u, 2u, 2u, 1u, 3u);

@vertex
fn vertex_main(@builtin(vertex_index) vertex_index: u32, instance: Instance) -> VertexOutput {
    let corner = CORNERS[CORNER_OF_VERTEX[vertex_index]];

    // The first two rows of the view-projection hold the camera's right and up axes, scaled by
    // the projection; normalising removes the scale.
    let m = camera.view_projection;
    let right = normalize(vec3<f32>(m[0][0], m[1][0], m[2][0]));
    let up = normalize(vec3<f32>(m[0][1], m[1][1], m[2][1]));

    // The quad's own axes: its up along the velocity's part in the camera's right-up plane, or
    // the camera's up where that part is (nearly) nothing, as for a billboard's zero velocity.
    var quad_right = right;
    var quad_up = up;
    let seen = vec2<f32>(dot(instance.velocity, right), dot(instance.velocity, up));
    let seen_length = length(seen);
    if seen_length > 1e-12 {
        let d = seen / seen_length;
        quad_up = right * d.x + up * d.y;
        quad_right = right * d.y - up * d.x;
    }

    // Width and height first, then the spin, so a long quad turns as a whole.
    let s = sin(instance.rotation);
    let k = cos(instance.rotation);
    let scaled = vec2<f32>(corner.x * instance.width, corner.y * instance.size);
    let rotated = vec2<f32>(scaled.x * k - scaled.y * s, scaled.x * s + scaled.y * k);
    let world = instance.position + quad_right * rotated.x + quad_up * rotated.y;

    let columns = max(instance.sheet.x, 1.0);
    let rows = max(instance.sheet.y, 1.0);
    let frame = floor(min(instance.life, 0.999) * (columns * rows));
    let row = floor(frame / columns);
    let column = frame - row * columns;
    let cell = corner + vec2<f32>(0.5, 0.5);

    var output: VertexOutput;
    output.clip_position = m * vec4<f32>(world, 1.0);
    // Texture v grows downward: the quad's top edge shows the top of its cell.
    output.uv = vec2<f32>((column + cell.x) / columns, (row + 1.0 - cell.y) / rows);
    output.color = instance.color;
    return output;
}

// Distance from the eye of a depth-buffer value of a perspective projection (0 near, 1 far).
fn view_distance(depth: f32) -> f32 {
    return camera.near * camera.far / (camera.far - depth * (camera.far - camera.near));
}

fn scene_depth_at(pixel: vec2<i32>) -> f32 {
    return textureLoad(scene_depth, pixel, 0);
}

// The built-in dot as the renderer's circle texture holds it (64 texels across, alpha the square
// of one minus the distance from the centre in radii, cut to 8 bits) and as the linear sampler
// blends its four nearest texels; computed where sampling the texture would cost more.
fn circle_texel_alpha(texel: vec2<f32>) -> f32 {
    let clamped = clamp(texel, vec2<f32>(0.0, 0.0), vec2<f32>(63.0, 63.0));
    let a = clamp(1.0 - length(clamped + vec2<f32>(0.5 - 32.0, 0.5 - 32.0)) / 32.0, 0.0, 1.0);
    return floor(a * a * 255.0) / 255.0;
}

fn circle_texel(uv: vec2<f32>) -> vec4<f32> {
    let at = uv * 64.0 - vec2<f32>(0.5, 0.5);
    let base = floor(at);
    let f = at - base;
    let top = mix(circle_texel_alpha(base), circle_texel_alpha(base + vec2<f32>(1.0, 0.0)), f.x);
    let bottom = mix(circle_texel_alpha(base + vec2<f32>(0.0, 1.0)),
                     circle_texel_alpha(base + vec2<f32>(1.0, 1.0)), f.x);
    return vec4<f32>(1.0, 1.0, 1.0, mix(top, bottom, f.y));
}

@fragment
fn fragment_main(input: VertexOutput) -> @location(0) vec4<f32> {
    let texel = textureSample(particle_texture, particle_sampler, input.uv);
    var color = texel * input.color;
    if camera.soft_enabled > 0.5 {
        let scene = scene_depth_at(vec2<i32>(input.clip_position.xy));
        let gap = view_distance(scene) - view_distance(input.clip_position.z);
        color.a = color.a * clamp(gap / camera.fade_distance, 0.0, 1.0);
    }
    return color;
}
