/*
 * Copies a texture into a mappable buffer, waits for the GPU and repacks the rows into a tight
 * RGBA image. The format is checked before any GPU object is created, because the size arithmetic
 * and the channel swap assume four bytes per texel. The copy must be submitted before the buffer
 * is mapped, and the pixels must leave the mapped range before it is unmapped.
 */
#include "gpu/readback.h"

#include <cstring>
#include <utility>

#include "gpu/strings.h"
#include "gpu/wait.h"

namespace gpu {

std::expected<Rgba8Image, std::string> read_rgba8(const GpuContext& context, WGPUTexture texture) {
    const WGPUTextureFormat format = wgpuTextureGetFormat(texture);
    const bool bgra =
        format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_BGRA8UnormSrgb;
    if (!bgra && format != WGPUTextureFormat_RGBA8Unorm &&
        format != WGPUTextureFormat_RGBA8UnormSrgb) {
        return std::unexpected("cannot read back texture format " +
                               std::to_string(static_cast<uint32_t>(format)));
    }
    Rgba8Image image;
    image.width = wgpuTextureGetWidth(texture);
    image.height = wgpuTextureGetHeight(texture);
    // A width of 100 gives 400 bytes of texels padded to 512, so 50 rows need a 25600-byte buffer
    // but only 20000 bytes in the returned image.
    const uint32_t row_pitch = padded_bytes_per_row(image.width);
    const uint64_t buffer_size = uint64_t{row_pitch} * image.height;

    WGPUBufferDescriptor buffer_descriptor{
        .label = to_wgpu("gpu_readback_buffer"),
        .usage = WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead,
        .size = buffer_size,
    };
    Buffer buffer = Buffer::adopt(wgpuDeviceCreateBuffer(context.device.get(), &buffer_descriptor));

    WGPUCommandEncoderDescriptor encoder_descriptor{.label = to_wgpu("gpu_readback_encoder")};
    CommandEncoder encoder = CommandEncoder::adopt(
        wgpuDeviceCreateCommandEncoder(context.device.get(), &encoder_descriptor));
    WGPUTexelCopyTextureInfo source{.texture = texture, .aspect = WGPUTextureAspect_All};
    WGPUTexelCopyBufferInfo destination{
        .layout = {.offset = 0, .bytesPerRow = row_pitch, .rowsPerImage = image.height},
        .buffer = buffer.get(),
    };
    WGPUExtent3D size{image.width, image.height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &size);
    CommandBuffer commands = CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer raw_commands = commands.get();
    wgpuQueueSubmit(context.queue.get(), 1, &raw_commands);

    // Mapping completes only after the submitted copy has finished with the buffer, so this wait
    // also covers the copy.
    auto mapped = map_buffer(context.instance.get(), buffer.get(), WGPUMapMode_Read, 0,
                             static_cast<size_t>(buffer_size));
    if (!mapped) {
        return std::unexpected(mapped.error());
    }
    const auto* bytes = static_cast<const uint8_t*>(
        wgpuBufferGetConstMappedRange(buffer.get(), 0, static_cast<size_t>(buffer_size)));
    if (bytes == nullptr) {
        wgpuBufferUnmap(buffer.get());
        return std::unexpected(std::string("the mapped readback buffer is not accessible"));
    }
    const size_t tight_row = size_t{image.width} * 4;
    image.pixels.resize(tight_row * image.height);
    // Source rows advance by the padded pitch and destination rows by the tight one, which drops
    // the padding.
    for (uint32_t row = 0; row < image.height; ++row) {
        std::memcpy(&image.pixels[row * tight_row], bytes + size_t{row} * row_pitch, tight_row);
    }
    wgpuBufferUnmap(buffer.get());
    if (bgra) {
        // Swapping bytes 0 and 2 of each texel turns B, G, R, A into R, G, B, A. The values of
        // sRGB formats stay encoded, as no colour conversion takes place.
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            std::swap(image.pixels[i], image.pixels[i + 2]);
        }
    }
    return image;
}

}  // namespace gpu
