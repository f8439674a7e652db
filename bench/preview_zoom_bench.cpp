// SPDX-License-Identifier: GPL-3.0-or-later
// Zooming the preview on a 24-megapixel picture (6000 x 4000): one zoom step
// is the zoom's change and the repaint of a 1600 x 1000 view that follows it,
// on the offscreen platform (the paint goes into the window's raster backing
// store as on a desktop). The steps run from the fitted zoom (25%) up to 200%
// and back, about the view's centre; the view draws only the part in sight,
// from the pyramid level just larger than the target. A frame at 60 Hz is
// 16.7 ms.
//
// Peer, in the same run: the usual way of showing a picture smaller, the whole
// picture scaled smoothly to the fitted size (QImage::scaled), which every zoom
// step would cost without the pyramid. Also measured: preparing a decoded
// picture for the view (the 32-bit copy and its pyramid), once per picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "BenchSupport.h"
#include "display/PicturePyramid.h"
#include "display/widgets/PictureView.h"
#include "platform/JpegImage.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1000;

// A decoded photo as the decoder gives it: 24-bit BGR, smooth shapes and grain.
const QImage& picture() {
  static const QImage image = [] {
    QImage out(kWidth, kHeight, QImage::Format_BGR888);
    uint32_t noise = 2463534242u;
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = out.scanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        const int grain = static_cast<int>(kadrix::bench::xorshift(noise) % 9) - 4;
        row[3 * x] = static_cast<uint8_t>((x / 24 + grain + 256) & 0xFF);
        row[3 * x + 1] = static_cast<uint8_t>((y / 16 + grain + 256) & 0xFF);
        row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 40 + ((x / 500 + y / 500) % 2) * 60) & 0xFF);
      }
    }
    return out;
  }();
  return image;
}

kadrix::PictureView& view() {
  static kadrix::PictureView* v = [] {
    auto* made = new kadrix::PictureView(nullptr);
    made->resize(kViewWidth, kViewHeight);
    made->show();
    QApplication::processEvents();
    made->setPicture(kadrix::JpegImage(), picture());
    made->fitToView();
    QApplication::processEvents();
    return made;
  }();
  return *v;
}

void BM_ZoomStep(benchmark::State& state) {
  kadrix::PictureView& v = view();
  v.fitToView();
  v.viewport()->repaint();
  int direction = 1;
  for (auto _ : state) {
    const double before = v.zoom();
    if (direction > 0) {
      v.zoomIn();
    } else {
      v.zoomOut();
    }
    v.viewport()->repaint();
    // From 25% up to 200% and back down.
    if (v.zoom() >= 2.0 || v.zoom() == before) direction = -direction;
    if (v.zoom() <= 0.25) direction = 1;
  }
  state.counters["zoom_now"] = v.zoom();
}
BENCHMARK(BM_ZoomStep)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The repaint alone at a fixed zoom (the pyramid level's worst cases are
// just above a halving).
void BM_RepaintAt(benchmark::State& state) {
  kadrix::PictureView& v = view();
  const double z = static_cast<double>(state.range(0)) / 100.0;
  v.setZoom(z, QPointF(kViewWidth / 2.0, kViewHeight / 2.0));
  for (auto _ : state) v.viewport()->repaint();
  state.SetLabel(kadrix::PictureView::zoomText(z).toStdString());
}
BENCHMARK(BM_RepaintAt)
    ->Arg(26)
    ->Arg(51)
    ->Arg(100)
    ->Arg(150)
    ->Arg(400)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Peer: the whole picture scaled smoothly to the fitted size.
void BM_Peer_WholePictureScaled(benchmark::State& state) {
  const QImage source = picture().convertToFormat(QImage::Format_RGB32);
  for (auto _ : state) {
    QImage scaled = source.scaled(kViewWidth, kViewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}
BENCHMARK(BM_Peer_WholePictureScaled)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// Once per picture shown: the 32-bit copy of the decoded picture and its
// halvings.
void BM_PreparePicture(benchmark::State& state) {
  for (auto _ : state) {
    kadrix::PicturePyramid pyramid(picture());
    benchmark::DoNotOptimize(pyramid.levelCount());
  }
}
BENCHMARK(BM_PreparePicture)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
