// Decoding large PNGs with our decoder, each reported with "x_stb": its time per image divided
// by stb_image's time for the same file (stb_image's decoding alone, without the checks and the
// copy the image module added around it), measured in the same run.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "bench/bench_support.h"
#include "image/decode_image.h"

#include "image/stb_image_static.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void put_chunk(Bytes& out, std::string_view type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(
                   crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A photo-like image: smooth gradients with a little noise, every row filtered with the filter
// an encoder would pick for such content (paeth, with some up and sub rows), deflated at zlib's
// default level. Interlaced files hold the seven passes' rows in turn.
Bytes photo_png(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                std::uint8_t colour_type, bool interlaced) {
    const std::size_t channels = colour_type == 6 ? 4 : colour_type == 2 ? 3 : 1;
    const std::size_t sample_bytes = depth / 8;
    Bytes raw;
    constexpr std::uint32_t x_from[] = {0, 4, 0, 2, 0, 1, 0};
    constexpr std::uint32_t y_from[] = {0, 0, 4, 0, 2, 0, 1};
    constexpr std::uint32_t x_step[] = {8, 8, 4, 4, 2, 2, 1};
    constexpr std::uint32_t y_step[] = {8, 8, 8, 4, 4, 2, 2};
    for (std::size_t pass = 0; pass < (interlaced ? 7u : 1u); ++pass) {
        const std::uint32_t x0 = interlaced ? x_from[pass] : 0;
        const std::uint32_t y0 = interlaced ? y_from[pass] : 0;
        const std::uint32_t dx = interlaced ? x_step[pass] : 1;
        const std::uint32_t dy = interlaced ? y_step[pass] : 1;
        for (std::uint32_t y = y0; y < height; y += dy) {
            if (x0 >= width) {
                break;
            }
            const std::uint8_t filter = y % 16 == 0 ? 2 : y % 7 == 0 ? 1 : 4;
            raw.push_back(filter);
            const std::size_t row_bytes = ((width - x0 + dx - 1) / dx) * channels * sample_bytes;
            const std::size_t at = raw.size();
            raw.resize(at + row_bytes);
            for (std::size_t i = 0; i < row_bytes; ++i) {
                // The filtered residue of a smooth image: small values around zero.
                const std::uint32_t noise =
                    (static_cast<std::uint32_t>(i) * 2654435761u + y * 40503u) >> 13;
                raw[at + i] = static_cast<std::uint8_t>(noise % 5 + 254 + i % 2);
            }
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes data(size);
    compress2(data.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    data.resize(size);
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {depth, colour_type, 0, 0, static_cast<std::uint8_t>(interlaced)});
    put_chunk(out, "IHDR", header);
    // Encoders write their data in chunks of 8 to 64 KiB.
    for (std::size_t at = 0; at < data.size(); at += 65536) {
        put_chunk(
            out, "IDAT",
            Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + 65536))));
    }
    put_chunk(out, "IEND", {});
    return out;
}

// Seconds per decoding of `file` by stb_image, timed over `iterations` decodings.
double stb_seconds(const Bytes& file, benchmark::IterationCount iterations) {
    const double start = bench_support::thread_ns() * 1e-9;
    for (benchmark::IterationCount i = 0; i < iterations; ++i) {
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width,
                                                &height, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    return (bench_support::thread_ns() * 1e-9 - start) / static_cast<double>(iterations);
}

void decode_against_stb(benchmark::State& state, const Bytes& file) {
    const double start = bench_support::thread_ns() * 1e-9;
    for (auto _ : state) {
        auto image = image_files::decode_rgba(file);
        if (!std::holds_alternative<image_files::RgbaImage>(image)) {
            state.SkipWithError("the file was refused");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
    const double per_image =
        (bench_support::thread_ns() * 1e-9 - start) / static_cast<double>(state.iterations());
    state.counters["x_stb"] = per_image / stb_seconds(file, state.iterations());
    state.counters["ms"] = per_image * 1e3;
}

void BM_Rgba8_2048(benchmark::State& state) {
    static const Bytes file = photo_png(2048, 2048, 8, 6, false);
    decode_against_stb(state, file);
}
BENCHMARK(BM_Rgba8_2048)->Unit(benchmark::kMillisecond);

void BM_Rgb8_2048(benchmark::State& state) {
    static const Bytes file = photo_png(2048, 2048, 8, 2, false);
    decode_against_stb(state, file);
}
BENCHMARK(BM_Rgb8_2048)->Unit(benchmark::kMillisecond);

void BM_Rgba16_1024(benchmark::State& state) {
    static const Bytes file = photo_png(1024, 1024, 16, 6, false);
    decode_against_stb(state, file);
}
BENCHMARK(BM_Rgba16_1024)->Unit(benchmark::kMillisecond);

void BM_Grey8_2048(benchmark::State& state) {
    static const Bytes file = photo_png(2048, 2048, 8, 0, false);
    decode_against_stb(state, file);
}
BENCHMARK(BM_Grey8_2048)->Unit(benchmark::kMillisecond);

void BM_Rgba8_2048_Interlaced(benchmark::State& state) {
    static const Bytes file = photo_png(2048, 2048, 8, 6, true);
    decode_against_stb(state, file);
}
BENCHMARK(BM_Rgba8_2048_Interlaced)->Unit(benchmark::kMillisecond);

}  // namespace
