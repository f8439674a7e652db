// SPDX-License-Identifier: GPL-3.0-or-later
// kadrix-sample-art: draws the pictures of Kadrix's sample packages.
//
// Usage: kadrix-sample-art OUTDIR
// Writes a handful of JPEG files (encoded by the program's own JPEG object)
// and one BMP file, all drawn here with QPainter, so the samples carry no
// third-party images. The output is the same on every run.
#include "platform/FileStream.h"
#include "platform/JpegImage.h"

// Qt
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using Painter = std::function<void(QPainter&, int w, int h)>;

// Paints a full-image sky gradient, then a sun whose radial gradient fades to transparent at its
// rim, then three hill bands back to front, each lower and lighter than the last. Every size is a
// fraction of w and h, so the same painter serves both the 800x600 and the 1200x300 picture.
void sunset(QPainter& p, int w, int h) {
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(40, 30, 110));
  sky.setColorAt(0.55, QColor(240, 120, 60));
  sky.setColorAt(1, QColor(255, 210, 120));
  p.fillRect(0, 0, w, h, sky);
  QRadialGradient sun(w * 0.62, h * 0.58, h * 0.18);
  sun.setColorAt(0, QColor(255, 250, 210));
  sun.setColorAt(1, QColor(255, 170, 60, 0));
  p.setBrush(sun);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(w * 0.62, h * 0.58), h * 0.18, h * 0.18);
  for (int layer = 0; layer < 3; ++layer) {
    QPainterPath hills;
    hills.moveTo(0, h);
    // The band's top edge is sampled every 8 pixels; for layer 0 at x=0 the sine term is zero, so
    // the edge sits at 0.62h, and the path runs back along the bottom so the fill covers
    // everything below.
    for (int x = 0; x <= w; x += 8)
      hills.lineTo(x, h * (0.62 + 0.1 * layer) - std::sin(x * (0.008 + 0.004 * layer) + layer) * h * 0.07);
    hills.lineTo(w, h);
    p.setBrush(QColor(30 + 20 * layer, 20 + 25 * layer, 50 + 10 * layer));
    p.drawPath(hills);
  }
}

// Wave rows are spaced quadratically: row 0 lies at 0.4h and row 23 at 0.4h + 529*0.0011h, about
// 0.98h, so the lines crowd toward the horizon while their amplitude grows by 0.4 pixels per row.
void sea(QPainter& p, int w, int h) {
  QLinearGradient water(0, 0, 0, h);
  water.setColorAt(0, QColor(150, 200, 240));
  water.setColorAt(0.4, QColor(60, 140, 200));
  water.setColorAt(1, QColor(10, 50, 100));
  p.fillRect(0, 0, w, h, water);
  p.setPen(QPen(QColor(230, 245, 255, 160), 2));
  for (int row = 0; row < 24; ++row) {
    const double y = h * 0.4 + row * row * h * 0.0011;
    QPainterPath wave;
    wave.moveTo(0, y);
    for (int x = 0; x <= w; x += 6) wave.lineTo(x, y + std::sin(x * 0.05 + row) * (1 + row * 0.4));
    p.drawPath(wave);
  }
  // The pen is cleared so the sail and hull are not outlined with the translucent wave stroke.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 250, 250));
  QPainterPath sail;
  sail.moveTo(w * 0.3, h * 0.15);
  sail.lineTo(w * 0.3, h * 0.38);
  sail.lineTo(w * 0.42, h * 0.38);
  sail.closeSubpath();
  p.drawPath(sail);
  p.setBrush(QColor(120, 60, 30));
  p.drawRect(QRectF(w * 0.26, h * 0.385, w * 0.2, h * 0.03));
}

// A fixed seed makes the generator yield the same positions, radii (6 to 19 pixels) and hues on
// every run, so the 160 flowers never change; each has five petals 72 degrees apart around a
// yellow centre.
void flowers(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, QColor(70, 130, 50));
  p.setPen(Qt::NoPen);
  unsigned seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < 160; ++i) {
    const double x = next() % w, y = next() % h, r = 6 + next() % 14;
    const QColor petal = QColor::fromHsv(static_cast<int>(next() % 360), 160, 240);
    p.setBrush(petal);
    for (int k = 0; k < 5; ++k) {
      const double a = k * 2 * M_PI / 5;
      p.drawEllipse(QPointF(x + std::cos(a) * r, y + std::sin(a) * r), r * 0.7, r * 0.7);
    }
    p.setBrush(QColor(250, 220, 40));
    p.drawEllipse(QPointF(x, y), r * 0.5, r * 0.5);
  }
}

