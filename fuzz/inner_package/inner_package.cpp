// Fuzz target: an inner package read from hostile bytes, then every picture
// in it decoded and fitted into a cell, as opening a package and drawing the
// strip do. A package that loads must have every record inside its data block,
// and must save back to the same records and data.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "display/Thumbnails.h"
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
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
  PackageStore store;
  MemoryStream inner(std::span<const uint8_t>(data, size));
  try {
    store.ChargerUnPaquet(std::move(inner), "fuzz.pak");
  } catch (const Exception&) {
    return 0;
  }
  for (int32_t i = 1; i <= store.ImageCount; ++i) {
    const TImageRecord& r = store.ImageTable[i];
    require(r.Offset >= 0 && r.Size >= 0 && int64_t{r.Offset} + r.Size <= store.PackageData.size());
    require(r.storedNameLength() <= TImageRecord::kMaxNameLength);
    JpegImage probe;
    try {
      probe.loadFromBytes(
          std::span<const uint8_t>(store.PackageData.data() + r.Offset, static_cast<size_t>(r.Size)));
    } catch (const Exception&) {
      continue;
    }
    if (int64_t{probe.width()} * probe.height() > kMaxFuzzPixels) continue;
    try {
      const LoadedPicture picture = store.LoadImageBitmap(r);
      QImage thumb;
      FormatujMiniaturki(picture.SourceBitmap, thumb);
      require(thumb.width() <= CellWidth && thumb.height() <= CellHeight);
    } catch (const Exception&) {
    }
  }
  store.WritePackage();
  PackageStore again;
  MemoryStream saved(store.SaveBuffer.bytes());
  again.ChargerUnPaquet(std::move(saved), "fuzz.pak");
  require(again.ImageCount == store.ImageCount);
  require(again.PackageData.toVector() == store.PackageData.toVector());
  return 0;
}
