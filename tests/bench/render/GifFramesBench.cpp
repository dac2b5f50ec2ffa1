// Drawing an animation's frames one after another as the preview's players
// do, against decoding the whole file once: each frame is decoded once, so
// the player's pass costs about one full decode, not one per frame.
#include "core/api/Core.h"
#include "core/render/ImageEx.h"
#include "core/render/RenderTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString writeGif(const QTemporaryDir& dir, int frames)
{
    std::vector<std::vector<std::uint8_t>> pixels(std::size_t(frames), std::vector<std::uint8_t>(64 * 64));
    for (int k = 0; k < frames; ++k)
        for (int i = 0; i < 64 * 64; ++i)
            pixels[std::size_t(k)][std::size_t(i)] = std::uint8_t((i + k) % 4);
    const std::array<QRgb, 4> palette{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0)};
    const QString path = dir.filePath(QStringLiteral("play.gif"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(reftest::makeGif(64, 64, pixels, std::vector<int>(std::size_t(frames), 5), palette)) < 0)
        return {};
    return path;
}

void BM_GifDecodeAllFrames(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeGif(dir, int(state.range(0)));
    for (auto _ : state) {
        const sorvane::render::ImageEx all(path);
        benchmark::DoNotOptimize(all.FrameCount());
    }
}
BENCHMARK(BM_GifDecodeAllFrames)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_GifPlayerDrawsEveryFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    const int frames = int(state.range(0));
    const QString path = writeGif(dir, frames);
    const std::u16string p = path.toStdU16String();
    QImage dc(64, 64, QImage::Format_RGB32);
    for (auto _ : state)
        for (int k = 0; k < frames; ++k)
            CCore::ReadImageToDCEx(&dc, QRect(0, 0, 64, 64), p.c_str(), 0, k);
}
BENCHMARK(BM_GifPlayerDrawsEveryFrame)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
