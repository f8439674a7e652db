// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: an inner package read from hostile bytes, then every picture
// in it decoded and fitted into a cell, as opening a package and drawing the
// strip do (from the whole bitmap and a band at a time, which must agree),
// decoded upright as the preview does and written as a BMP file as export
// does. A package that loads must have every record inside its data block,
// and must save back to the same records and data; one stopped by its
// progress must leave the store as it was; the upright decode must be the
// decoded bitmap turned, and the BMP file as long as its rows make it. The
// codec alone must take apart exactly what the store takes, and encode it
// back to the same bytes it read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "container/EOperationCancelled.h"
#include "display/BandThumbnail.h"
#include "display/Thumbnails.h"
#include "platform/Exceptions.h"
#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/InnerPackage.h"
#include "store/PackageStore.h"

namespace {

// Pictures claiming more pixels than this are not decoded here: they are
// legal, but decoding them would only measure the allocator.
constexpr int64_t kMaxFuzzPixels = 4 << 20;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kadrix;
  {
    // Stopped at one of its words to progress: nothing is taken.
    PackageStore stopped;
    int calls = 0;
    const int stopAt = size > 0 ? data[size - 1] % 4 : 0;
    MemoryStream bytes(std::span<const uint8_t>(data, size));
    try {
      stopped.ChargerUnPaquet(std::move(bytes), "fuzz.pak", [&](int64_t done, int64_t total) {
        require(done >= 0 && done <= total);
        return calls++ != stopAt;
      });
    } catch (const EOperationCancelled&) {
      require(stopped.count() == 0 && stopped.dataBlock().empty() && !stopped.hasPackage());
    } catch (const Exception&) {
    }
  }
  const std::span<const uint8_t> input(data, size);
  std::optional<InnerPackage::Decoded> decoded;
  try {
    decoded = InnerPackage::decode(input);
  } catch (const Exception&) {
  }
  PackageStore store;
  MemoryStream inner(input);
  try {
    store.ChargerUnPaquet(std::move(inner), "fuzz.pak");
  } catch (const Exception&) {
    require(!decoded);
    return 0;
  }
  require(decoded.has_value());
  const MemoryStream encoded = InnerPackage::encode(decoded->records, decoded->data);
  require(encoded.bytes().size() <= size &&
          std::equal(encoded.bytes().begin(), encoded.bytes().end(), input.begin()));
  require(store.records().size() == decoded->records.size());
  for (const TImageRecord& r : store.records()) {
    require(r.Offset >= 0 && r.Size >= 0 && int64_t{r.Offset} + r.Size <= int64_t(store.dataBlock().size()));
    require(r.storedNameLength() <= TImageRecord::kMaxNameLength);
    JpegImage probe;
    try {
      store.loadStoredJpeg(r, probe);
    } catch (const Exception&) {
      continue;
    }
    if (int64_t{probe.width()} * probe.height() > kMaxFuzzPixels) continue;
    try {
      const LoadedPicture picture = store.LoadImageBitmap(r);
      QImage thumb;
      const ThumbnailFit fit = FormatujMiniaturki(store.loadUprightPicture(r).SourceBitmap, thumb);
      require(thumb.width() <= CellWidth && thumb.height() <= CellHeight);
      // The strip's thumbnail, made a band at a time: the same, pixel for
      // pixel, and no error where the whole bitmap had none.
      QImage banded;
      ThumbnailFit bandFit;
      try {
        bandFit = fitJpegInBands(picture.JpegImage.bytes(), banded);
      } catch (const Exception&) {
        std::abort();
      }
      require(banded == thumb && bandFit.ThumbWidth == fit.ThumbWidth &&
              bandFit.ThumbHeight == fit.ThumbHeight && bandFit.ThumbOffsetX == fit.ThumbOffsetX &&
              bandFit.ThumbOffsetY == fit.ThumbOffsetY && bandFit.resampled == fit.resampled);

      const QImage& decoded = picture.SourceBitmap;
      require(picture.JpegImage.decodeUpright() == orientUpright(decoded, picture.JpegImage.orientation()));
      TImageRecord asBmp = r;
      asBmp.Kind = 0;
      MemoryStream bmp;
      store.writePictureInSourceFormat(asBmp, bmp);
      const int64_t stride = (int64_t{decoded.width()} * decoded.depth() / 8 + 3) / 4 * 4;
      require(bmp.size() == 54 + (decoded.depth() == 8 ? 1024 : 0) + stride * decoded.height());
    } catch (const Exception&) {
    }
  }
  PackageStore again;
  again.ChargerUnPaquet(store.WritePackage(), "fuzz.pak");
  require(again.count() == store.count());
  require(again.dataBlock().toVector() == store.dataBlock().toVector());
  return 0;
}