// Each peak row holds a centre x, a summit height and a half-width, as fractions of w and h; the
// middle peak's base spans 0.1w to 0.9w with its summit at 0.18h. Its snow cap's corners lie a
// quarter of the way down each slope.
void mountains(QPainter& p, int w, int h) {
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(90, 150, 220));
  sky.setColorAt(1, QColor(220, 235, 250));
  p.fillRect(0, 0, w, h, sky);
  p.setPen(Qt::NoPen);
  const double peaks[][3] = {{0.2, 0.3, 0.35}, {0.5, 0.18, 0.4}, {0.8, 0.32, 0.33}};
  for (const auto& pk : peaks) {
    QPainterPath m;
    m.moveTo(w * (pk[0] - pk[2]), h);
    m.lineTo(w * pk[0], h * pk[1]);
    m.lineTo(w * (pk[0] + pk[2]), h);
    p.setBrush(QColor(95, 90, 100));
    p.drawPath(m);
    QPainterPath snow;
    snow.moveTo(w * (pk[0] - pk[2] * 0.25), h * (pk[1] + (1 - pk[1]) * 0.25));
    snow.lineTo(w * pk[0], h * pk[1]);
    snow.lineTo(w * (pk[0] + pk[2] * 0.25), h * (pk[1] + (1 - pk[1]) * 0.25));
    p.setBrush(QColor(250, 250, 255));
    p.drawPath(snow);
  }
  // Drawn last so the grass strip hides the mountains' bases.
  p.fillRect(QRectF(0, h * 0.85, w, h * 0.15), QColor(60, 120, 60));
}

// Colours alternate with the parity of (x+y)/cell: the cell at x=40, y=0 gives 1 and is red. At
// 320x240 the 40-pixel cells fit exactly, 8 across and 6 down.
void tiles(QPainter& p, int w, int h) {
  const int cell = 40;
  for (int y = 0; y < h; y += cell)
    for (int x = 0; x < w; x += cell)
      p.fillRect(x, y, cell, cell, ((x + y) / cell) % 2 ? QColor(200, 30, 40) : QColor(245, 240, 225));
  p.setPen(QPen(QColor(0, 0, 128), 6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(w / 2.0, h / 2.0), h * 0.35, h * 0.35);
}

// Starts from a white canvas, so anything a painter leaves untouched stays white; end() finishes
// painting before the image is returned.
QImage draw(int w, int h, const Painter& paint) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, w, h);
  p.end();
  return img;
}

void writeJpeg(const std::string& path, const QImage& img) {
  kadrix::JpegImage jpeg;
  jpeg.encode(img);
  kadrix::FileStream out(path, kadrix::FileStream::Mode::Create);
  jpeg.saveToStream(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kadrix-sample-art OUTDIR\n");
    return 1;
  }
  // Must be set before QGuiApplication is constructed, so the program runs without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string dir = argv[1];
  try {
    writeJpeg(dir + "/zachod.jpg", draw(800, 600, sunset));
    writeJpeg(dir + "/morze.jpg", draw(640, 480, sea));
    writeJpeg(dir + "/kwiaty.jpg", draw(600, 600, flowers));
    writeJpeg(dir + "/gory.jpg", draw(1024, 576, mountains));
    writeJpeg(dir + "/panorama.jpg", draw(1200, 300, sunset));
    writeJpeg(dir + "/wieza.jpg", draw(300, 700, mountains));
    // QImage::save reports failure only by returning false, so that is turned into an exception
    // and exits with status 3, like the JPEG writes.
    if (!draw(320, 240, tiles)
             .convertToFormat(QImage::Format_BGR888)
             .save(QString::fromStdString(dir + "/kafelki.bmp"), "BMP"))
      throw kadrix::Exception("cannot write kafelki.bmp");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kadrix-sample-art: %s\n", e.what());
    return 3;
  }
  return 0;
}
